#pragma once

// The settings store in an SQLite database file.
// Implements: load of every key at open, after a quick check of the file and once its layout
// is today's (StoreLayout.h); one transaction per frame's writes (WAL mode, bound parameters
// only); rows whose key or value the store cannot hold are skipped with a log line; a file
// that is damaged or is not a database is moved aside (a write-ahead log that does not fit
// its file alone) and the store starts empty; a settings table of another shape is moved
// aside inside the file, on its own, and the settings start empty; a file of a layout newer
// than this build's is read and kept in memory from then on, never written; a file that can
// be read but not written is read and kept in memory, and tried again as it commits until it
// can be written; a folder that cannot be made is an error naming the path; the app's store,
// when its file cannot be opened at all, keeps the settings in memory and tries the same way.
// With KESTRELMARK_COMMIT_REPORT naming a file, every commit appends "FRAME DIGEST" to it
// before it starts and the line's end once it has landed, so that a test that kills the
// app can tell which state the file must hold (a failed commit takes its part-line back).
// Does not: keep a second copy of the app off the file (programs take StoreLock).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backends/desktop/SqliteConnection.h"
#include "engine/SettingsStore.h"

namespace desktop {

class SqliteStore final : public engine::SettingsStore {
public:
    using Logger = std::function<void(const std::string&)>;

    // Opens (or creates) the store at `path`; `log` hears what was skipped or moved aside. A
    // file that can be read but not written is read, and tried again as below.
    static engine::Result<std::unique_ptr<SqliteStore>> open(
        const std::string& path, const Logger& log, std::chrono::milliseconds retryEvery = fileRetryInterval);
    ~SqliteStore() override;

    const std::string& path() const { return path_; }

    // Caps the database at this many pages (SQLite's max_page_count), as a full disk
    // would: for tests. The cap is never below the pages the file already has.
    engine::Status limitPages(std::int64_t pages);

    // While the writes stay in memory for want of a file that can be written: tries the file
    // again when a try is due (at most every retry interval), as every commit does, and once it
    // can be written, writes all that memory holds into it. A program's per-frame service, so
    // that an app that writes nothing for a while finds its file again too.
    void tryTheFileAgain();

protected:
    engine::Status persist(const std::vector<Write>& journal) override;

private:
    class CommitReport;
    friend std::unique_ptr<SqliteStore> openSettingsStore(const std::string&, const Logger&,
                                                          std::chrono::milliseconds);

    SqliteStore(std::string path, SqliteConnection db);
    // The store on a connection whose file has passed its checks; `whyUnusable` says why a
    // writable connection could not be had, when it could not.
    static engine::Result<std::unique_ptr<SqliteStore>> fromConnection(const std::string& path,
                                                                       SqliteConnection db,
                                                                       const std::string& whyUnusable,
                                                                       const Logger& log,
                                                                       std::chrono::milliseconds retryEvery);
    engine::Status prepare();
    engine::Status loadAll(const Logger& log);
    engine::Status writeJournal(const std::vector<Write>& journal);

    std::string path_;
    // Before its statements, which go first.
    SqliteConnection db_;
    SqliteStatement upsert_;
    SqliteStatement clearAll_;
    std::unique_ptr<CommitReport> report_;
    // Set while the file could not be opened, or not written, for the next try.
    struct Waiting {
        Logger log;
        FileRetry retry;
    };
    std::unique_ptr<Waiting> waiting_;
};

// The store the desktop app runs on: the SQLite file at `path`, or, when that cannot be
// opened, a store in memory that says why scores are not being saved (and logs it). Either,
// while its writes stay in memory (a file that cannot be opened or written, a full disk
// before the start), tries the file again, at most every `retryEvery`, as it commits and as
// tryTheFileAgain() is called: once the file can be written, all that memory holds is written
// into it, `log` hears so, and the store goes on with the file. A file of a newer layout is
// never tried.
std::unique_ptr<SqliteStore> openSettingsStore(const std::string& path, const SqliteStore::Logger& log,
                                               std::chrono::milliseconds retryEvery = fileRetryInterval);

}  // namespace desktop
