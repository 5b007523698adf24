#include "backends/desktop/SqliteLastingStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "backends/desktop/SqliteStatement.h"

namespace desktop {

namespace {

namespace fs = std::filesystem;

const char* schema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS lasting (shelf TEXT NOT NULL, id INTEGER NOT NULL, value TEXT NOT NULL, "
    "PRIMARY KEY (shelf, id)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS lasting_counters (shelf TEXT PRIMARY KEY NOT NULL, last INTEGER NOT NULL) "
    "WITHOUT ROWID;";

// The tables this store keeps, each with its columns in order and their places in the
// primary key (0 for none).
struct TableShape {
    const char* name;
    std::vector<std::pair<const char*, int>> columns;
    const char* keyedBy;
};
const TableShape shapes[] = {
    {"lasting", {{"shelf", 1}, {"id", 2}, {"value", 0}}, "shelf and id"},
    {"lasting_counters", {{"shelf", 1}, {"last", 0}}, "shelf"},
};

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string rowCount(int n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

}  // namespace

SqliteLastingStore::SqliteLastingStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqliteLastingStore::~SqliteLastingStore() {
    sqlite3_finalize(putEntry_);
    sqlite3_finalize(eraseEntry_);
    sqlite3_finalize(putCounter_);
    sqlite3_close(db_);
}

std::string SqliteLastingStore::lastError() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

engine::Result<std::unique_ptr<SqliteLastingStore>> SqliteLastingStore::open(const std::string& path,
                                                                             const Logger& log,
                                                                             Access access) {
    const std::string named = "lasting store " + path;
    std::error_code ec;
    if (access == Access::ReadOnly && !fs::exists(path, ec))
        return engine::Error{named + ": there is no such file"};
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        return engine::Error{named + ": it is not a file"};

    sqlite3* db = nullptr;
    int flags =
        access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    std::unique_ptr<SqliteLastingStore> store(new SqliteLastingStore(path, db));
    if (rc != SQLITE_OK) return engine::Error{named + " cannot be opened: " + store->lastError()};
    if (access == Access::ReadWrite && sqlite3_db_readonly(db, "main") == 1)
        return engine::Error{named + " cannot be written"};

    engine::Status ready = store->checkShape();
    if (ready.ok() && access == Access::ReadWrite) ready = store->prepare();
    if (ready.ok()) ready = store->loadAll(log);
    if (!ready.ok()) return engine::Error{named + ": " + ready.error().message};
    return store;
}

engine::Status SqliteLastingStore::checkShape() {
    for (const TableShape& shape : shapes) {
        SqliteStatement kind(db_, "SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
        if (!kind.prepared()) return engine::Error{lastError()};
        sqlite3_bind_text(kind.get(), 1, shape.name, -1, SQLITE_STATIC);
        if (!kind.step()) {
            if (kind.finished()) continue;  // not there yet
            return engine::Error{lastError()};
        }
        if (kind.text(0) != "table")
            return engine::Error{std::string("its ") + shape.name + " is a " + kind.text(0) +
                                 ", not a table"};

        SqliteStatement columns(db_, (std::string("PRAGMA table_info(") + shape.name + ")").c_str());
        if (!columns.prepared()) return engine::Error{lastError()};
        std::vector<std::pair<std::string, int>> found;
        while (columns.step()) found.emplace_back(columns.text(1), static_cast<int>(columns.integer(5)));
        if (!columns.finished()) return engine::Error{lastError()};
        bool same = found.size() == shape.columns.size();
        std::string names, wanted;
        for (std::size_t i = 0; i < found.size(); ++i) {
            names += (i ? ", " : "") + found[i].first;
            same = same && sqlite3_stricmp(found[i].first.c_str(), shape.columns[i].first) == 0 &&
                   found[i].second == shape.columns[i].second;
        }
        for (std::size_t i = 0; i < shape.columns.size(); ++i)
            wanted += (i ? ", " : "") + std::string(shape.columns[i].first);
        if (!same)
            return engine::Error{std::string("its table ") + shape.name + " has the columns (" + names +
                                 "), not (" + wanted + ") keyed by " + shape.keyedBy};
    }
    return engine::success();
}

engine::Status SqliteLastingStore::prepare() {
    char* message = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : lastError();
        sqlite3_free(message);
        return engine::Error{text};
    }
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO lasting(shelf, id, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(shelf, id) DO UPDATE SET value = excluded.value",
                           -1, &putEntry_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM lasting WHERE shelf = ?1 AND id = ?2", -1, &eraseEntry_,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "INSERT INTO lasting_counters(shelf, last) VALUES(?1, ?2) "
                           "ON CONFLICT(shelf) DO UPDATE SET last = max(last, excluded.last)",
                           -1, &putCounter_, nullptr) != SQLITE_OK)
        return engine::Error{lastError()};
    return engine::success();
}

engine::Status SqliteLastingStore::loadAll(const Logger& log) {
    Contents contents;
    // A hand edit or another program may have left what this store never writes: such rows
    // stay in the file and out of the store, and are said once.
    std::map<std::string, int> skipped;
    int skippedRows = 0;
    auto skip = [&](const char* problem) {
        ++skipped[problem];
        ++skippedRows;
    };
    bool tables = false;
    {
        SqliteStatement present(
            db_, "SELECT count(*) FROM sqlite_master WHERE name IN ('lasting', 'lasting_counters')");
        if (!present.prepared() || !present.step()) return engine::Error{lastError()};
        tables = present.integer(0) == 2;
    }
    if (tables) {
        SqliteStatement rows(db_, "SELECT shelf, id, value FROM lasting");
        if (!rows.prepared()) return engine::Error{lastError()};
        while (rows.step()) {
            if (rows.type(0) != SQLITE_TEXT)
                skip("a shelf that is not text");
            else if (rows.type(1) != SQLITE_INTEGER || rows.integer(1) < 1)
                skip("an id that is not a whole number from 1");
            else if (rows.type(2) != SQLITE_TEXT)
                skip("a value that is not text");
            else
                contents.entries[{rows.text(0), rows.integer(1)}] = rows.text(2);
        }
        if (!rows.finished()) return engine::Error{lastError()};

        SqliteStatement counters(db_, "SELECT shelf, last FROM lasting_counters");
        if (!counters.prepared()) return engine::Error{lastError()};
        while (counters.step()) {
            if (counters.type(0) != SQLITE_TEXT || counters.type(1) != SQLITE_INTEGER)
                skip("a counter that is not a whole number");
            else
                contents.counters[counters.text(0)] = counters.integer(1);
        }
        if (!counters.finished()) return engine::Error{lastError()};
    }
    // A counter is never below an id its shelf holds, whatever the counters' table says.
    for (const auto& [key, value] : contents.entries) {
        Id& last = contents.counters[key.first];
        last = std::max(last, key.second);
    }
    if (skippedRows && log) {
        std::string detail;
        for (auto& [problem, n] : skipped)
            detail += (detail.empty() ? "" : ", ") + std::to_string(n) + " with " + problem;
        log("lasting store " + path_ + ": skipped " + rowCount(skippedRows) +
            " that the store cannot hold (" + detail + ")");
    }
    preload(std::move(contents));
    return engine::success();
}

engine::Status SqliteLastingStore::persist(const std::vector<Write>& journal) {
    const std::string named = "lasting store " + path_ + ": ";
    if (!putEntry_) return engine::Error{named + "opened to be read only"};
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engine::Error{named + lastError()};
    for (const Write& w : journal) {
        sqlite3_stmt* statement = w.op == Write::Op::Put     ? putEntry_
                                  : w.op == Write::Op::Erase ? eraseEntry_
                                                             : putCounter_;
        bindText(statement, 1, w.shelf);
        sqlite3_bind_int64(statement, 2, w.id);
        if (w.op == Write::Op::Put) bindText(statement, 3, w.value);
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) {
            std::string error = lastError();
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return engine::Error{named + error};
        }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string error = lastError();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return engine::Error{named + error};
    }
    return engine::success();
}

std::unique_ptr<platform::LastingStore> openLastingStore(const std::string& path,
                                                         const SqliteLastingStore::Logger& log) {
    auto opened = SqliteLastingStore::open(path, log);
    if (opened) return std::move(opened.value());
    if (log)
        log(opened.error().message +
            "; the match to resume and the archive are kept in memory for this run only");
    return std::make_unique<platform::MemoryLastingStore>();
}

}  // namespace desktop
