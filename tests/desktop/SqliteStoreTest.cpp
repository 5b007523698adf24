#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "backends/desktop/SqliteStore.h"
#include "engine/SettingsStore.h"
#include "tests/support/StoreSemantics.h"

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kestrelmark-store-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (fs::path(path) / name).string(); }
    std::string path;
};

std::unique_ptr<desktop::SqliteStore> openStore(const std::string& path,
                                                std::vector<std::string>* logged = nullptr) {
    auto opened = desktop::SqliteStore::open(path, [&](const std::string& line) {
        if (logged) logged->push_back(line);
    });
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
    return opened.ok() ? std::move(opened.value()) : nullptr;
}

// Runs SQL on a database file with a connection of its own, as another program would.
void runSql(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << statements;
    sqlite3_free(message);
    sqlite3_close(db);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SqliteStore, SemanticsAndReopen) {
    TempFolder dir;
    {
        auto store = openStore(dir.file("settings.db"));
        testing_support::checkSemantics(*store);
        store->setInt("Set", 5);
        store->setString("Team1Name", "ANN O'NEIL; DROP TABLE settings; --");
        store->setString("unicode", "ŽOFIA 李");
        ASSERT_TRUE(store->commit().ok());
        store->setInt("uncommitted", 1);  // never committed: a crash would lose it
    }
    auto again = openStore(dir.file("settings.db"));
    EXPECT_EQ(again->getInt("Set"), 5);
    EXPECT_EQ(again->getString("Team1Name"), "ANN O'NEIL; DROP TABLE settings; --");
    EXPECT_EQ(again->getString("unicode"), "ŽOFIA 李");
    EXPECT_FALSE(again->has("uncommitted"));
    EXPECT_FALSE(again->has("n")) << "the clear was committed with the rest";
}

TEST(SqliteStore, ClearThenWritesInOneFrameCommitTogether) {
    TempFolder dir;
    {
        auto store = openStore(dir.file("s.db"));
        store->setInt("old", 1);
        ASSERT_TRUE(store->commit().ok());
        store->clear();
        store->setInt("Set", 3);
        ASSERT_TRUE(store->commit().ok());
    }
    auto again = openStore(dir.file("s.db"));
    EXPECT_EQ(again->entries().size(), 1u);
    EXPECT_EQ(again->getInt("Set"), 3);
}

TEST(SqliteStore, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    TempFolder dir;
    std::string path = dir.file("settings.db");
    {
        std::ofstream junk(path, std::ios::binary);
        junk << std::string(4096, 'x');
    }
    std::vector<std::string> logged;
    auto store = openStore(path, &logged);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->entries().empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("moved aside"), std::string::npos) << logged[0];
    int asides = 0;
    for (auto& entry : fs::directory_iterator(dir.path))
        if (entry.path().filename().string().rfind("settings.db.unreadable-", 0) == 0) {
            ++asides;
            EXPECT_EQ(fs::file_size(entry.path()), 4096u) << "the broken file is kept whole";
        }
    EXPECT_EQ(asides, 1);
    store->setInt("Set", 3);
    EXPECT_TRUE(store->commit().ok());
}

