#include "backends/desktop/SqliteStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "backends/desktop/StoreLayout.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

const TableShape settingsShape{"settings", {{"key", 1}, {"value", 0}}, "key"};

std::string settingsComplaint(const TableFound& found) {
    if (found.kind == TableFound::Kind::NotATable)
        return "its settings are a " + found.what + ", not a table";
    return "its settings table has the columns (" + found.what + "), not (" + settingsShape.columnNames() +
           ") keyed by " + settingsShape.keyedBy;
}

std::string folderOf(const std::string& path) {
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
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

SqliteStore::SqliteStore(std::string path, SqliteConnection db)
    : path_(std::move(path)), db_(std::move(db)) {}

SqliteStore::~SqliteStore() = default;

engine::Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path, const Logger& log,
                                                               std::chrono::milliseconds retryEvery) {
    const std::string named = "settings store " + path;
    std::string folder = folderOf(path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return engine::Error{named + ": cannot create the folder " + folder + ": " + ec.message()};
    if (fs::exists(fs::symlink_status(path, ec)) && !fs::is_regular_file(path, ec))
        return engine::Error{named + " cannot be opened: it is " +
                             (fs::is_directory(path, ec) ? "a folder" : "not a file")};

    auto checked = SqliteConnection::openChecked(named, path, settingsShape, settingsComplaint, log);
    if (!checked) return checked.error();
    SqliteConnection::Checked& file = checked.value();
    return fromConnection(path, std::move(file.connection), file.whyUnusable, log, retryEvery);
}

engine::Result<std::unique_ptr<SqliteStore>> SqliteStore::fromConnection(
    const std::string& path, SqliteConnection db, const std::string& whyUnusable, const Logger& log,
    std::chrono::milliseconds retryEvery) {
    const std::string named = "settings store " + path;
    const bool readOnly = db.readOnly();
    auto layout = readOnly ? readUpToDate(db, storeLayouts()) : bringUpToDate(db, path, storeLayouts(), log);
    if (!layout) return layout.error();
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, std::move(db)));
    auto found = store->db_.find(settingsShape);
    if (!found) return engine::Error{named + " cannot be read: " + found.error().message};
    const bool tableFits = found.value().kind == TableFound::Kind::Expected;
    const bool writing = !layout.value().newer && !readOnly;
    // Otherwise it reads what it holds; from then on the writes stay in memory, and the store
    // says so.
    if (layout.value().newer) {
        std::string why = unknownLayout(layout.value(), storeLayouts());
        store->setMemoryOnly(named + " " + why);
        if (log)
            log(named + " " + why +
                "; its settings are read and kept in memory for this run only, and the file is left as it "
                "is");
    } else if (readOnly) {
        std::string why = access(folderOf(path).c_str(), W_OK) != 0 ? "its folder cannot be written"
                          : access(path.c_str(), W_OK) != 0         ? "the file is read-only"
                                                                    : whyUnusable;
        store->setMemoryOnly(named + " cannot be written: " + why);
        store->waiting_ = std::make_unique<Waiting>(Waiting{log, FileRetry(retryEvery)});
        if (log)
            log(named + " cannot be written (" + why +
                "); its settings are read and kept in memory until it can be written");
    } else {
        if (found.value().kind != TableFound::Kind::Absent && !tableFits) {
            // Only the settings go: the lasting store's tables beside them stay as they are.
            auto aside = store->db_.moveTableAside(settingsShape.name, found.value());
            if (!aside) return engine::Error{named + " cannot be opened: " + aside.error().message};
            if (log)
                log(named + ": " + settingsComplaint(found.value()) + "; moved it aside inside the file as " +
                    aside.value() + ", starting with empty settings");
        }
        engine::Status prepared = store->prepare();
        if (!prepared.ok()) return engine::Error{named + " cannot be opened: " + prepared.error().message};
    }
    if (tableFits || writing) {
        engine::Status loaded = store->loadAll(log);
        if (!loaded.ok()) return engine::Error{named + " cannot be read: " + loaded.error().message};
    }
    // The file has passed its checks: closing may fold the log in again, unless the file
    // belongs to a newer layout, which this build never writes.
    if (!layout.value().newer) store->db_.holdLogOnClose(false);
    if (writing) store->report_ = CommitReport::fromEnvironment(log);
    return store;
}

