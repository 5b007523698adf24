#include "backends/desktop/SqliteStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace desktop {

namespace {

const char* schema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";

std::string folderOf(const std::string& path) {
    std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Moves a file that is not a readable store out of the way, with its WAL and shared-memory
// companions, so that nothing in it is lost and the app can start clean.
std::string moveAside(const std::string& path) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::string aside = path + ".unreadable-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path + suffix, ignored))
            std::filesystem::rename(path + suffix, aside + suffix, ignored);
    }
    return ec ? std::string() : aside;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(clearAll_);
    sqlite3_close(db_);
}

std::string SqliteStore::lastError() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

engine::Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path, const Logger& log) {
    std::string folder = folderOf(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return engine::Error{"settings store " + path + ": cannot create the folder " + folder + ": " + ec.message()};

    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
        engine::Status ready = rc == SQLITE_OK ? store->prepare() : engine::Error{store->lastError()};
        if (ready.ok()) ready = store->loadAll();
        if (ready.ok()) return store;

        int code = db ? sqlite3_errcode(db) : rc;
        store.reset();
        bool unwritable = code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM ||
                          code == SQLITE_IOERR || code == SQLITE_FULL;
        bool fileExists = std::filesystem::exists(path, ec);
        if (unwritable || !fileExists || attempt == 1)
            return engine::Error{"settings store " + path + " cannot be opened: " + ready.error().message};
        std::string aside = moveAside(path);
        if (aside.empty()) return engine::Error{"settings store " + path + " is unreadable and cannot be moved aside"};
        if (log) log("settings store " + path + " could not be read (" + ready.error().message + "); moved aside to " +
                     aside + ", starting with an empty store");
    }
    return engine::Error{"settings store " + path + " cannot be opened"};
}

engine::Status SqliteStore::prepare() {
    char* message = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : lastError();
        sqlite3_free(message);
        return engine::Error{text};
    }
    if (sqlite3_prepare_v2(db_, "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM settings", -1, &clearAll_, nullptr) != SQLITE_OK)
        return engine::Error{lastError()};
    return engine::success();
}

engine::Status SqliteStore::loadAll() {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &select, nullptr) != SQLITE_OK)
        return engine::Error{lastError()};
    std::map<std::string, Value> values;
    int rc = 0;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        if (sqlite3_column_type(select, 1) == SQLITE_INTEGER) {
            values[key] = static_cast<std::int64_t>(sqlite3_column_int64(select, 1));
        } else {
            const unsigned char* text = sqlite3_column_text(select, 1);
            int bytes = sqlite3_column_bytes(select, 1);
            values[key] = std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return engine::Error{lastError()};
    preload(std::move(values));
    return engine::success();
}

engine::Status SqliteStore::persist(const std::vector<Write>& journal) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engine::Error{"settings store " + path_ + ": " + lastError()};
    for (const Write& w : journal) {
        sqlite3_stmt* statement = w.op == Write::Op::ClearAll ? clearAll_ : upsert_;
        if (w.op == Write::Op::Set) {
            sqlite3_bind_text(upsert_, 1, w.key.data(), static_cast<int>(w.key.size()), SQLITE_TRANSIENT);
            if (auto* i = std::get_if<std::int64_t>(&w.value)) {
                sqlite3_bind_int64(upsert_, 2, *i);
            } else {
                const std::string& s = std::get<std::string>(w.value);
                sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) {
            std::string error = lastError();
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return engine::Error{"settings store " + path_ + ": " + error};
        }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string error = lastError();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return engine::Error{"settings store " + path_ + ": " + error};
    }
    return engine::success();
}

}  // namespace desktop
