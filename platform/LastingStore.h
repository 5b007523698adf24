#pragma once

// Data that must outlive the record reset of every start and must never appear in the match
// record: the match to resume, the archive of finished matches, the live scores' sequence
// numbers, the user's preferences (app/Preferences.h). It is kept beside the settings store
// and never in it, so the record's keys, its reset and every dump of the settings stay as they
// are.
//
// The data lies on shelves, each named by the app ("resume", "archive", ...). A shelf holds
// texts under whole-number ids from 1 to largestId and has a counter that only rises, across
// restarts and whatever is erased; new ids come from it. Reads come from memory, except on
// the shelves a backend keeps where it stores them (the desktop's archive, which may hold a
// hundred thousand matches): those are read a page at a time from there, the writes not yet
// committed laid over what is read. The writes of a frame are
// committed together at the end of the frame, right before the settings store's commit. A
// backend decides what committing means (nothing in memory, one transaction for SQLite), and a
// backend whose file another writer may share gives the ids of add() from the file inside its
// commit: until then an added entry stands under the id memory gave it, and the commit may
// settle it under a higher one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Result.h"

namespace platform {

class LastingStore {
public:
    using Id = std::int64_t;

    // The largest id a shelf holds or gives, and the largest value of a counter: 2^53 - 1, the
    // largest whole number that every reader of the stored texts holds exactly (the browser's
    // numbers, the live board's JSON). No shelf gets near it in use; a store that holds more
    // is damaged or edited, and is read as preload says.
    static constexpr Id largestId = 9'007'199'254'740'991;

    struct Entry {
        Id id = 0;
        std::string value;
        bool operator==(const Entry&) const = default;
    };

    virtual ~LastingStore() = default;

    // The text under `id` on the shelf, if there is one.
    std::optional<std::string> find(const std::string& shelf, Id id) const;
    // How many entries the shelf holds.
    std::int64_t count(const std::string& shelf) const;
    // Up to `n` entries of the shelf, newest (highest id) first, of those with an id below
    // `below`: the newest page, and from the last id of a page the page after it.
    static constexpr Id noneBelow = largestId + 1;
    std::vector<Entry> newest(const std::string& shelf, std::size_t n, Id below = noneBelow) const;
    // Every entry of the shelf, newest first, read a page at a time, until `visit` says false.
    void walk(const std::string& shelf, const std::function<bool(const Entry&)>& visit) const;
    // Every entry of the shelf, newest first, at once: for the shelves that stay small.
    std::vector<Entry> entries(const std::string& shelf) const;
    // Puts `value` under `id` (1 to largestId), replacing what was there; the shelf's counter
    // rises to `id` when it was below.
    void put(const std::string& shelf, Id id, std::string value);
    // Puts `value` under a new id, above every id the shelf has ever had, and returns the id
    // it stands under until the commit (which may settle it under a higher one, see above);
    // none, and nothing written, once the shelf has given largestId.
    std::optional<Id> add(const std::string& shelf, std::string value);
    void erase(const std::string& shelf, Id id);
    // Raises the shelf's counter by one and returns its new value; none, and the counter left
    // as it is, once it stands at largestId.
    std::optional<Id> next(const std::string& shelf);
    // The highest id the shelf has ever had or given; 0 for a shelf never used.
    Id counter(const std::string& shelf) const;

    // Writes the journal; called by the runtime at the end of every frame, with its number.
    // A failed commit keeps the journal for the next frame's commit.
    engine::Status commit(std::int64_t frame = 0);
    bool dirty() const { return !journal_.empty(); }

    // Whether writes currently reach lasting storage. When they do not (the last commit
    // failed, or the store keeps everything in memory because its file could not be opened,
    // written or read), the reason says why, in words that follow "Scores are not being saved: ".
    bool saving() const { return notSavingReason().empty(); }
    const std::string& notSavingReason() const { return lastFailure_.empty() ? memoryOnly_ : lastFailure_; }

    // What the store holds in memory: the entries by shelf and id (but those of the shelves
    // the backend keeps apart), and each shelf's counter.
    struct Contents {
        std::map<std::pair<std::string, Id>, std::string> entries;
        std::map<std::string, Id> counters;
    };
    const Contents& contents() const { return contents_; }

protected:
    // For a backend that keeps a shelf where it stores it rather than in memory: which shelves,
    // and what it has stored of them (committed writes only: the store lays the journal over
    // them). The entries it gives have ids from 1 to largestId and are newest first.
    virtual bool keepsApart(const std::string& /*shelf*/) const { return false; }
    virtual std::optional<std::string> storedValue(const std::string& /*shelf*/, Id /*id*/) const {
        return std::nullopt;
    }
    virtual std::int64_t storedCount(const std::string& /*shelf*/) const { return 0; }
    virtual std::vector<Entry> storedPage(const std::string& /*shelf*/, std::size_t /*n*/,
                                          Id /*below*/) const {
        return {};
    }

    struct Write {
        enum class Op { Put, Erase, Count };
        Op op = Op::Put;
        std::string shelf;
        Id id = 0;  // the entry's id, or the counter's new value
        std::string value;
        // A put of add(): the file has never had the entry, and a backend that shares its file
        // may give it an id of the file's own (settle()).
        bool newId = false;
    };
    // Adds a write to a journal as the store keeps its own: the last write of each entry and
    // of each counter, in the order of those writes; an erase of an entry that no commit has
    // written yet only takes the entry's put out.
    static void addToJournal(std::vector<Write>& journal, Write write);
    // The journal holds the last write of each entry and of each counter since the last
    // commit that succeeded, in the order of those writes.
    virtual engine::Status persist(const std::vector<Write>& journal) = 0;
    // For a backend that loads what it has stored when it opens. Every id and counter is
    // range-checked here, so that none read from a store can overflow or abort the app: an
    // entry whose id is not from 1 to largestId is left out of the store; a counter below 0 or
    // above largestId starts clean from the highest id its shelf holds (as a counter never
    // stands below such an id, whatever the store said). Returns one line for each shelf it
    // changed, for the backend's log.
    std::vector<std::string> preload(Contents contents);
    // For a store whose writes never leave memory, though the app asked for lasting storage;
    // an empty reason once they do again.
    void setMemoryOnly(std::string reason) { memoryOnly_ = std::move(reason); }
    // The frame whose commit is being persisted (0 when the caller gave none).
    std::int64_t committingFrame() const { return committingFrame_; }

    // An entry of add() that a commit wrote under another id than memory gave it.
    struct Settled {
        std::string shelf;
        Id given = 0;
        Id settled = 0;
    };
    // Moves each entry to the id its commit gave it, and raises its shelf's counter there.
    // For a backend's persist, once its transaction has landed.
    void settle(std::vector<Settled> moves);

private:
    void raiseCounter(const std::string& shelf, Id to);
    // The journal's last write of an entry on a shelf kept apart, if any.
    const Write* journalled(const std::string& shelf, Id id) const;

    Contents contents_;
    std::vector<Write> journal_;
    std::string memoryOnly_;
    std::string lastFailure_;
    std::int64_t committingFrame_ = 0;
};

// The store that keeps nothing beyond the process: tests, the driver's default, and a
// fallback when a file cannot be used (then with the reason).
class MemoryLastingStore final : public LastingStore {
public:
    MemoryLastingStore() = default;
    explicit MemoryLastingStore(std::string notSavingReason) { setMemoryOnly(std::move(notSavingReason)); }

protected:
    engine::Status persist(const std::vector<Write>&) override { return engine::success(); }
};

}  // namespace platform
