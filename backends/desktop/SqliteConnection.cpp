#include "backends/desktop/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace desktop {

namespace fs = std::filesystem;

namespace {

const char* companions[] = {"-wal", "-shm"};

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string secondsNow() {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// A name beside `path` that nothing has yet, so that a second copy moved aside in the same
// second never replaces the first.
std::string freeAsideName(const std::string& path) {
    return freeFileName(path + ".unreadable-" + secondsNow());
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
// and without taking locks or creating files.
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

}  // namespace

std::string freeFileName(const std::string& base) {
    for (int n = 1;; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = exists(name);
        for (const char* suffix : companions) taken = taken || exists(name + suffix);
        if (!taken) return name;
    }
}

namespace {

std::string quoted(const std::string& text, char quote) {
    std::string out(1, quote);
    for (char c : text) out += c == quote ? std::string(2, quote) : std::string(1, c);
    return out + quote;
}

}  // namespace

std::string quotedName(const std::string& name) { return quoted(name, '"'); }

std::string quotedText(const std::string& text) { return quoted(text, '\''); }

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(s_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : s_(std::exchange(other.s_, nullptr)), rc_(other.rc_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(s_);
        s_ = std::exchange(other.s_, nullptr);
        rc_ = other.rc_;
    }
    return *this;
}

bool SqliteStatement::prepared() const { return s_ && rc_ == SQLITE_OK; }

bool SqliteStatement::step() { return (rc_ = sqlite3_step(s_)) == SQLITE_ROW; }

bool SqliteStatement::finished() const { return rc_ == SQLITE_DONE; }

bool SqliteStatement::run() {
    int rc = sqlite3_step(s_);
    reset();
    return rc == SQLITE_DONE;
}

void SqliteStatement::reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

void SqliteStatement::bind(int index, const std::string& text) {
    sqlite3_bind_text(s_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, std::int64_t number) { sqlite3_bind_int64(s_, index, number); }

void SqliteStatement::bindBlob(int index, const std::string& bytes) {
    sqlite3_bind_blob(s_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

int SqliteStatement::type(int column) const { return sqlite3_column_type(s_, column); }

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(s_, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(s_, column); }

std::string SqliteStatement::blob(int column) const {
    const void* b = sqlite3_column_blob(s_, column);
    return b ? std::string(static_cast<const char*>(b),
                           static_cast<std::size_t>(sqlite3_column_bytes(s_, column)))
             : std::string();
}

std::string SqliteStatement::text(int column) const {
    const unsigned char* t = sqlite3_column_text(s_, column);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(s_, column)))
             : std::string();
}

std::string TableShape::columnNames() const {
    std::string out;
    for (const Column& c : columns) out += (out.empty() ? "" : ", ") + std::string(c.name);
    return out;
}

SqliteConnection::SqliteConnection(std::string named, const std::string& path, Access access)
    : named_(std::move(named)) {
    switch (access) {
        case Access::ReadWrite:
            openRc_ =
                sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            break;
        case Access::ReadOnly:
            openRc_ = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
            break;
        case Access::FileAlone:
            openRc_ = sqlite3_open_v2(fileAloneUri(path).c_str(), &db_,
                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            break;
    }
}

SqliteConnection::~SqliteConnection() { sqlite3_close(db_); }

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : named_(std::move(other.named_)), db_(std::exchange(other.db_, nullptr)), openRc_(other.openRc_) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        named_ = std::move(other.named_);
        db_ = std::exchange(other.db_, nullptr);
        openRc_ = other.openRc_;
    }
    return *this;
}

bool SqliteConnection::opened() const { return db_ && openRc_ == SQLITE_OK; }

bool SqliteConnection::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

void SqliteConnection::holdLogOnClose(bool hold) {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, hold ? 1 : 0, nullptr);
}

std::string SqliteConnection::message() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

engine::Error SqliteConnection::error() const { return {named_ + ": " + message()}; }

engine::Status SqliteConnection::execute(const std::string& sql) {
    char* text = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &text) == SQLITE_OK) return engine::success();
    std::string why = text ? text : message();
    sqlite3_free(text);
    return engine::Error{why};
}

engine::Status SqliteConnection::createTables(const std::string& tables) {
    return execute("PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL;" + tables);
}

SqliteStatement SqliteConnection::statement(const char* sql) const { return SqliteStatement(db_, sql); }

