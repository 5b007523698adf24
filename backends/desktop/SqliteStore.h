#pragma once

// The settings store in an SQLite database file.
// Implements: load of every key at open; one transaction per frame's writes (WAL mode,
// bound parameters only); a file that cannot be opened or read is moved aside and the
// store starts empty; a folder that cannot be written is an error naming the path.
// Does not: share the file between processes, or migrate other schemas.

#include <functional>
#include <memory>
#include <string>

#include "engine/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace desktop {

class SqliteStore final : public engine::SettingsStore {
public:
    using Logger = std::function<void(const std::string&)>;

    // Opens (or creates) the store at `path`; `log` hears that a broken file was moved aside.
    static engine::Result<std::unique_ptr<SqliteStore>> open(const std::string& path, const Logger& log);
    ~SqliteStore() override;

    const std::string& path() const { return path_; }

protected:
    engine::Status persist(const std::vector<Write>& journal) override;

private:
    SqliteStore(std::string path, sqlite3* db);
    engine::Status prepare();
    engine::Status loadAll();
    std::string lastError() const;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* clearAll_ = nullptr;
};

}  // namespace desktop
