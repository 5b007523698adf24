#include <gtest/gtest.h>

#include "platform/LastingStore.h"
#include "tests/support/LastingSemantics.h"

namespace {

TEST(LastingStore, MemoryStoreSemantics) {
    platform::MemoryLastingStore store;
    testing_support::checkLastingSemantics(store);
}

// Sees each journal the store hands over, and fails the commits it is told to.
struct Recorder final : platform::LastingStore {
    int failures = 0;
    std::vector<std::vector<Write>> persisted;
    engine::Status persist(const std::vector<Write>& journal) override {
        if (failures > 0) {
            --failures;
            return engine::Error{"disk full"};
        }
        persisted.push_back(journal);
        return engine::success();
    }
    static std::string describe(const Write& w) {
        const char* op = w.op == Write::Op::Put ? "put " : w.op == Write::Op::Erase ? "erase " : "count ";
        return op + w.shelf + " " + std::to_string(w.id) + (w.op == Write::Op::Put ? " " + w.value : "");
    }
    std::vector<std::string> last() const {
        std::vector<std::string> out;
        for (const Write& w : persisted.back()) out.push_back(describe(w));
        return out;
    }
};

TEST(LastingStore, AFrameCommitsTheLastWriteOfEachEntryAndCounter) {
    Recorder store;
    EXPECT_TRUE(store.commit().ok());
    EXPECT_TRUE(store.persisted.empty()) << "a frame without writes commits nothing";

    store.put("resume", 1, "0 : 0");
    store.add("archive", "a match");
    store.put("resume", 1, "1 : 0");
    store.put("resume", 1, "2 : 0");
    store.next("live");
    store.next("live");
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.last(),
              (std::vector<std::string>{"count resume 1", "count archive 1", "put archive 1 a match",
                                        "put resume 1 2 : 0", "count live 2"}));

    store.erase("archive", 1);
    store.erase("archive", 7);  // never there: nothing to write
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.last(), (std::vector<std::string>{"erase archive 1"}));
    EXPECT_FALSE(store.dirty());
}

TEST(LastingStore, AFailedCommitKeepsTheJournalForTheNextFrame) {
    Recorder store;
    store.failures = 1;
    store.put("resume", 1, "1 : 0");
    EXPECT_FALSE(store.commit().ok());
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.find("resume", 1), "1 : 0") << "reads come from memory, committed or not";
    store.put("resume", 1, "2 : 0");
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.last(), (std::vector<std::string>{"count resume 1", "put resume 1 2 : 0"}));
}

// An added entry stands under memory's id until a backend that shares its file settles it:
// the journal marks its put as new, and an erase before any commit wrote it writes nothing
// (in a shared file that id may hold another writer's entry).
TEST(LastingStore, AnAddedEntryIsNewUntilCommittedAndItsEraseBeforeThenWritesNothing) {
    Recorder store;
    store.put("archive", 5, "an old match");
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.add("archive", "kept"), 6);
    EXPECT_EQ(store.add("archive", "taken back"), 7);
    store.put("archive", 6, "kept, renamed");
    store.erase("archive", 7);
    store.erase("archive", 5);
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.last(), (std::vector<std::string>{"count archive 7", "put archive 6 kept, renamed",
                                                      "erase archive 5"}));
    std::vector<bool> fresh;
    for (const auto& w : store.persisted.back()) fresh.push_back(w.newId);
    EXPECT_EQ(fresh, (std::vector<bool>{false, true, false})) << "a put over an added entry stays new";
    EXPECT_FALSE(store.find("archive", 7));
}

// What a backend's commit settled moves in memory: each entry to its id, the counter above.
TEST(LastingStore, SettledEntriesMoveToTheIdsTheirCommitGave) {
    struct Settling final : platform::LastingStore {
        engine::Status persist(const std::vector<Write>& journal) override {
            // Another writer took ids 1 and 2: each new entry goes two higher, the highest first
            // so that none lands on another still to move.
            std::vector<Settled> moves;
            for (const Write& w : journal)
                if (w.newId) moves.push_back({w.shelf, w.id, w.id + 2});
            settle(moves);
            return engine::success();
        }
    } store;
    store.add("archive", "first");
    store.add("archive", "second");
    store.add("archive", "third");
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.entries("archive"),
              (testing_support::Entries{{5, "third"}, {4, "second"}, {3, "first"}}));
    EXPECT_EQ(store.counter("archive"), 5);
    EXPECT_EQ(store.add("archive", "fourth"), 6);
}

TEST(LastingStore, SaysWhyItsWritesDoNotLast) {
    platform::MemoryLastingStore asked;
    EXPECT_TRUE(asked.saving()) << "a store in memory by choice keeps what it was asked to keep";
    platform::MemoryLastingStore fallback("lasting store /x/settings.db cannot be opened");
    fallback.add("archive", "a match");
    EXPECT_TRUE(fallback.commit().ok());
    EXPECT_EQ(fallback.notSavingReason(), "lasting store /x/settings.db cannot be opened");

    Recorder flaky;
    flaky.failures = 2;
    flaky.put("resume", 1, "1 : 0");
    EXPECT_FALSE(flaky.commit().ok());
    EXPECT_EQ(flaky.notSavingReason(), "disk full");
    EXPECT_FALSE(flaky.commit().ok());
    EXPECT_FALSE(flaky.saving());
    EXPECT_TRUE(flaky.commit().ok());
    EXPECT_TRUE(flaky.saving()) << "writing works again";
}

}  // namespace
