// Starts on a damaged store file, one kind of damage a case: each start opens the file, or
// moves it or the one table that is damaged aside with a log line, never crashes, and never
// loses a store (the settings, the archive) that can be read.
// Every start runs in a child process, so that a crash fails its case instead of the suite,
// and so that the cases without write permission can drop root's rights.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/SqliteStore.h"
#include "tests/desktop/DesktopProcess.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Entries = std::map<std::string, engine::SettingsStore::Value>;

const Entries standard = {
    {"Set", std::int64_t{3}}, {"Team1Name", std::string("ANN")}, {"CurrentSet", std::int64_t{1}}};

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

void runSql(sqlite3* db, const std::string& statements) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << statements;
    sqlite3_free(message);
}

void runSql(const fs::path& p, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    runSql(db, statements);
    sqlite3_close(db);
}

// A store as the app leaves it when it ends: closed, without a write-ahead log.
void writeStore(const fs::path& p, const Entries& entries) {
    auto opened = desktop::SqliteStore::open(p.string(), nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    for (auto& [k, v] : entries) opened.value()->set(k, v);
    ASSERT_TRUE(opened.value()->commit().ok());
}

// A database in WAL mode whose last writes are still in its log, as a killed process leaves
// it: copied while the writer still has it open. `write` fills it.
void copyWithLog(const fs::path& scratch, const fs::path& to, const std::string& write, bool includeFile) {
    fs::path from = scratch / "writer.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(from.c_str(), &db), SQLITE_OK);
    runSql(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + write);
    if (includeFile) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::copy_file(from.string() + "-wal", to.string() + "-wal", fs::copy_options::overwrite_existing);
    sqlite3_close(db);
}

// One archived match beside whatever else the file holds.
void writeArchive(const fs::path& p) {
    auto opened = desktop::SqliteLastingStore::open(p.string(), nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    opened.value()->add("archive", "{\"a\":\"match\"}");
    ASSERT_TRUE(opened.value()->commit().ok());
}

const char* createSettings =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";

// What a start makes of the file.
enum class Outcome {
    Opens,            // the store opens with what the file holds
    MovedAside,       // the file is kept whole under another name; the store starts empty
    TableMovedAside,  // a damaged table is kept inside the file under another name; the rest opens
    LogMovedAside,    // the write-ahead log is kept whole under another name; the store opens with its file
    ReadOnly,         // opens with what the file holds; writes stay in memory, and the store says so
    InMemory,         // the path cannot be opened at all: a store in memory that says why
};

enum class Rights { Owner, NoWriting };  // NoWriting: as a user that is not root

struct Damage {
    const char* name;
    std::function<void(const fs::path& store, const fs::path& scratch)> make;
    Outcome outcome;
    Entries holds;       // what the store holds once open
    const char* logged;  // part of the one line logged; "" when nothing is
    Rights rights = Rights::Owner;
    // The lasting store opened after the settings store, on the same file: how many archived
    // matches it holds, and part of the one line it logs ("" when it logs nothing).
    int archived = 0;
    const char* lastingLogged = "";
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const Damage damages[] = {
    {"SoundStore",
     [](const fs::path& s, const fs::path&) {
         writeStore(s, standard);
         writeArchive(s);
     },
     Outcome::Opens, standard, "", Rights::Owner, 1},
    {"EmptyFile", [](const fs::path& s, const fs::path&) { writeBytes(s, ""); }, Outcome::Opens, {}, ""},
    {"Truncated",
     [](const fs::path& s, const fs::path&) {
         Entries many = standard;
         for (int i = 0; i < 300; ++i) many["key" + std::to_string(i)] = std::string(40, 'v');
         writeStore(s, many);
         std::string whole = bytesOf(s);
         writeBytes(s, whole.substr(0, whole.size() / 2));
     },
     Outcome::MovedAside,
     {},
     "could not be read (database disk image is malformed)"},
    {"RandomBytes",
     [](const fs::path& s, const fs::path&) {
         std::mt19937 random(20261222);
         std::string bytes(3 * 4096, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         writeBytes(s, bytes);
     },
     Outcome::MovedAside,
     {},
     "could not be read (file is not a database)"},
    {"NotSqliteAtAll",
     [](const fs::path& s, const fs::path&) { writeBytes(s, "{\"Set\": 3, \"Team1Name\": \"ANN\"}\n"); },
     Outcome::MovedAside,
     {},
     "could not be read (file is not a database)"},
    {"FolderAtThePath",
     [](const fs::path& s, const fs::path&) { fs::create_directory(s); },
     Outcome::InMemory,
     {},
     "cannot be opened: it is a folder; the settings are kept in memory until the file can be used",
     Rights::Owner,
     0,
     "it is not a file; the match to resume and the archive are kept in memory until the file can be used"},
    {"ReadOnlyFile",
     [](const fs::path& s, const fs::path&) {
         writeStore(s, standard);
         writeArchive(s);
         fs::permissions(s.parent_path(), fs::perms::all);
         fs::permissions(s, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     Outcome::ReadOnly, standard, "cannot be written (the file is read-only)", Rights::NoWriting, 1,
     "cannot be written: the file is read-only; the match to resume and the archive are read and kept in "
     "memory"},
    {"ReadOnlyFolder",
     [](const fs::path& s, const fs::path&) {
         writeStore(s, standard);
         writeArchive(s);
         fs::permissions(
             s, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
         fs::permissions(s.parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
     },
     Outcome::ReadOnly, standard, "cannot be written (its folder cannot be written)", Rights::NoWriting, 1,
     "cannot be written: its folder cannot be written; the match to resume and the archive are read"},
    {"NullRealAndBlobCells",
     [](const fs::path& s, const fs::path&) {
         runSql(s,
                "CREATE TABLE settings (key TEXT PRIMARY KEY, value);"
                "INSERT INTO settings VALUES ('Set', 3), ('Team1Name', 'ANN'), ('CurrentSet', 1.0),"
                "(NULL, 5), ('TeamAScore', NULL), ('TeamBScore', 2.5), ('Team2Name', x'414e4e');");
     },
     Outcome::Opens, standard, "skipped 4 rows that the store cannot hold"},
    {"SettingsTableWithOtherColumnsBesideAnArchive",
     [](const fs::path& s, const fs::path&) {
         writeArchive(s);
         runSql(s,
                "CREATE TABLE settings (key TEXT PRIMARY KEY, value, changed INTEGER NOT NULL);"
                "INSERT INTO settings VALUES ('Set', 3, 0);");
     },
     Outcome::TableMovedAside,
     {},
     "its settings table has the columns (key, value, changed), not (key, value) keyed by key; moved it "
     "aside "
     "inside the file as settings_damaged_",
     Rights::Owner,
     1},
    {"SettingsIsAView",
     [](const fs::path& s, const fs::path&) {
         runSql(s,
                "CREATE TABLE kept (key TEXT PRIMARY KEY, value); INSERT INTO kept VALUES ('Set', 3);"
                "CREATE VIEW settings AS SELECT key, value FROM kept;");
     },
     Outcome::TableMovedAside,
     {},
     "its settings are a view, not a table; moved it aside inside the file as settings_damaged_"},
    {"ArchiveTableWithOtherColumns",
     [](const fs::path& s, const fs::path&) {
         writeStore(s, standard);
         runSql(s, "CREATE TABLE lasting (shelf, value); INSERT INTO lasting VALUES ('archive', 'a match');");
     },
     Outcome::TableMovedAside, standard, "", Rights::Owner, 0,
     "its table lasting has the columns (shelf, value), not (shelf, id, value) keyed by shelf and id; moved "
     "it "
     "aside inside the file as lasting_damaged_"},
    {"LogOfAnotherDatabase",
     [](const fs::path& s, const fs::path& scratch) {
         writeStore(s, standard);
         copyWithLog(scratch, s,
                     "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                     "INSERT INTO notes (body) VALUES ('buy milk'), ('call Bob');",
                     false);
     },
     Outcome::LogMovedAside, standard,
     "its write-ahead log does not fit it (with it the store has no settings table)"},
    {"OwnLogLeftByAKilledRun",
     [](const fs::path& s, const fs::path& scratch) {
         copyWithLog(scratch, s,
                     std::string(createSettings) +
                         "INSERT INTO settings VALUES ('Set', 3), ('Team1Name', 'ANN'), ('CurrentSet', 1);",
                     true);
     },
     Outcome::Opens, standard, ""},
};

// What the child saw.
struct Start {
    std::string problem;  // why the start could not be observed (a crash among others)
    bool skipped = false;
    std::vector<std::string> logged;
    Entries held;
    bool saving = false;
    std::string reason;
    bool probeCommitted = false;
    std::vector<std::string> lastingLogged;
    int archived = 0;
    bool lastingSaving = false;
};

Start unobserved(std::string why) {
    Start s;
    s.problem = std::move(why);
    return s;
}

Json toJson(const Entries& entries) { return engine::entriesJson<Json>(entries); }

// What the child reported; it wrote it with toJson.
Entries fromJson(const Json& j) {
    std::string badKey;
    return engine::entriesFromJson(j, badKey).value_or(Entries{});
}

// Opens the stores as the desktop app does, in a child process; then writes one key.
Start startOn(const fs::path& store, Rights rights) {
    desktop_testing::ChildReport report = desktop_testing::inChild([&] {
        Json out;
        if (rights == Rights::NoWriting && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            out["skip"] = "cannot leave root's rights (setuid to nobody failed)";
            return out.dump();
        }
        std::vector<std::string> logged;
        auto opened =
            desktop::openSettingsStore(store.string(), [&](const std::string& l) { logged.push_back(l); });
        out["logged"] = logged;
        out["held"] = toJson(opened->entries());
        out["saving"] = opened->saving();
        out["reason"] = opened->notSavingReason();
        opened->setInt("probe", 1);
        out["probeCommitted"] = opened->commit(1).ok();
        std::vector<std::string> lastingLogged;
        auto lasting = desktop::openLastingStore(store.string(),
                                                 [&](const std::string& l) { lastingLogged.push_back(l); });
        out["lastingLogged"] = lastingLogged;
        out["archived"] = lasting->entries("archive").size();
        out["lastingSaving"] = lasting->saving();
        return out.dump(-1, ' ', false, Json::error_handler_t::replace);
    });
    if (!report.problem.empty()) return unobserved("the start could not be observed: " + report.problem);
    Json j = Json::parse(report.text, nullptr, false);
    if (j.is_discarded()) return unobserved("the start said something that is not JSON: " + report.text);
    Start s;
    if (j.contains("skip")) {
        s.skipped = true;
        s.problem = j["skip"];
        return s;
    }
    s.logged = j["logged"].get<std::vector<std::string>>();
    s.held = fromJson(j["held"]);
    s.saving = j["saving"];
    s.reason = j["reason"];
    s.probeCommitted = j["probeCommitted"];
    s.lastingLogged = j["lastingLogged"].get<std::vector<std::string>>();
    s.archived = j["archived"];
    s.lastingSaving = j["lastingSaving"];
    return s;
}

// The files beside the store whose names start with `prefix`, without their companions.
std::vector<fs::path> besides(const fs::path& store, const std::string& prefix) {
    std::vector<fs::path> found;
    for (auto& entry : fs::directory_iterator(store.parent_path())) {
        std::string name = entry.path().filename().string();
        bool companion = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.rfind(prefix, 0) == 0 && !companion) found.push_back(entry.path());
    }
    return found;
}

// The tables of the file whose names are LIKE `pattern`.
std::vector<std::string> tableNames(const fs::path& store, const std::string& pattern) {
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE ?1 ESCAPE '\\'",
                           -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return names;
}

class DamagedStoreTest : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestrelmark-damaged-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        // A start without root's rights must be able to reach its folder.
        fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(scratch / "case");
        store = scratch / "case" / "settings.db";
    }
    void TearDown() override {
        std::error_code ec;
        for (auto& entry : fs::recursive_directory_iterator(scratch, ec))
            fs::permissions(entry.path(), fs::perms::all, ec);
        fs::permissions(scratch / "case", fs::perms::all, ec);
        fs::remove_all(scratch, ec);
    }
    fs::path scratch, store;
};

TEST_P(DamagedStoreTest, OpensOrMovesAsideWithALineAndNeverLosesAReadableStore) {
    const Damage& d = GetParam();
    d.make(store, scratch);
    if (HasFatalFailure()) return;
    std::string fileBefore = fs::is_regular_file(store) ? bytesOf(store) : "";
    std::string logBefore = bytesOf(store.string() + "-wal");

    Start s = startOn(store, d.rights);
    if (s.skipped) GTEST_SKIP() << s.problem;
    ASSERT_EQ(s.problem, "");

    for (auto [logged, expected] :
         {std::pair{s.logged, d.logged}, std::pair{s.lastingLogged, d.lastingLogged}}) {
        if (*expected) {
            ASSERT_EQ(logged.size(), 1u) << "one line says what happened";
            EXPECT_NE(logged[0].find(expected), std::string::npos) << logged[0];
            EXPECT_NE(logged[0].find(store.string()), std::string::npos)
                << "the line names the file: " << logged[0];
        } else {
            EXPECT_EQ(logged, std::vector<std::string>{});
        }
    }
    EXPECT_EQ(s.held, d.holds);
    EXPECT_EQ(s.archived, d.archived) << "the archive is kept wherever it can be read";

    bool written = d.outcome != Outcome::ReadOnly && d.outcome != Outcome::InMemory;
    EXPECT_EQ(s.saving, written) << s.reason;
    EXPECT_EQ(s.lastingSaving, written) << "the lasting store saves where the settings do";
    EXPECT_TRUE(s.probeCommitted);
    if (!written) {
        EXPECT_NE(s.reason.find(store.string()), std::string::npos)
            << "the reason names the file: " << s.reason;
    }

    auto asides = besides(store, "settings.db.unreadable-");
    auto logAsides = besides(store, "settings.db-wal.unreadable-");
    ASSERT_EQ(asides.size(), d.outcome == Outcome::MovedAside ? 1u : 0u);
    ASSERT_EQ(logAsides.size(), d.outcome == Outcome::LogMovedAside ? 1u : 0u);
    switch (d.outcome) {
        case Outcome::MovedAside:
            EXPECT_EQ(bytesOf(asides[0]), fileBefore) << "the unreadable file is kept whole";
            break;
        case Outcome::LogMovedAside:
            EXPECT_EQ(bytesOf(logAsides[0]), logBefore) << "the log is kept whole";
            break;
        case Outcome::ReadOnly:
            EXPECT_EQ(bytesOf(store), fileBefore) << "a file that cannot be written is left as it was";
            break;
        case Outcome::InMemory:
            EXPECT_TRUE(fs::is_directory(store)) << "what stands at the path is left alone";
            break;
        case Outcome::TableMovedAside:
            EXPECT_EQ(tableNames(store, "%\\_damaged\\_%").size(), 1u)
                << "the damaged table is kept inside the file, under a name of its own";
            break;
        case Outcome::Opens: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStoreTest, ::testing::ValuesIn(damages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