// A store written by hand or by another program may hold rows that this store never writes.
// Each cell below is one row; the rows the store cannot hold are left in the file, out of the
// store, and said in one line.
TEST(SqliteStore, RowsItCannotHoldAreSkippedWithOneLine) {
    struct Row {
        const char* key;  // SQL literals
        const char* value;
        std::optional<engine::SettingsStore::Value> read;  // nothing: skipped
    };
    const Row rows[] = {
        {"'int'", "-9223372036854775808", std::int64_t{INT64_MIN}},
        {"'text'", "'ANN'", std::string("ANN")},
        {"'nul inside'", "CAST(x'410042' AS TEXT)", std::string("A\0B", 3)},
        {"'whole real'", "4.0", std::int64_t{4}},
        {"'negative zero'", "-0.0", std::int64_t{0}},
        {"'real'", "2.5", std::nullopt},
        {"'beyond 64 bits'", "1e19", std::nullopt},
        {"'blob'", "x'00ff'", std::nullopt},
        {"'null'", "NULL", std::nullopt},
        {"NULL", "'orphan'", std::nullopt},
        {"NULL", "3", std::nullopt},
        {"x'6b6579'", "1", std::nullopt},
    };
    TempFolder dir;
    std::string path = dir.file("settings.db");
    std::string sql = "CREATE TABLE settings (key TEXT PRIMARY KEY, value);";
    for (const Row& r : rows)
        sql += std::string("INSERT INTO settings VALUES(") + r.key + ", " + r.value + ");";
    runSql(path, sql);

    std::vector<std::string> logged;
    auto store = openStore(path, &logged);
    ASSERT_TRUE(store);
    std::map<std::string, engine::SettingsStore::Value> expected;
    for (const Row& r : rows)
        if (r.read) expected[std::string(r.key).substr(1, std::strlen(r.key) - 2)] = *r.read;
    EXPECT_EQ(store->entries(), expected);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0],
              "settings store " + path +
                  ": skipped 7 rows that the store cannot hold (1 with a BLOB value, 2 with a NULL key, "
                  "1 with a NULL value, 2 with a REAL value that is not a whole number, "
                  "1 with a key that is not text); read the other 5");
    EXPECT_TRUE(store->saving());

    // The app's own writes replace such a row and read back.
    store->setInt("real", 3);
    ASSERT_TRUE(store->commit().ok());
    store.reset();
    logged.clear();
    auto again = openStore(path, &logged);
    EXPECT_EQ(again->getInt("real"), 3);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("skipped 6 rows"), std::string::npos) << logged[0];
}

