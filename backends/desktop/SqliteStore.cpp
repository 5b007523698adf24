#include "backends/desktop/SqliteStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "backends/desktop/SqliteStatement.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

const char* schema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";

const char* companions[] = {"-wal", "-shm"};

std::string folderOf(const std::string& path) {
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A name beside `path` that nothing has yet, for itself and for its companions, so that a
// second copy moved aside in the same second never replaces the first.
std::string freeAsideName(const std::string& path) {
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string base = path + ".unreadable-" + std::to_string(stamp);
    for (int n = 1;; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = exists(name);
        for (const char* suffix : companions) taken = taken || exists(name + suffix);
        if (!taken) return name;
    }
}

// The shared-memory file only indexes the log, and the store is not shared: SQLite builds
// it again from the log. An empty log holds nothing.
void dropDerivedCompanions(const std::string& path) {
    std::error_code ignored;
    fs::remove(path + "-shm", ignored);
    if (fs::is_regular_file(path + "-wal", ignored) && fs::file_size(path + "-wal", ignored) == 0)
        fs::remove(path + "-wal", ignored);
}

// Moves a file that is not a readable store out of the way, with its write-ahead log, so
// that nothing in it is lost and the app can start clean. The new name, or "" when the
// file could not be moved.
std::string moveAside(const std::string& path) {
    dropDerivedCompanions(path);
    std::string aside = freeAsideName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) return {};
    std::error_code ignored;
    if (exists(path + "-wal")) fs::rename(path + "-wal", aside + "-wal", ignored);
    return aside;
}

// Moves only the write-ahead log aside.
std::string moveLogAside(const std::string& path) {
    dropDerivedCompanions(path);
    std::string aside = freeAsideName(path + "-wal");
    std::error_code ec;
    fs::rename(path + "-wal", aside, ec);
    return ec ? std::string() : aside;
}

