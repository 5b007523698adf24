#include "backends/desktop/SqliteLastingStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "backends/desktop/PackedText.h"
#include "backends/desktop/StoreLayout.h"

namespace desktop {

namespace {

namespace fs = std::filesystem;

// The tables this store keeps.
const TableShape entriesShape{"lasting", {{"shelf", 1}, {"id", 2}, {"value", 0}}, "shelf and id"};
const TableShape countersShape{"lasting_counters", {{"shelf", 1}, {"last", 0}}, "shelf"};
const TableShape* const shapes[] = {&entriesShape, &countersShape};

std::string rowCount(std::int64_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

std::string complaint(const TableShape& shape, const TableFound& found) {
    if (found.kind == TableFound::Kind::NotATable)
        return std::string("its ") + shape.name + " is a " + found.what + ", not a table";
    return std::string("its table ") + shape.name + " has the columns (" + found.what + "), not (" +
           shape.columnNames() + ") keyed by " + shape.keyedBy;
}

// A value as a row holds it: a text, or a packed text.
std::optional<std::string> valueIn(const SqliteStatement& row, int column, const char** problem) {
    if (row.type(column) == SQLITE_TEXT) return row.text(column);
    if (row.type(column) == SQLITE_BLOB) {
        if (auto text = unpackedText(row.blob(column))) return text;
        *problem = "a value that cannot be unpacked";
        return std::nullopt;
    }
    *problem = "a value that is not text";
    return std::nullopt;
}

// The rows of every shelf but those kept apart, each range of the table's key read on its own.
std::string selectOutside(const std::set<std::string>& apart) {
    const std::string select = "SELECT shelf, id, value FROM lasting";
    if (apart.empty()) return select;
    std::string sql, lower;
    for (const std::string& shelf : apart) {
        sql += select + " WHERE " + (lower.empty() ? "" : "shelf > " + lower + " AND ") + "shelf < " +
               quotedText(shelf) + " UNION ALL ";
        lower = quotedText(shelf);
    }
    return sql + select + " WHERE shelf > " + lower;
}

std::string folderOf(const std::string& path) {
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

}  // namespace

SqliteLastingStore::SqliteLastingStore(std::string path, SqliteConnection db, Mode mode)
    : path_(std::move(path)), db_(std::move(db)), mode_(mode) {}

SqliteLastingStore::~SqliteLastingStore() = default;

engine::Result<std::unique_ptr<SqliteLastingStore>> SqliteLastingStore::open(
    const std::string& path, const Logger& log, Access access, std::chrono::milliseconds retryEvery,
    const Shelves& apart) {
    const std::string named = "lasting store " + path;
    std::error_code ec;
    if (access == Access::ReadOnly && !fs::exists(path, ec))
        return engine::Error{named + ": there is no such file"};
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        return engine::Error{named + ": it is not a file"};

    SqliteConnection db(named, path,
                        access == Access::ReadOnly ? SqliteConnection::Access::ReadOnly
                                                   : SqliteConnection::Access::ReadWrite);
    if (!db.opened()) return engine::Error{named + " cannot be opened: " + db.message()};
    bool writable = access == Access::ReadWrite && !db.readOnly();
    if (!db.integer("PRAGMA user_version")) {
        // A file in a folder that cannot be written cannot have its write-ahead log's index
        // made, and is read as it is on disk, as the settings store reads it. Any other
        // failure (another writer holding the file) is no reason to read it without its log.
        if (::access(folderOf(path).c_str(), W_OK) == 0)
            return engine::Error{named + " cannot be read: " + db.message()};
        SqliteConnection alone(named, path, SqliteConnection::Access::FileAlone);
        if (!alone.integer("PRAGMA user_version"))
            return engine::Error{named + " cannot be opened: " + db.message()};
        db = std::move(alone);
        writable = false;
    }
    auto layout = writable ? bringUpToDate(db, path, storeLayouts(), log) : readUpToDate(db, storeLayouts());
    if (!layout) return layout.error();

    // Why the writes stay in memory, when the app asked for the file and they do.
    std::string inMemory;
    if (layout.value().newer)
        inMemory = named + " " + unknownLayout(layout.value(), storeLayouts());
    else if (!writable && access == Access::ReadWrite)
        inMemory = named + " cannot be written: " +
                   (::access(folderOf(path).c_str(), W_OK) != 0 ? "its folder cannot be written"
                    : ::access(path.c_str(), W_OK) != 0         ? "the file is read-only"
                                                                : "it is open to be read only");
    Mode mode = access == Access::ReadOnly ? Mode::ReadOnly
                : layout.value().newer     ? Mode::Newer
                : inMemory.empty()         ? Mode::Writing
                                           : Mode::Waiting;
    std::unique_ptr<SqliteLastingStore> store(new SqliteLastingStore(path, std::move(db), mode));
    store->apart_ = apart;
    store->log_ = log;
    if (mode == Mode::Waiting)
        store->waiting_ = std::make_unique<Waiting>(Waiting{log, FileRetry(retryEvery), {}});

    engine::Status ready = engine::success();
    if (mode == Mode::Writing) ready = store->mendTables(log);
    if (ready.ok() && mode == Mode::Writing) ready = store->prepare();
    if (ready.ok() && (mode == Mode::Writing || mode == Mode::ReadOnly)) ready = store->prepareReads();
    if (ready.ok()) ready = store->loadAll(log);
    if (!ready.ok()) return engine::Error{named + ": " + ready.error().message};
    if (mode == Mode::Newer || mode == Mode::Waiting) {
        store->setMemoryOnly(inMemory);
        if (log)
            log(inMemory + "; the match to resume and the archive are read and kept in memory " +
                (mode == Mode::Newer ? "for this run only, and the file is left as it is"
                                     : "until it can be written"));
    } else if (mode == Mode::ReadOnly && layout.value().newer && log) {
        log(named + " " + unknownLayout(layout.value(), storeLayouts()) +
            "; what fits this version's tables is read");
    }
    return store;
}

engine::Status SqliteLastingStore::mendTables(const Logger& log) {
    for (const TableShape* shape : shapes) {
        auto found = db_.find(*shape);
        if (!found) return found.error();
        const TableFound& f = found.value();
        if (f.kind == TableFound::Kind::Absent || f.kind == TableFound::Kind::Expected) continue;
        // This table alone goes: the settings and the other table stay as they are.
        auto aside = db_.moveTableAside(shape->name, f);
        if (!aside) return aside.error();
        if (log)
            log("lasting store " + path_ + ": " + complaint(*shape, f) +
                "; moved it aside inside the file as " + aside.value() + ", starting it empty");
    }
    return engine::success();
}

engine::Status SqliteLastingStore::prepare() {
    engine::Status created = db_.createTables(
        "CREATE TABLE IF NOT EXISTS lasting (shelf TEXT NOT NULL, id INTEGER NOT NULL, value TEXT NOT NULL, "
        "PRIMARY KEY (shelf, id)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS lasting_counters (shelf TEXT PRIMARY KEY NOT NULL, last INTEGER NOT "
        "NULL) "
        "WITHOUT ROWID;");
    if (!created.ok()) return created;
    // The index that counts a shelf without reading its values; one left on a table moved
    // aside goes, and is made again for this one.
    SqliteStatement onTable =
        db_.statement("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = 'lasting_ids'");
    if (onTable.step() && onTable.text(0) != "lasting") {
        onTable = SqliteStatement();
        if (engine::Status dropped = db_.execute("DROP INDEX lasting_ids"); !dropped.ok()) return dropped;
    }
    onTable = SqliteStatement();
    if (engine::Status indexed = db_.execute(lastingIdsIndex); !indexed.ok()) return indexed;
    // A counter or id outside what a store gives (a hand edit, a damaged file) counts for
    // nothing here, and a counter so found is replaced, as memory replaces it when it loads.
    const std::string largest = std::to_string(largestId);
    const std::string putCounter =
        "INSERT INTO lasting_counters(shelf, last) VALUES(?1, ?2) ON CONFLICT(shelf) DO UPDATE SET last = "
        "CASE WHEN typeof(last) = 'integer' AND last BETWEEN 0 AND " +
        largest + " THEN max(last, excluded.last) ELSE excluded.last END";
    const std::string highestTaken =
        "SELECT max(coalesce((SELECT last FROM lasting_counters WHERE shelf = ?1 AND typeof(last) = "
        "'integer' "
        "AND last BETWEEN 0 AND " +
        largest +
        "), 0), coalesce((SELECT max(id) FROM lasting WHERE shelf = ?1 AND typeof(id) = 'integer' AND id "
        "BETWEEN 1 AND " +
        largest + "), 0))";
    return db_.prepareAll({{&putEntry_,
                            "INSERT INTO lasting(shelf, id, value) VALUES(?1, ?2, ?3) "
                            "ON CONFLICT(shelf, id) DO UPDATE SET value = excluded.value"},
                           {&eraseEntry_, "DELETE FROM lasting WHERE shelf = ?1 AND id = ?2"},
                           {&putCounter_, putCounter.c_str()},
                           {&highestTaken_, highestTaken.c_str()}});
}

engine::Status SqliteLastingStore::prepareReads() {
    if (apart_.empty()) return engine::success();
    auto held = db_.find(entriesShape);
    if (!held) return held.error();
    // A table of another shape is read whole, as far as it can be, with the rest.
    if (held.value().kind != TableFound::Kind::Expected) return engine::success();
    const std::string ids = "typeof(id) = 'integer' AND id BETWEEN 1 AND " + std::to_string(largestId);
    const std::string find = "SELECT value FROM lasting WHERE shelf = ?1 AND id = ?2 AND " + ids;
    const std::string count = "SELECT count(*) FROM lasting WHERE shelf = ?1 AND " + ids;
    // One bound on the id alone (?2, never above largestId): with a second one SQLite may start
    // its descent from that and pass every id above the page.
    const std::string page =
        "SELECT id, value FROM lasting WHERE shelf = ?1 AND id BETWEEN 1 AND ?2 AND typeof(id) = 'integer' "
        "ORDER "
        "BY id DESC";
    engine::Status prepared = db_.prepareAll(
        {{&findEntry_, find.c_str()}, {&countEntries_, count.c_str()}, {&pageEntries_, page.c_str()}});
    if (!prepared.ok()) return prepared;
    paging_ = true;
    return engine::success();
}

std::optional<std::string> SqliteLastingStore::storedValue(const std::string& shelf, Id id) const {
    findEntry_.bind(1, shelf);
    findEntry_.bind(2, id);
    std::optional<std::string> value;
    const char* problem = nullptr;
    if (findEntry_.step()) value = valueIn(findEntry_, 0, &problem);
    findEntry_.reset();
    return value;
}

std::int64_t SqliteLastingStore::storedCount(const std::string& shelf) const {
    countEntries_.bind(1, shelf);
    std::int64_t n = countEntries_.step() ? countEntries_.integer(0) : 0;
    countEntries_.reset();
    return n;
}

std::vector<platform::LastingStore::Entry> SqliteLastingStore::storedPage(const std::string& shelf,
                                                                          std::size_t n, Id below) const {
    std::vector<Entry> page;
    if (below <= 1) return page;
    pageEntries_.bind(1, shelf);
    pageEntries_.bind(2, below - 1);
    std::map<std::string, int> skipped;
    int skippedRows = 0;
    while (page.size() < n && pageEntries_.step()) {
        const char* problem = nullptr;
        if (auto value = valueIn(pageEntries_, 1, &problem)) {
            page.push_back({pageEntries_.integer(0), std::move(*value)});
        } else {
            ++skipped[problem];
            ++skippedRows;
        }
    }
    pageEntries_.reset();
    if (skippedRows && log_) {
        std::string detail;
        for (auto& [problem, k] : skipped)
            detail += (detail.empty() ? "" : ", ") + std::to_string(k) + " with " + problem;
        log_("lasting store " + path_ + ": skipped " + rowCount(skippedRows) + " of the shelf " + shelf +
             " that the store cannot hold (" + detail + ")");
    }
    return page;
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
    std::vector<std::string> found;
    // Each table is read by the columns this store names, so that one of another shape (which
    // only a store that does not write still has) gives what it can.
    auto read = [&](const TableShape& shape, const char* select, const auto& row) -> engine::Status {
        auto held = db_.find(shape);
        if (!held) return held.error();
        if (held.value().kind == TableFound::Kind::Absent) return engine::success();
        const bool fits = held.value().kind == TableFound::Kind::Expected;
        SqliteStatement rows = db_.statement(select);
        if (!rows.prepared()) {
            if (fits) return engine::Error{db_.message()};
            found.push_back(complaint(shape, held.value()) + "; nothing could be read from it");
            return engine::success();
        }
        std::int64_t n = 0;
        for (; rows.step(); ++n) row(rows);
        if (!rows.finished()) return engine::Error{db_.message()};
        if (!fits)
            found.push_back(complaint(shape, held.value()) + "; read what could be read of its " +
                            rowCount(n));
        return engine::success();
    };
    const std::string entries = selectOutside(paging_ ? apart_ : Shelves{});
    engine::Status status = read(entriesShape, entries.c_str(), [&](const SqliteStatement& r) {
        const char* problem = nullptr;
        if (r.type(0) != SQLITE_TEXT)
            skip("a shelf that is not text");
        else if (r.type(1) != SQLITE_INTEGER || r.integer(1) < 1)
            skip("an id that is not a whole number from 1");
        else if (auto value = valueIn(r, 2, &problem))
            contents.entries[{r.text(0), r.integer(1)}] = std::move(*value);
        else
            skip(problem);
    });
    if (status.ok())
        status =
            read(countersShape, "SELECT shelf, last FROM lasting_counters", [&](const SqliteStatement& r) {
                if (r.type(0) != SQLITE_TEXT || r.type(1) != SQLITE_INTEGER)
                    skip("a counter that is not a whole number");
                else
                    contents.counters[r.text(0)] = r.integer(1);
            });
    if (!status.ok()) return status;
    if (mode_ == Mode::ReadOnly) {
        // What the app moved aside on an earlier start stays in the file, unread: said, so
        // that a reader knows it is there.
        SqliteStatement asides = db_.statement(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND (name LIKE 'lasting\\_damaged\\_%' "
            "ESCAPE '\\' "
            "OR name LIKE 'lasting\\_counters\\_damaged\\_%' ESCAPE '\\') ORDER BY name");
        std::vector<std::string> names;
        while (asides.step()) names.push_back(asides.text(0));
        for (const std::string& name : names) {
            auto rows = db_.integer("SELECT count(*) FROM " + quotedName(name));
            found.push_back("the table " + name + " holds a table moved aside as damaged (" +
                            (rows ? rowCount(rows.value()) : std::string("its rows cannot be counted")) +
                            "); it is not read");
        }
    }
    // A counter is never below an id its shelf holds, whatever the counters' table says.
    for (const auto& [key, value] : contents.entries) {
        Id& last = contents.counters[key.first];
        last = std::max(last, key.second);
    }
    if (paging_)
        for (const std::string& shelf : apart_) {
            auto highest =
                db_.integer("SELECT coalesce(max(id), 0) FROM lasting WHERE shelf = " + quotedText(shelf) +
                            " AND typeof(id) = 'integer' AND id BETWEEN 1 AND " + std::to_string(largestId));
            if (!highest) return highest.error();
            if (highest.value() == 0) continue;
            Id& last = contents.counters[shelf];
            last = std::max(last, highest.value());
        }
    if (log) {
        for (const std::string& line : found) log("lasting store " + path_ + ": " + line);
        if (skippedRows) {
            std::string detail;
            for (auto& [problem, n] : skipped)
                detail += (detail.empty() ? "" : ", ") + std::to_string(n) + " with " + problem;
            log("lasting store " + path_ + ": skipped " + rowCount(skippedRows) +
                " that the store cannot hold (" + detail + ")");
        }
    }
    for (const std::string& line : preload(std::move(contents)))
        if (log) log("lasting store " + path_ + ": " + line);
    return engine::success();
}

engine::Status SqliteLastingStore::persist(const std::vector<Write>& journal) {
    switch (mode_) {
        case Mode::ReadOnly: return engine::Error{"lasting store " + path_ + ": opened to be read only"};
        case Mode::Newer: return engine::success();
        case Mode::Waiting:
            for (const Write& w : journal) addToJournal(waiting_->pending, w);
            tryTheFileAgain();
            return engine::success();
        case Mode::Writing: break;
    }
    std::vector<Settled> settled;
    engine::Status status = writeJournal(journal, settled);
    if (status.ok()) settle(std::move(settled));
    return status;
}

engine::Status SqliteLastingStore::writeJournal(const std::vector<Write>& journal,
                                                std::vector<Settled>& settled) {
    std::string noIdLeft;
    engine::Status status = db_.transaction([&] {
        // The ids of added entries come from the file, inside this transaction, so that
        // another writer on the file never gives the same: above the shelf's counter and every
        // id it holds, in the order memory gave them, the one memory gave where that is higher
        // still, and none that this journal puts under an id of its own.
        std::map<std::string, std::vector<Id>> added;
        std::set<std::pair<std::string, Id>> putAt;
        for (const Write& w : journal) {
            if (w.newId) added[w.shelf].push_back(w.id);
            if (w.op == Write::Op::Put && !w.newId) putAt.insert({w.shelf, w.id});
        }
        std::map<std::pair<std::string, Id>, Id> ids;
        for (auto& [shelf, given] : added) {
            highestTaken_.bind(1, shelf);
            if (!highestTaken_.step()) return false;
            Id taken = highestTaken_.integer(0);
            highestTaken_.reset();
            std::sort(given.begin(), given.end());
            for (Id id : given) {
                Id next = std::max(taken, id - 1);
                do {
                    if (next >= largestId) {
                        noIdLeft = "the shelf " + shelf + " has given every id it has";
                        return false;
                    }
                    ++next;
                } while (putAt.count({shelf, next}));
                taken = next;
                ids[{shelf, id}] = taken;
                if (taken != id) settled.push_back({shelf, id, taken});
            }
        }
        for (const Write& w : journal) {
            const Id id = w.newId ? ids[{w.shelf, w.id}] : w.id;
            SqliteStatement& statement = w.op == Write::Op::Put     ? putEntry_
                                         : w.op == Write::Op::Erase ? eraseEntry_
                                                                    : putCounter_;
            statement.bind(1, w.shelf);
            statement.bind(2, id);
            if (w.op == Write::Op::Put) {
                if (std::optional<std::string> packed = packedText(w.value))
                    statement.bindBlob(3, *packed);
                else
                    statement.bind(3, w.value);
            }
            if (!statement.run()) return false;
            if (w.newId) {
                putCounter_.bind(1, w.shelf);
                putCounter_.bind(2, id);
                if (!putCounter_.run()) return false;
            }
        }
        return true;
    });
    if (!noIdLeft.empty()) return engine::Error{"lasting store " + path_ + ": " + noIdLeft};
    return status;
}

void SqliteLastingStore::tryTheFileAgain() {
    if (!waiting_ || !waiting_->retry.due()) return;
    // What a try that fails would say has been said already: only a try that works is heard.
    std::vector<std::string> said;
    auto reopened = open(
        path_, [&](const std::string& line) { said.push_back(line); }, Access::ReadWrite,
        std::chrono::milliseconds(0), apart_);
    if (!reopened || !reopened.value()->saving()) return;
    SqliteLastingStore& file = *reopened.value();
    std::vector<Settled> ignored;
    // What this run wrote goes over what the file holds; then memory holds the whole file.
    if (!file.writeJournal(waiting_->pending, ignored).ok() || !file.loadAll(nullptr).ok()) return;
    preload(file.contents());
    db_ = std::move(file.db_);
    putEntry_ = std::move(file.putEntry_);
    eraseEntry_ = std::move(file.eraseEntry_);
    putCounter_ = std::move(file.putCounter_);
    highestTaken_ = std::move(file.highestTaken_);
    findEntry_ = std::move(file.findEntry_);
    countEntries_ = std::move(file.countEntries_);
    pageEntries_ = std::move(file.pageEntries_);
    paging_ = file.paging_;
    mode_ = Mode::Writing;
    Logger log = std::move(waiting_->log);
    log_ = log;
    waiting_.reset();
    setMemoryOnly("");
    if (!log) return;
    for (const std::string& line : said) log(line);
    log("lasting store " + path_ +
        " can be used again: the match to resume and the archive are saved in it from now on");
}

std::unique_ptr<SqliteLastingStore> openLastingStore(const std::string& path,
                                                     const SqliteLastingStore::Logger& log,
                                                     std::chrono::milliseconds retryEvery,
                                                     const SqliteLastingStore::Shelves& apart) {
    auto opened =
        SqliteLastingStore::open(path, log, SqliteLastingStore::Access::ReadWrite, retryEvery, apart);
    if (opened) return std::move(opened.value());
    if (log)
        log(opened.error().message +
            "; the match to resume and the archive are kept in memory until the file can be used");
    std::unique_ptr<SqliteLastingStore> waiting(
        new SqliteLastingStore(path, SqliteConnection(), SqliteLastingStore::Mode::Waiting));
    waiting->setMemoryOnly(opened.error().message);
    waiting->apart_ = apart;
    waiting->waiting_ = std::make_unique<SqliteLastingStore::Waiting>(
        SqliteLastingStore::Waiting{log, FileRetry(retryEvery), {}});
    return waiting;
}

}  // namespace desktop
