#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

std::unique_ptr<desktop::SqliteStore> openStore(const std::string& path, std::vector<std::string>* logged = nullptr) {
    auto opened = desktop::SqliteStore::open(path, [&](const std::string& line) {
        if (logged) logged->push_back(line);
    });
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
    return opened.ok() ? std::move(opened.value()) : nullptr;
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
    for (int k = 0; k < 10; ++k) EXPECT_EQ(store->getInt("key" + std::to_string(k)), last) << "frame torn at key" << k;
    EXPECT_EQ(store->getString("label"), "frame " + std::to_string(last));
}

}  // namespace