engine::Status SqliteStore::prepare() {
    engine::Status created = db_.createTables(
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;");
    if (!created.ok()) return created;
    return db_.prepareAll({{&upsert_,
                            "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
                           {&clearAll_, "DELETE FROM settings"}});
}

engine::Status SqliteStore::loadAll(const Logger& log) {
    SqliteStatement select = db_.statement("SELECT key, value FROM settings");
    if (!select.prepared()) return engine::Error{db_.message()};
    std::map<std::string, Value> values;
    // A file that another program wrote (or a hand edit) may hold what this store never
    // writes. Such rows are left in the file and out of the store, and said once.
    std::map<std::string, int> skipped;
    int skippedRows = 0;
    while (select.step()) {
        const char* problem = nullptr;
        int keyType = select.type(0);
        std::int64_t whole = 0;
        if (keyType == SQLITE_NULL)
            problem = "a NULL key";
        else if (keyType != SQLITE_TEXT)
            problem = "a key that is not text";
        else
            switch (select.type(1)) {
                case SQLITE_INTEGER: values[select.text(0)] = select.integer(1); break;
                case SQLITE_TEXT: values[select.text(0)] = select.text(1); break;
                case SQLITE_FLOAT:
                    if (wholeNumber(select.real(1), whole))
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
    if (!select.finished()) return engine::Error{db_.message()};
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
    return db_.execute("PRAGMA max_page_count = " + std::to_string(pages));
}

engine::Status SqliteStore::persist(const std::vector<Write>& journal) {
    if (waiting_) {
        tryTheFileAgain();
        return engine::success();
    }
    if (!upsert_.prepared()) return engine::success();  // read only: the writes stay in memory
    return writeJournal(journal);
}

engine::Status SqliteStore::writeJournal(const std::vector<Write>& journal) {
    auto writes = [&] {
        for (const Write& w : journal) {
            if (w.op == Write::Op::Set) {
                upsert_.bind(1, w.key);
                if (auto* i = std::get_if<std::int64_t>(&w.value))
                    upsert_.bind(2, *i);
                else
                    upsert_.bind(2, std::get<std::string>(w.value));
            }
            if (!(w.op == Write::Op::ClearAll ? clearAll_ : upsert_).run()) return false;
        }
        return true;
    };
    bool reported = false;
    engine::Status committed = db_.transaction(writes, [&] {
        if (!report_) return;
        report_->begin(committingFrame(), std::to_string(committingFrame()) + " " + digest());
        reported = true;
    });
    if (reported) {
        if (committed.ok())
            report_->landed();
        else
            report_->failed();
    }
    return committed;
}

void SqliteStore::tryTheFileAgain() {
    if (!waiting_ || !waiting_->retry.due()) return;
    // What a try that fails would say has been said already: only a try that works is heard.
    std::vector<std::string> said;
    auto reopened = open(
        path_, [&](const std::string& line) { said.push_back(line); }, std::chrono::milliseconds(0));
    if (!reopened || !reopened.value()->saving()) return;
    SqliteStore& file = *reopened.value();
    // Every start resets the record, and this run has held all of it in memory since: the
    // file takes the whole of it, in place of what an earlier run left there.
    std::vector<Write> all{{Write::Op::ClearAll, {}, {}}};
    for (const auto& [key, value] : entries()) all.push_back({Write::Op::Set, key, value});
    file.preload(entries());
    if (!file.writeJournal(all).ok()) return;
    db_ = std::move(file.db_);
    upsert_ = std::move(file.upsert_);
    clearAll_ = std::move(file.clearAll_);
    report_ = std::move(file.report_);
    Logger log = std::move(waiting_->log);
    waiting_.reset();
    setMemoryOnly("");
    if (!log) return;
    for (const std::string& line : said) log(line);
    log("settings store " + path_ + " can be used again: the settings are saved in it from now on");
}

std::unique_ptr<SqliteStore> openSettingsStore(const std::string& path, const SqliteStore::Logger& log,
                                               std::chrono::milliseconds retryEvery) {
    auto opened = SqliteStore::open(path, log, retryEvery);
    if (opened) return std::move(opened.value());
    if (log) log(opened.error().message + "; the settings are kept in memory until the file can be used");
    std::unique_ptr<SqliteStore> waiting(new SqliteStore(path, SqliteConnection()));
    waiting->setMemoryOnly(opened.error().message);
    waiting->waiting_ =
        std::make_unique<SqliteStore::Waiting>(SqliteStore::Waiting{log, FileRetry(retryEvery)});
    return waiting;
}

}  // namespace desktop
