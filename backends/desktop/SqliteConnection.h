#pragma once

// One connection to a store's SQLite file, for both of the desktop's stores.
// Implements: the open with the store's flags (read-write and created when missing, read
// only, or the file alone as it is on disk); the checked open that moves a file it cannot
// read aside under a name of its own (with its write-ahead log), logs it and starts a new
// file; the pragmas (WAL, synchronous NORMAL) with a store's tables; prepared statements,
// stepped row by row and finalised when they go; one transaction per call; the shape of a
// table against the columns a store expects, and a table of another shape moved aside inside
// the file; a copy of the database in memory; errors that name the file and say SQLite's
// message.
// Does not: share a connection between stores, or say anything in a store's own words.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace desktop {

// One prepared statement: prepared when made, finalised when it goes.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;

    bool prepared() const;
    // The next row: false at the end (finished) or on an error (not finished).
    bool step();
    bool finished() const;
    // A statement that writes: stepped once, then reset with its bindings cleared; whether
    // it ran to its end.
    bool run();
    // Ready to step from the start again, its bindings cleared.
    void reset();

    // Bound as copies: the text may go once it is bound.
    void bind(int index, const std::string& text);
    void bind(int index, std::int64_t number);
    void bindBlob(int index, const std::string& bytes);

    int type(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = 0;
};

// A table as a store keeps it: its columns, each with its place in the primary key (0 for
// none), and the primary key in words ("shelf and id").
struct TableShape {
    struct Column {
        const char* name;
        int keyPlace;
    };
    const char* name;
    std::vector<Column> columns;
    const char* keyedBy;

    // "shelf, id, value".
    std::string columnNames() const;
};

// What the file holds under a table's name.
struct TableFound {
    enum class Kind {
        Absent,        // nothing yet
        Expected,      // a table of the expected shape: the same columns, keyed the same way
        NotATable,     // `what` says what it is ("view", "index")
        OtherColumns,  // `what` lists its columns ("shelf, value")
    };
    Kind kind;
    std::string what;
};

// How long a store whose file could not be opened waits before it tries the file again.
inline constexpr std::chrono::milliseconds fileRetryInterval{2000};

// When a store whose file could not be opened tries it again: at most once every `every`,
// the first time `every` after it was made.
class FileRetry {
public:
    explicit FileRetry(std::chrono::milliseconds every)
        : every_(every), next_(std::chrono::steady_clock::now() + every) {}
    // Whether a try is due now; the next is then due `every` later.
    bool due() {
        auto now = std::chrono::steady_clock::now();
        if (now < next_) return false;
        next_ = now + every_;
        return true;
    }

private:
    std::chrono::milliseconds every_;
    std::chrono::steady_clock::time_point next_;
};

// A name beside a file that nothing has yet, for itself and for SQLite's companions of it
// ("-wal", "-shm"): `base`, else `base-2`, `base-3`, ..., so that no copy replaces another.
std::string freeFileName(const std::string& base);

class SqliteConnection {
public:
    enum class Access {
        ReadWrite,  // created when it is not there
        ReadOnly,
        // The database file as it is on disk, without its write-ahead log, taking no locks
        // and creating no file: for a folder that cannot be written, and for checking a
        // database apart from its log.
        FileAlone,
    };
    using Logger = std::function<void(const std::string&)>;

    SqliteConnection() = default;
    // `named` begins each error that names the file ("settings store PATH"). The connection
    // is kept when the open fails, so that message() says why.
    SqliteConnection(std::string named, const std::string& path, Access access);
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;

    // What a file turned out to be, for the checked open.
    enum class Health {
        Store,       // its table has the store's shape
        NoTable,     // a sound database without the table: a new file, or another program's
        OtherShape,  // a sound database whose table has another shape: the store's to mend
        Damaged,     // not a database, or damaged
        Unusable,    // cannot be opened or read for reasons outside the file: permissions, a lock
    };
    // A store's words for a table of another shape (found as NotATable or OtherColumns).
    using Complaint = std::string (*)(const TableFound& found);
    struct Checked;
    // Opens the store's file at `path` to read and write it once it has passed SQLite's quick
    // check. A file that is not a database or is damaged is moved aside with its write-ahead
    // log under a name of its own ("PATH.unreadable-SECONDS"), `log` hears where, and a new
    // file is started; a write-ahead log that does not fit a sound file (with it the file
    // lacks `shape`'s table, or holds one of another shape, while the file alone has it) is
    // moved aside alone. A table of another shape in a sound file is left for the store, which
    // knows the file's layout. A file that can be read but not written is opened as it is on
    // disk. Until holdLogOnClose(false), closing the connection does not fold the log into the
    // file.
    static engine::Result<Checked> openChecked(const std::string& named, const std::string& path,
                                               const TableShape& shape, Complaint complaint,
                                               const Logger& log);

    bool opened() const;
    bool readOnly() const;
    // What begins each of its errors ("settings store PATH").
    const std::string& named() const { return named_; }
    // Whether closing keeps the write-ahead log out of the file: while the file has not
    // passed its checks the log may be another database's, and folding it in would make
    // the damage lasting.
    void holdLogOnClose(bool hold);

    // SQLite's message for the last call that failed.
    std::string message() const;
    // That message after the file's name: "settings store PATH: MESSAGE".
    engine::Error error() const;

    // Runs SQL that returns no rows; the error is SQLite's message.
    engine::Status execute(const std::string& sql);
    // The pragmas every store runs on (write-ahead log, synchronous NORMAL), then `tables`:
    // their CREATE TABLE IF NOT EXISTS statements.
    engine::Status createTables(const std::string& tables);
    SqliteStatement statement(const char* sql) const;
    // Prepares each statement in turn; the error is SQLite's message for the first that fails.
    engine::Status prepareAll(std::initializer_list<std::pair<SqliteStatement*, const char*>> statements);
    // BEGIN IMMEDIATE, `writes` (false once a write failed), `beforeCommit` when given, and
    // COMMIT; whatever fails is rolled back and is error().
    engine::Status transaction(const std::function<bool()>& writes,
                               const std::function<void()>& beforeCommit = {});

    // What the file holds under the shape's name (case aside); the error is SQLite's message.
    engine::Result<TableFound> find(const TableShape& shape) const;
    // The whole number in the first column of the first row `sql` gives (a pragma, a count);
    // the error is SQLite's message.
    engine::Result<std::int64_t> integer(const std::string& sql) const;
    // Moves what the file holds under `name` (found as NotATable or OtherColumns) aside inside
    // the file, in one transaction, under a name of its own ("NAME_damaged_SECONDS", then
    // "..._2"): a table is renamed, rows and all; a view, an index or a trigger, which hold
    // no rows of their own, are kept as their definitions (type, name, sql) in a table of that
    // name and dropped. The new name; the error is error().
    engine::Result<std::string> moveTableAside(const std::string& name, const TableFound& found);
    // A copy of the whole database in memory, to read or change without touching the file;
    // the error is SQLite's message.
    engine::Result<SqliteConnection> copyInMemory() const;

private:
    struct Inspection {
        Health health;
        std::string why;
    };
    Inspection failure() const;
    Inspection inspect(const TableShape& shape, Complaint complaint) const;

    std::string named_;
    sqlite3* db_ = nullptr;
    int openRc_ = 0;
};

struct SqliteConnection::Checked {
    SqliteConnection connection;
    // Why a connection that can write could not be had, when it could not.
    std::string whyUnusable;
};

// A name inside SQL, quoted as an identifier; a text, quoted as a string literal.
std::string quotedName(const std::string& name);
std::string quotedText(const std::string& text);

}  // namespace desktop
