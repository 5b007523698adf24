#pragma once

// What the browser's two stores share: the page's localStorage key by key (through
// library_storage.js), the layout the keys are written in, under a key of its own beside them,
// a frame's writes made whole by a journal, and each text that cannot be read kept aside under
// a name of its own.
// Implements: layout 2, one key per setting, per shelf's counter and per entry, so that a
// frame writes only the keys it changed and nothing another tab wrote since is overwritten
// from memory; layout 1 (the settings as one text, a shelf a key) brought up to layout 2
// once, its keys left as they were as the copy from before; a newer layout left alone; the
// journal of a frame cut short (a tab killed in the middle of its writes) carried out at the
// next start; the newest three damaged copies.
// Does not: decide which tab writes (the page's loader does: one tab keeps the score, and a
// tab that is not it has every write refused, Failure::Elsewhere).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace web::storage {

using Logger = std::function<void(const std::string&)>;

// What library_storage.js answers for a read or a write, and what a store says of itself.
enum Failure : int {
    None = 0,
    Refused = 1,    // the page may not keep data (the browser's settings, a private window)
    Full = 2,       // the page's storage is full
    Other = 3,      // anything else the browser said
    Elsewhere = 4,  // another tab of this browser keeps the score: this one writes nothing
    Newer = 5,      // the store was written by a newer version: this one writes nothing
};

// Why writes do not last, in words that follow "Scores are not being saved: ".
std::string why(int failure);
// Says a failure on the page once (the page's notice); Elsewhere is the loader's to say.
void sayOnPage(int failure);

// The keys of layout 2.
inline constexpr const char* layoutKey = "kestrelmark.layout";
inline constexpr int currentLayout = 2;
inline constexpr const char* settingPrefix = "kestrelmark.setting.";
inline constexpr const char* counterPrefix = "kestrelmark.counter.";
inline constexpr const char* entryPrefix = "kestrelmark.entry.";
inline constexpr const char* damagedPrefix = "kestrelmark.damaged.";
// The keys of layout 1, read once when the store is brought up to layout 2.
inline constexpr const char* layout1Settings = "kestrelmark.settings";
inline constexpr const char* layout1ShelfPrefix = "kestrelmark.lasting.";

std::optional<std::string> read(const std::string& key, int& failure);
// The keys that start with `prefix`.
std::vector<std::string> keysWith(const std::string& prefix);

// Keys to write (to a text) or to remove (none).
using Changes = std::map<std::string, std::optional<std::string>>;

// Writes `changes` as one: the whole of them under the journal key first, then key by key,
// then the journal goes. A tab killed in between leaves the journal, which `leftOver` gives
// back at the next start. The layout's key is written with the first changes that land.
// Returns the failure that stopped it, None when everything landed.
int commit(const std::string& journal, Changes changes);

// What a journal left by a commit cut short holds, carried out now where it can be; an
// unreadable one is kept aside. The store's contents read from the keys are the contents
// before it: the caller lays the changes over them.
Changes leftOver(const std::string& journal, const Logger& log);

// Keeps `text`, read under `key`, aside under a name of its own (kestrelmark.damaged.N.KEY,
// N rising) and removes `key` unless told to keep it; only the newest `keptCopies` copies
// stay. Returns the copy's name, or nothing when it could not be written (then `key` stays).
enum class Original { Remove, Keep };
std::optional<std::string> keepAside(const std::string& key, const std::string& text, Original original);
inline constexpr int keptCopies = 3;

// What the stores find when they open.
struct Layout {
    enum class State {
        Ready,          // layout 2 (or a new store)
        Unreadable,     // storage refused: nothing read, `failure` says why
        Newer,          // a newer version's layout: left alone, read not at all, never written
        Layout1Unmoved  // layout 1 could not be brought up (`failure`, storage full): the stores
                        // read layout 1 and keep what they write in memory for this visit
    };
    State state = State::Ready;
    int failure = None;
};

// Reads the layout and brings layout 1 up to layout 2 (every setting and every shelf, then
// the layout's key, so that a start cut short in the middle does it again). Both stores call
// it as they open; the second finds layout 2.
Layout openLayout(const Logger& log);

// The text of layout 1's settings and of one of its shelves, parsed (for openLayout).
struct Layout1Shelf {
    std::int64_t counter = 0;
    std::map<std::int64_t, std::string> entries;
};
std::optional<std::map<std::string, std::string>> parseLayout1Settings(const std::string& text,
                                                                       std::string& problem);
std::optional<Layout1Shelf> parseLayout1Shelf(const std::string& text, std::string& problem);

// A shelf's entry key and back: kestrelmark.entry.SHELF.ID.
std::string entryKey(const std::string& shelf, std::int64_t id);
// A whole number from 1 (ids) or from 0 (counters), written out in at most 18 digits.
bool wholeNumber(const std::string& text, std::int64_t& out, std::int64_t from);

}  // namespace web::storage