// SQLite's URI for reading the database file as it is on disk, without its write-ahead log
// and without taking locks or creating files: for a folder that cannot be written, and for
// checking a database apart from its log.
std::string fileAloneUri(const std::string& path) {
    std::string absolute = fs::absolute(path).string();
    std::string uri = "file:";
    for (char c : absolute) {
        if (c == '%' || c == '?' || c == '#') {
            const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[static_cast<unsigned char>(c) >> 4];
            uri += hex[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseDb>;

enum class Access { ReadWrite, FileAlone };

Connection connect(const std::string& path, Access access) {
    sqlite3* db = nullptr;
    if (access == Access::ReadWrite)
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    else
        sqlite3_open_v2(fileAloneUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Until the file has passed its checks, closing must not fold the write-ahead log into
    // it: the log may be another database's, and folding it in would make the damage lasting.
    if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return Connection(db);
}

// What a file turned out to be.
enum class Health {
    Store,     // a store (its settings table has the store's shape)
    NoTable,   // a sound database without a settings table: a new file, or another program's
    Damaged,   // not a database, damaged, or a settings table of another shape
    Unusable,  // cannot be opened or read for reasons outside the file: permissions, a lock
};

struct Inspection {
    Health health;
    std::string why;
};

Inspection failure(sqlite3* db) {
    int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
    bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    return {damaged ? Health::Damaged : Health::Unusable, db ? sqlite3_errmsg(db) : "out of memory"};
}

Inspection inspect(sqlite3* db) {
    if (!db || sqlite3_errcode(db) != SQLITE_OK) return failure(db);
    {
        // The quick check reads every page and checks the b-trees, without the slower
        // cross-check of indexes against their tables.
        SqliteStatement check(db, "PRAGMA quick_check(3)");
        if (!check.prepared()) return failure(db);
        std::string problems;
        while (check.step()) {
            std::string line = check.text(0);
            if (line != "ok") problems += (problems.empty() ? "" : "; ") + line;
        }
        if (!check.finished()) return failure(db);
        if (!problems.empty()) return {Health::Damaged, "damaged: " + problems};
    }
    SqliteStatement kind(db, "SELECT type FROM sqlite_master WHERE name = 'settings' COLLATE NOCASE");
    if (!kind.prepared()) return failure(db);
    if (!kind.step()) return kind.finished() ? Inspection{Health::NoTable, {}} : failure(db);
    std::string type = kind.text(0);
    if (type != "table") return {Health::Damaged, "its settings are a " + type + ", not a table"};

    SqliteStatement columns(db, "PRAGMA table_info(settings)");
    if (!columns.prepared()) return failure(db);
    std::string names;
    bool keyIsThePrimaryKey = false, valueIsPlain = false;
    int count = 0;
    while (columns.step()) {
        std::string name = columns.text(1);
        int pk = sqlite3_column_int(columns.get(), 5);
        names += (names.empty() ? "" : ", ") + name;
        ++count;
        if (sqlite3_stricmp(name.c_str(), "key") == 0) keyIsThePrimaryKey = pk == 1;
        if (sqlite3_stricmp(name.c_str(), "value") == 0) valueIsPlain = pk == 0;
    }
    if (!columns.finished()) return failure(db);
    if (count != 2 || !keyIsThePrimaryKey || !valueIsPlain)
        return {Health::Damaged,
                "its settings table has the columns (" + names + "), not (key, value) keyed by key"};
    return {Health::Store, {}};
}

// A REAL that stands for a whole number the store can hold is that number; no other is.
bool wholeNumber(double d, std::int64_t& out) {
    if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

std::string rowCount(int n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

}  // namespace

// The file named by KESTRELMARK_COMMIT_REPORT. Each write goes straight to the file, so a
// killed process leaves whatever it had written. With KESTRELMARK_COMMIT_STOP_AT=FRAME the
// process stops itself (SIGSTOP) once a commit of that frame or a later one has landed, so
// that a test can kill it exactly there.
class SqliteStore::CommitReport {
public:
    explicit CommitReport(int fd) : fd_(fd) {
        if (const char* stop = std::getenv("KESTRELMARK_COMMIT_STOP_AT")) stopAt_ = std::atoll(stop);
    }
    ~CommitReport() { close(fd_); }

    static std::unique_ptr<CommitReport> fromEnvironment(const Logger& log) {
        const char* path = std::getenv("KESTRELMARK_COMMIT_REPORT");
        if (!path || !*path) return nullptr;
        int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (log)
                log(std::string("the commit report ") + path + " cannot be written; no commits are reported");
            return nullptr;
        }
        return std::make_unique<CommitReport>(fd);
    }

    // Each returns whether the report took it; a report that cannot be written only weakens
    // the test that reads it, so the store goes on either way.
    bool begin(std::int64_t frame, const std::string& line) {
        frame_ = frame;
        struct stat s {};
        start_ = fstat(fd_, &s) == 0 ? s.st_size : -1;
        return put(line);
    }
    bool landed() {
        bool put = this->put("\n");
        if (stopAt_ > 0 && frame_ >= stopAt_) raise(SIGSTOP);
        return put;
    }
    // A commit that failed takes its part-line back.
    bool failed() { return start_ >= 0 && ftruncate(fd_, start_) == 0; }

private:
    bool put(const std::string& text) {
        return write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    int fd_;
    off_t start_ = -1;
    std::int64_t frame_ = 0;
    std::int64_t stopAt_ = 0;
};

SqliteStore::SqliteStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(clearAll_);
    sqlite3_close(db_);
}

std::string SqliteStore::lastError() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

engine::Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path, const Logger& log) {
    auto say = [&](const std::string& line) {
        if (log) log(line);
    };
    const std::string named = "settings store " + path;
    std::string folder = folderOf(path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return engine::Error{named + ": cannot create the folder " + folder + ": " + ec.message()};
    if (exists(path) && !fs::is_regular_file(path, ec))
        return engine::Error{named + " cannot be opened: it is " +
                             (fs::is_directory(path, ec) ? "a folder" : "not a file")};

    // At most: the file as it is, then without a log that did not fit it, then a new file.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Connection db = connect(path, Access::ReadWrite);
        Inspection seen = inspect(db.get());
        std::error_code noSize;
        bool logPresent = exists(path + "-wal") && fs::file_size(path + "-wal", noSize) > 0;

        if ((seen.health == Health::Damaged || seen.health == Health::NoTable) && logPresent) {
            // The log is replayed over the file whatever database wrote it. When the file
            // alone is a sound store, the log is what does not fit.
            Connection alone = connect(path, Access::FileAlone);
            if (inspect(alone.get()).health == Health::Store) {
                alone.reset();
                db.reset();
                std::string why =
                    seen.health == Health::NoTable ? "with it the store has no settings table" : seen.why;
                std::string aside = moveLogAside(path);
                if (aside.empty())
                    return engine::Error{named +
                                         ": its write-ahead log does not fit it and cannot be moved aside"};
                say(named + ": its write-ahead log does not fit it (" + why + "); moved the log aside to " +
                    aside + ", the store opens as it was last written in full");
                continue;
            }
        }
        if (seen.health == Health::Damaged) {
            db.reset();
            std::string aside = moveAside(path);
            if (aside.empty()) return engine::Error{named + " is unreadable and cannot be moved aside"};
            say(named + " could not be read (" + seen.why + "); moved aside to " + aside +
                ", starting with an empty store");
            continue;
        }
        // What is left: a store, or a sound database without a settings table yet.
        Health health = seen.health;
        if (health == Health::Unusable) {
            db.reset();
            if (!exists(path)) return engine::Error{named + " cannot be opened: " + seen.why};
            // The file may still be read as it is, when only its folder cannot be written.
            Connection alone = connect(path, Access::FileAlone);
            health = inspect(alone.get()).health;
            if (health != Health::Store && health != Health::NoTable)
                return engine::Error{named + " cannot be opened: " + seen.why};
            db = std::move(alone);
        }

        return fromConnection(path, db.release(),
                              health == Health::Store ? SettingsTable::Present : SettingsTable::NotYet,
                              seen.why, log);
    }
    return engine::Error{named + " cannot be opened"};
}

engine::Result<std::unique_ptr<SqliteStore>> SqliteStore::fromConnection(const std::string& path, sqlite3* db,
                                                                         SettingsTable table,
                                                                         const std::string& whyUnusable,
                                                                         const Logger& log) {
    const std::string named = "settings store " + path;
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
    bool readOnly = sqlite3_db_readonly(db, "main") == 1;
    if (readOnly) {
        // Read what it holds; from now on the writes stay in memory, and the store says so.
        std::string why = access(folderOf(path).c_str(), W_OK) != 0 ? "its folder cannot be written"
                          : access(path.c_str(), W_OK) != 0         ? "the file is read-only"
                                                                    : whyUnusable;
        store->setMemoryOnly(named + " cannot be written: " + why);
        if (log)
            log(named + " cannot be written (" + why +
                "); its settings are read and kept in memory for this run only");
    } else {
        engine::Status prepared = store->prepare();
        if (!prepared.ok()) return engine::Error{named + " cannot be opened: " + prepared.error().message};
    }
    // A file that cannot be written and has no settings table yet holds no settings.
    if (table == SettingsTable::Present || !readOnly) {
        engine::Status loaded = store->loadAll(log);
        if (!loaded.ok()) return engine::Error{named + " cannot be read: " + loaded.error().message};
    }
    // The file has passed its checks: closing may fold the log in again.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (!readOnly) store->report_ = CommitReport::fromEnvironment(log);
    return store;
}

engine::Status SqliteStore::prepare() {
    char* message = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : lastError();
        sqlite3_free(message);
        return engine::Error{text};
    }
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM settings", -1, &clearAll_, nullptr) != SQLITE_OK)
        return engine::Error{lastError()};
    return engine::success();
}

engine::Status SqliteStore::loadAll(const Logger& log) {
    SqliteStatement select(db_, "SELECT key, value FROM settings");
    if (!select.prepared()) return engine::Error{lastError()};
    std::map<std::string, Value> values;
    // A file that another program wrote (or a hand edit) may hold what this store never
    // writes. Such rows are left in the file and out of the store, and said once.
    std::map<std::string, int> skipped;
    int skippedRows = 0;
    while (select.step()) {
        sqlite3_stmt* row = select.get();
        const char* problem = nullptr;
        int keyType = sqlite3_column_type(row, 0);
        std::int64_t whole = 0;
        if (keyType == SQLITE_NULL)
            problem = "a NULL key";
        else if (keyType != SQLITE_TEXT)
            problem = "a key that is not text";
        else
            switch (sqlite3_column_type(row, 1)) {
                case SQLITE_INTEGER:
                    values[select.text(0)] = static_cast<std::int64_t>(sqlite3_column_int64(row, 1));
                    break;
                case SQLITE_TEXT: values[select.text(0)] = select.text(1); break;
                case SQLITE_FLOAT:
                    if (wholeNumber(sqlite3_column_double(row, 1), whole))
                        values[select.text(0)] = whole;
                    else
                        problem = "a REAL value that is not a whole number";
                    break;
                case SQLITE_NULL: problem = "a NULL value"; break;
                default: problem = "a BLOB value"; break;
            }
        if (problem) {
            ++skipped[problem];
            ++skippedRows;
        }
    }
    if (!select.finished()) return engine::Error{lastError()};
    if (skippedRows && log) {
        std::string detail;
        for (auto& [problem, n] : skipped)
            detail += (detail.empty() ? "" : ", ") + std::to_string(n) + " with " + problem;
        log("settings store " + path_ + ": skipped " + rowCount(skippedRows) +
            " that the store cannot hold (" + detail + "); read the other " + std::to_string(values.size()));
    }
    preload(std::move(values));
    return engine::success();
}

engine::Status SqliteStore::limitPages(std::int64_t pages) {
    std::string sql = "PRAGMA max_page_count = " + std::to_string(pages);
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return engine::Error{lastError()};
    return engine::success();
}

engine::Status SqliteStore::persist(const std::vector<Write>& journal) {
    if (!upsert_) return engine::success();  // read-only: the writes stay in memory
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
    if (report_) report_->begin(committingFrame(), std::to_string(committingFrame()) + " " + digest());
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string error = lastError();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (report_) report_->failed();
        return engine::Error{"settings store " + path_ + ": " + error};
    }
    if (report_) report_->landed();
    return engine::success();
}

std::unique_ptr<engine::SettingsStore> openSettingsStore(const std::string& path,
                                                         const SqliteStore::Logger& log) {
    auto opened = SqliteStore::open(path, log);
    if (opened) return std::move(opened.value());
    if (log) log(opened.error().message + "; the settings are kept in memory for this run only");
    return std::make_unique<engine::MemoryStore>(opened.error().message);
}

}  // namespace desktop