engine::Status SqliteConnection::prepareAll(
    std::initializer_list<std::pair<SqliteStatement*, const char*>> statements) {
    for (const auto& [statement, sql] : statements) {
        *statement = SqliteStatement(db_, sql);
        if (!statement->prepared()) return engine::Error{message()};
    }
    return engine::success();
}

engine::Status SqliteConnection::transaction(const std::function<bool()>& writes,
                                             const std::function<void()>& beforeCommit) {
    if (!execute("BEGIN IMMEDIATE").ok()) return error();
    auto rollBack = [this] {
        engine::Error failed = error();
        (void)execute("ROLLBACK");
        return failed;
    };
    if (!writes()) return rollBack();
    if (beforeCommit) beforeCommit();
    if (!execute("COMMIT").ok()) return rollBack();
    return engine::success();
}

engine::Result<TableFound> SqliteConnection::find(const TableShape& shape) const {
    SqliteStatement kind(db_, "SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
    if (!kind.prepared()) return engine::Error{message()};
    kind.bind(1, std::string(shape.name));
    if (!kind.step()) {
        if (kind.finished()) return TableFound{TableFound::Kind::Absent, {}};
        return engine::Error{message()};
    }
    std::string type = kind.text(0);
    if (type != "table") return TableFound{TableFound::Kind::NotATable, type};

    SqliteStatement columns(db_, (std::string("PRAGMA table_info(") + shape.name + ")").c_str());
    if (!columns.prepared()) return engine::Error{message()};
    std::vector<std::pair<std::string, std::int64_t>> found;
    while (columns.step()) found.emplace_back(columns.text(1), columns.integer(5));
    if (!columns.finished()) return engine::Error{message()};
    // The store names every column it reads or writes: their order does not matter.
    bool same = found.size() == shape.columns.size();
    for (const TableShape::Column& wanted : shape.columns)
        same = same && std::any_of(found.begin(), found.end(), [&](const auto& column) {
                   return sqlite3_stricmp(column.first.c_str(), wanted.name) == 0 &&
                          column.second == wanted.keyPlace;
               });
    if (same) return TableFound{TableFound::Kind::Expected, {}};
    std::string names;
    for (const auto& column : found) names += (names.empty() ? "" : ", ") + column.first;
    return TableFound{TableFound::Kind::OtherColumns, names};
}

engine::Result<std::int64_t> SqliteConnection::integer(const std::string& sql) const {
    SqliteStatement s(db_, sql.c_str());
    if (!s.prepared() || !s.step()) return engine::Error{message()};
    return s.integer(0);
}

engine::Result<std::string> SqliteConnection::moveTableAside(const std::string& name,
                                                             const TableFound& found) {
    std::string type, actual;
    {
        SqliteStatement held(db_, "SELECT type, name FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
        held.bind(1, name);
        if (!held.step()) return error();
        type = held.text(0);
        actual = held.text(1);
    }
    std::string base = name + "_damaged_" + secondsNow(), aside;
    for (int n = 1; aside.empty(); ++n) {
        std::string candidate = n == 1 ? base : base + "_" + std::to_string(n);
        auto taken = integer("SELECT count(*) FROM sqlite_master WHERE name = " + quotedText(candidate) +
                             " COLLATE NOCASE");
        if (!taken) return error();
        if (taken.value() == 0) aside = candidate;
    }
    std::string moves;
    if (found.kind == TableFound::Kind::OtherColumns) {
        moves = "ALTER TABLE " + quotedName(actual) + " RENAME TO " + quotedName(aside);
    } else if (type == "view" || type == "index" || type == "trigger") {
        moves = "CREATE TABLE " + quotedName(aside) + " (type TEXT, name TEXT, sql TEXT);" + "INSERT INTO " +
                quotedName(aside) +
                " SELECT type, name, sql FROM sqlite_master WHERE name = " + quotedText(actual) + ";DROP " +
                type + " " + quotedName(actual);
    } else {
        return engine::Error{named_ + ": " + name + " is a " + type + ", which cannot be moved aside"};
    }
    // Only the table itself is renamed: a view or trigger of another program that no longer
    // parses must not stop the move.
    if (!execute("PRAGMA legacy_alter_table = ON").ok()) return error();
    engine::Status moved = transaction([&] { return execute(moves).ok(); });
    (void)execute("PRAGMA legacy_alter_table = OFF");
    if (!moved.ok()) return moved.error();
    return aside;
}

engine::Result<SqliteConnection> SqliteConnection::copyInMemory() const {
    SqliteConnection copy(named_ + " (a copy in memory)", ":memory:", Access::ReadWrite);
    if (!copy.opened()) return engine::Error{copy.message()};
    sqlite3_backup* backup = sqlite3_backup_init(copy.db_, "main", db_, "main");
    if (!backup) return engine::Error{copy.message()};
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return engine::Error{sqlite3_errstr(rc)};
    return copy;
}

SqliteConnection::Inspection SqliteConnection::failure() const {
    int code = db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_NOMEM;
    bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    return {damaged ? Health::Damaged : Health::Unusable, db_ ? sqlite3_errmsg(db_) : "out of memory"};
}

SqliteConnection::Inspection SqliteConnection::inspect(const TableShape& shape, Complaint complaint) const {
    if (!opened()) return failure();
    {
        // The quick check reads every page and checks the b-trees, without the slower
        // cross-check of indexes against their tables.
        SqliteStatement check(db_, "PRAGMA quick_check(3)");
        if (!check.prepared()) return failure();
        std::string problems;
        while (check.step()) {
            std::string line = check.text(0);
            if (line != "ok") problems += (problems.empty() ? "" : "; ") + line;
        }
        if (!check.finished()) return failure();
        if (!problems.empty()) return {Health::Damaged, "damaged: " + problems};
    }
    auto found = find(shape);
    if (!found) return failure();
    switch (found.value().kind) {
        case TableFound::Kind::Absent: return {Health::NoTable, {}};
        case TableFound::Kind::Expected: return {Health::Store, {}};
        case TableFound::Kind::NotATable:
        case TableFound::Kind::OtherColumns: break;
    }
    return {Health::OtherShape, complaint(found.value())};
}

engine::Result<SqliteConnection::Checked> SqliteConnection::openChecked(const std::string& named,
                                                                        const std::string& path,
                                                                        const TableShape& shape,
                                                                        Complaint complaint,
                                                                        const Logger& log) {
    auto say = [&](const std::string& line) {
        if (log) log(line);
    };
    auto connect = [&](Access access) {
        SqliteConnection db(named, path, access);
        db.holdLogOnClose(true);
        return db;
    };
    // At most: the file as it is, then without a log that did not fit it, then a new file.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SqliteConnection db = connect(Access::ReadWrite);
        Inspection seen = db.inspect(shape, complaint);
        std::error_code noSize;
        bool logPresent = exists(path + "-wal") && fs::file_size(path + "-wal", noSize) > 0;

        if ((seen.health == Health::Damaged || seen.health == Health::NoTable ||
             seen.health == Health::OtherShape) &&
            logPresent) {
            // The log is replayed over the file whatever database wrote it. When the file
            // alone is a sound store, the log is what does not fit.
            SqliteConnection alone = connect(Access::FileAlone);
            if (alone.inspect(shape, complaint).health == Health::Store) {
                alone = SqliteConnection();
                db = SqliteConnection();
                std::string why = seen.health == Health::NoTable
                                      ? std::string("with it the store has no ") + shape.name + " table"
                                      : seen.why;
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
            db = SqliteConnection();
            std::string aside = moveAside(path);
            if (aside.empty()) return engine::Error{named + " is unreadable and cannot be moved aside"};
            say(named + " could not be read (" + seen.why + "); moved aside to " + aside +
                ", starting with an empty store");
            continue;
        }
        // What is left: a sound database, with the table in one shape or another or without it.
        if (seen.health == Health::Unusable) {
            db = SqliteConnection();
            if (!exists(path)) return engine::Error{named + " cannot be opened: " + seen.why};
            // The file may still be read as it is, when only its folder cannot be written.
            SqliteConnection alone = connect(Access::FileAlone);
            Health health = alone.inspect(shape, complaint).health;
            if (health == Health::Damaged || health == Health::Unusable)
                return engine::Error{named + " cannot be opened: " + seen.why};
            db = std::move(alone);
        }
        return Checked{std::move(db), seen.why};
    }
    return engine::Error{named + " cannot be opened"};
}

}  // namespace desktop
