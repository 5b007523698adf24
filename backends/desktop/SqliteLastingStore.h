#pragma once

// The lasting store in the settings store's SQLite file, in tables of its own.
// Implements: a connection of its own to the file that the settings store has opened (and
// checked, or moved aside) first; the file's layout brought up to today's (StoreLayout.h);
// load of every entry and counter at open, but for the shelves it is asked to keep apart (the
// archive), which it reads from the file a page at a time, counts from an index, and walks;
// long values packed (PackedText.h), so that no row overflows its page; one transaction per
// frame's writes (WAL mode,
// bound parameters only), in which the ids of added entries come from the file, so that two
// writers never give the same one; rows it cannot hold are skipped with a log line; a table
// of another shape moved aside inside the file on its own, the settings and the other table
// kept; a file of a newer layout read and kept in memory from then on, never written, and
// said (the saving notice); a file that can be read but not written read, and one that cannot
// be opened left, with the same notice, keeping what the app writes and trying the file again
// as it commits until it can be written; a read-only open for the export, which never creates or
// changes the file and says (as log lines) what it found that it could not read whole.
// Does not: share the settings store's transaction (a kill between the two commits of a
// frame leaves the settings one frame behind this store), or keep a second copy of the app
// off the file (programs take StoreLock).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/desktop/SqliteConnection.h"
#include "platform/LastingStore.h"

namespace desktop {

class SqliteLastingStore final : public platform::LastingStore {
public:
    using Logger = std::function<void(const std::string&)>;
    using Shelves = std::set<std::string>;
    enum class Access { ReadWrite, ReadOnly };

    // Opens the tables in the file at `path`, creating them when it may (ReadWrite creates
    // the file too); `log` hears what was skipped or moved aside. ReadOnly refuses a file that
    // is not there, reads a file without the tables as empty, reads what it can of a table of
    // another shape and logs what it found, and refuses every commit that writes.
    // The shelves `apart` stay in the file, read as they are asked for, while the file is of
    // today's layout and its table of the expected shape (otherwise they are loaded with the
    // rest); rows of theirs that it cannot hold are skipped as they are read, with a line.
    static engine::Result<std::unique_ptr<SqliteLastingStore>> open(
        const std::string& path, const Logger& log, Access access = Access::ReadWrite,
        std::chrono::milliseconds retryEvery = fileRetryInterval, const Shelves& apart = {});
    ~SqliteLastingStore() override;

    const std::string& path() const { return path_; }

    // While the writes stay in memory for want of a file that can be written: tries the file
    // again when a try is due (at most every retry interval), as every commit does, and once it
    // can be written, writes what the app wrote meanwhile into it and holds all the file holds.
    // A program's per-frame service, so that an app that writes nothing for a while finds its
    // file again too.
    void tryTheFileAgain();

protected:
    engine::Status persist(const std::vector<Write>& journal) override;
    bool keepsApart(const std::string& shelf) const override { return paging_ && apart_.count(shelf); }
    std::optional<std::string> storedValue(const std::string& shelf, Id id) const override;
    std::int64_t storedCount(const std::string& shelf) const override;
    std::vector<Entry> storedPage(const std::string& shelf, std::size_t n, Id below) const override;

private:
    friend std::unique_ptr<SqliteLastingStore> openLastingStore(const std::string&, const Logger&,
                                                                std::chrono::milliseconds, const Shelves&);
    enum class Mode {
        Writing,
        ReadOnly,  // opened to be read: commits fail
        Newer,     // the file is of a newer layout: commits stay in memory
        Waiting,   // the file could not be opened or written: commits stay in memory until it can be
    };

    SqliteLastingStore(std::string path, SqliteConnection db, Mode mode);
    engine::Status mendTables(const Logger& log);
    engine::Status prepare();
    engine::Status prepareReads();
    engine::Status loadAll(const Logger& log);
    engine::Status writeJournal(const std::vector<Write>& journal, std::vector<Settled>& settled);

    std::string path_;
    // Before its statements, which go first.
    SqliteConnection db_;
    SqliteStatement putEntry_;
    SqliteStatement eraseEntry_;
    SqliteStatement putCounter_;
    SqliteStatement highestTaken_;
    // The reads of the shelves kept apart.
    mutable SqliteStatement findEntry_;
    mutable SqliteStatement countEntries_;
    mutable SqliteStatement pageEntries_;
    Mode mode_;
    Shelves apart_;
    bool paging_ = false;
    Logger log_;
    // While the file could not be opened or written: what the app wrote since, for the next try.
    struct Waiting {
        Logger log;
        FileRetry retry;
        std::vector<Write> pending;
    };
    std::unique_ptr<Waiting> waiting_;
};

// The lasting store the programs run on: the tables in the SQLite file at `path`, or, when
// they cannot be opened, a store in memory that says why scores are not being saved (and
// logs it), and that tries the file again, at most every `retryEvery`, as it commits (and as
// tryTheFileAgain() is called): once
// the file can be used, what the app wrote meanwhile goes into it (new entries under ids of
// the file's), `log` hears so, and the store goes on with the file and all it holds.
std::unique_ptr<SqliteLastingStore> openLastingStore(const std::string& path,
                                                     const SqliteLastingStore::Logger& log,
                                                     std::chrono::milliseconds retryEvery = fileRetryInterval,
                                                     const SqliteLastingStore::Shelves& apart = {});

}  // namespace desktop