// SQLite's page cap stands in for a full disk.
TEST(SqliteStore, FullDiskHoldsTheWritesBackAndSaysSoUntilThereIsRoom) {
    TempFolder dir;
    std::string path = dir.file("settings.db");
    auto store = openStore(path);
    store->setString("Team1Name", "ANN");
    ASSERT_TRUE(store->commit(1).ok());
    ASSERT_TRUE(store->limitPages(1).ok());  // no room beyond the pages the file has

    const std::string longName(20'000, 'n');
    for (int frame = 2; frame < 50; ++frame) {
        store->setString("Team2Name", longName);
        store->setInt("sec11", frame);
        engine::Status committed = store->commit(frame);
        ASSERT_FALSE(committed.ok());
        EXPECT_NE(committed.error().message.find(path), std::string::npos) << committed.error().message;
    }
    EXPECT_FALSE(store->saving());
    EXPECT_NE(store->notSavingReason().find("full"), std::string::npos) << store->notSavingReason();
    EXPECT_EQ(store->getString("Team2Name"), longName) << "the app reads what it wrote, saved or not";

    ASSERT_TRUE(store->limitPages(1'000'000).ok());  // room again
    ASSERT_TRUE(store->commit(50).ok());
    EXPECT_TRUE(store->saving());
    store.reset();
    auto again = openStore(path);
    EXPECT_EQ(again->getString("Team1Name"), "ANN");
    EXPECT_EQ(again->getString("Team2Name"), longName);
    EXPECT_EQ(again->getInt("sec11"), 49);
}

TEST(SqliteStore, EachCopyMovedAsideKeepsANameOfItsOwn) {
    TempFolder dir;
    std::string path = dir.file("settings.db");
    // Copies from earlier starts under the names that this second and the next would give.
    auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::map<std::string, std::string> earlier;
    for (auto stamp : {now, now + 1}) {
        std::string name = path + ".unreadable-" + std::to_string(stamp);
        earlier[name] = "earlier copy " + std::to_string(stamp);
        std::ofstream(name, std::ios::binary) << earlier[name];
    }
    std::set<std::string> junk = {"first unreadable store" + std::string(2000, '!'),
                                  "second unreadable store" + std::string(2000, '?')};
    for (const std::string& bytes : junk) {
        std::ofstream(path, std::ios::binary) << bytes;
        ASSERT_TRUE(openStore(path));
    }
    std::set<std::string> asides;
    for (auto& entry : fs::directory_iterator(dir.path)) {
        std::string name = entry.path().string();
        if (name.rfind(path + ".unreadable-", 0) != 0) continue;
        if (earlier.count(name))
            EXPECT_EQ(fileText(name), earlier[name]) << "an earlier copy was overwritten";
        else
            asides.insert(fileText(name));
    }
    EXPECT_EQ(asides, junk) << "each unreadable store is kept whole under a name of its own";
}

// With KESTRELMARK_COMMIT_REPORT set, every commit that lands is one line: the frame and the
// digest of the whole store as committed. A commit that fails leaves no line.
TEST(SqliteStore, CommitReportHasALinePerLandedCommit) {
    TempFolder dir;
    std::string report = dir.file("commits.txt");
    ASSERT_EQ(setenv("KESTRELMARK_COMMIT_REPORT", report.c_str(), 1), 0);
    auto store = openStore(dir.file("settings.db"));
    unsetenv("KESTRELMARK_COMMIT_REPORT");
    std::string expected;
    store->setInt("Set", 3);
    ASSERT_TRUE(store->commit(1).ok());
    expected += "1 " + store->digest() + "\n";
    ASSERT_TRUE(store->commit(2).ok()) << "nothing written: nothing committed, no line";
    store->setString("Team1Name", "ANN");
    store->setInt("Set", 5);
    ASSERT_TRUE(store->commit(3).ok());
    expected += "3 " + store->digest() + "\n";
    EXPECT_EQ(fileText(report), expected);

    ASSERT_TRUE(store->limitPages(1).ok());
    store->setString("Team2Name", std::string(20'000, 'n'));
    ASSERT_FALSE(store->commit(4).ok());
    EXPECT_EQ(fileText(report), expected) << "a commit that failed is not reported";
}

TEST(SqliteStore, UnwritableFolderIsAnErrorNamingThePath) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere; the folder check needs an ordinary user";
    TempFolder dir;
    fs::create_directory(dir.file("locked"));
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    auto opened = desktop::SqliteStore::open(dir.file("locked/settings.db"), nullptr);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find(dir.file("locked/settings.db")), std::string::npos);
}

TEST(SqliteStore, FolderThatCannotBeMadeIsAnErrorNamingThePath) {
    TempFolder dir;
    { std::ofstream file(dir.file("plain-file")); }
    auto opened = desktop::SqliteStore::open(dir.file("plain-file/sub/settings.db"), nullptr);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find(dir.file("plain-file/sub/settings.db")), std::string::npos)
        << opened.error().message;
}

// A child process writes frame after frame (every key of a frame carries the frame's
// number) and reports each commit on a pipe; the parent kills it mid-stream with SIGKILL.
// The file must open with every frame the child reported, whole.
TEST(SqliteStore, KilledWriterLeavesEveryCommittedFrameIntact) {
    TempFolder dir;
    std::string path = dir.file("settings.db");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto opened = desktop::SqliteStore::open(path, nullptr);
        if (!opened.ok()) _exit(3);
        auto& store = *opened.value();
        for (std::int64_t frame = 1;; ++frame) {
            for (int k = 0; k < 10; ++k) store.setInt("key" + std::to_string(k), frame);
            store.setString("label", "frame " + std::to_string(frame));
            if (!store.commit().ok()) _exit(4);
            if (write(pipeFds[1], &frame, sizeof frame) != sizeof frame) _exit(5);
        }
    }
    close(pipeFds[1]);
    std::int64_t reported = 0, frame = 0;
    while (reported < 200 && read(pipeFds[0], &frame, sizeof frame) == sizeof frame) reported = frame;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;
    ASSERT_GE(reported, 200);

    auto store = openStore(path);
    ASSERT_TRUE(store);
    std::int64_t last = store->getInt("key0");
    EXPECT_GE(last, reported) << "a reported commit was lost";
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(store->getInt("key" + std::to_string(k)), last) << "frame torn at key" << k;
    EXPECT_EQ(store->getString("label"), "frame " + std::to_string(last));
}

}  // namespace
