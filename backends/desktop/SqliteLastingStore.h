#pragma once

// The lasting store in the settings store's SQLite file, in tables of its own.
// Implements: a connection of its own to the file that the settings store has opened (and
// checked, or moved aside) first; load of every entry and counter at open; one transaction
// per frame's writes (WAL mode, bound parameters only); rows it cannot hold are skipped with
// a log line; tables of another shape are an error that leaves the file as it is; a
// read-only open for the export, which never creates or changes the file.
// Does not: share the settings store's transaction (a kill between the two commits of a
// frame leaves the settings one frame behind this store), or migrate other schemas.

#include <functional>
#include <memory>
#include <string>

#include "backends/desktop/SqliteConnection.h"
#include "platform/LastingStore.h"

namespace desktop {

class SqliteLastingStore final : public platform::LastingStore {
public:
    using Logger = std::function<void(const std::string&)>;
    enum class Access { ReadWrite, ReadOnly };

    // Opens the tables in the file at `path`, creating them when it may (ReadWrite creates
    // the file too); `log` hears what was skipped. ReadOnly refuses a file that is not there,
    // reads a file without the tables as empty, and refuses every commit that writes.
    static engine::Result<std::unique_ptr<SqliteLastingStore>> open(const std::string& path,
                                                                    const Logger& log,
                                                                    Access access = Access::ReadWrite);
    ~SqliteLastingStore() override;

    const std::string& path() const { return path_; }

protected:
    engine::Status persist(const std::vector<Write>& journal) override;

private:
    SqliteLastingStore(std::string path, SqliteConnection db);
    engine::Status checkShape();
    engine::Status prepare();
    engine::Status loadAll(const Logger& log);

    std::string path_;
    // Before its statements, which go first.
    SqliteConnection db_;
    SqliteStatement putEntry_;
    SqliteStatement eraseEntry_;
    SqliteStatement putCounter_;
};

// The lasting store the programs run on: the tables in the SQLite file at `path`, or, when
// they cannot be opened, a store in memory (and a log line that says so).
std::unique_ptr<platform::LastingStore> openLastingStore(const std::string& path,
                                                         const SqliteLastingStore::Logger& log);

}  // namespace desktop
