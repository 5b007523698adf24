#pragma once

// The match archive: every match played to its end, kept in the lasting store across starts,
// newest first, each until it is deleted; and its export as CSV (one row per set) or JSON
// (one object per match). The match to resume lies beside it in the same store.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/MatchSnapshot.h"
#include "engine/Result.h"
#include "platform/Device.h"
#include "platform/LastingStore.h"

namespace app {

// Where the lasting store keeps the archive's matches, and the one match to resume (id 1).
inline constexpr const char* archiveShelf = "archive";
inline constexpr const char* resumeShelf = "resume";
inline constexpr platform::LastingStore::Id resumeId = 1;
// Beside the match to resume, under its own id: its set clock and a time-out's time left as
// they last stood, written each whole second they pass, so that the snapshot itself is
// written only when the match changes. Written with the snapshot it belongs to, or gone.
inline constexpr platform::LastingStore::Id resumeClockId = 2;

// The clocks' entry: {"clockUs":N,"timeOutLeftUs":M,"playUs":P,"breakLeftUs":B}, P the expedite
// system's play clock and B a break's countdown (an entry of an earlier build without them
// leaves the snapshot's own).
std::string resumeClockJson(std::int64_t clockUs, std::int64_t timeOutLeftUs, std::int64_t playUs = 0,
                            std::int64_t breakLeftUs = 0);
// The match to resume as the store keeps it, its clocks as they last stood; none when there is
// none, and an error that says what is wrong when it cannot be read. A clocks' entry that
// cannot be read, or holds a clock out of the snapshot's ranges, leaves the snapshot's own.
std::optional<engine::Result<MatchSnapshot>> matchToResume(const platform::LastingStore& store);
// The match to resume and its clocks go, together.
void forgetMatchToResume(platform::LastingStore& store);

struct ArchivedMatch {
    struct SideResult {
        std::string name;
        std::optional<std::string> partner;  // doubles only
        std::int64_t sets = 0;
        bool operator==(const SideResult&) const = default;
    };

    platform::LastingStore::Id id = 0;  // its place in the archive (not part of its text)
    std::string date;                   // "22-12-2026", as the board shows the date
    std::string time;                   // "14:05:09"
    std::string type;                   // "singles" or "doubles" ("" when the setup never said)
    std::int64_t setCount = 0;
    std::int64_t points = 0;  // that win a set
    std::array<SideResult, 2> sides;
    std::vector<MatchSnapshot::FinishedSet> sets;
    std::optional<MatchSnapshot::Toss> toss;
    Side winner = Side::One;
    std::string result;  // the result panel's message, "ANN has own the match."
    // The expedite system, when it came into the match: in set `set` after `fromPoint` points,
    // and from the first point of every set after it.
    struct Expedite {
        std::int64_t set = 1;
        std::int64_t fromPoint = 0;
        bool operator==(const Expedite&) const = default;
    };
    std::optional<Expedite> expedite;
    // The cards given, and whether the referee awarded the match to the winner.
    std::vector<GivenCard> cards;
    bool awarded = false;

    bool operator==(const ArchivedMatch&) const = default;
};

// The archive's entry for a match whose deciding set has been recorded, dated now.
ArchivedMatch archivedMatchOf(const MatchSnapshot& finished, platform::LocalDate date,
                              platform::LocalTime time);

std::string toJson(const ArchivedMatch& match);
engine::Result<ArchivedMatch> archivedMatchFromJson(const std::string& text);

// Every match of the archive that can be read, newest first; the ids of the others, each
// with what is wrong with it, go to `unreadable` (they stay in the store as they are).
std::vector<ArchivedMatch> archivedMatches(const platform::LastingStore& store,
                                           std::vector<std::string>* unreadable = nullptr);
// The same a match at a time, read from the store a page at a time, until `visit` says false.
void walkArchive(const platform::LastingStore& store, const std::function<bool(ArchivedMatch&)>& visit,
                 std::vector<std::string>* unreadable = nullptr);
// Up to `n` of them, newest first, of those with an id below `below`.
std::vector<ArchivedMatch> archivedPage(const platform::LastingStore& store, std::size_t n,
                                        platform::LastingStore::Id below = platform::LastingStore::noneBelow,
                                        std::vector<std::string>* unreadable = nullptr);

// The words the result screens use for it.
std::string dateAndTime(const ArchivedMatch& match);  // "22-12-2026 14:05"
std::string matchBetween(const ArchivedMatch& match);
std::string tossLine(const ArchivedMatch& match);  // "" when the toss is not known
std::string winnerName(const ArchivedMatch& match);

enum class ExportFormat { Csv, Json };
// The points of set `set` played before the expedite system came in (0 for a set played under
// it from the start); none for a set played without it.
std::optional<std::int64_t> expediteFromPoint(const ArchivedMatch& match, std::int64_t set);

// The matches as a file: CSV with a header and one row per set (its last column the point the
// expedite system came in at, if it did, then the cards given in the set and whether the match
// was awarded), written by app/Csv.h (quoted
// as RFC 4180 with CRLF line ends, and safe to open in a spreadsheet); JSON, a list with one
// object per match. Both newest first.
std::string exportMatches(const std::vector<ArchivedMatch>& matches, ExportFormat format);
// The same for the whole archive, written a match at a time to `out` as it is read, so that
// what it holds at once is one page of the store whatever the archive's size; returns how
// many matches were written.
std::int64_t exportArchive(const platform::LastingStore& store, ExportFormat format,
                           const std::function<void(const std::string&)>& out,
                           std::vector<std::string>* unreadable = nullptr);

}  // namespace app
