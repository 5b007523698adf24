/*
 * Checks how a store gathers writes in a journal and hands them over on commit. The in-memory
 * store runs the shared semantics checks, while a recording store keeps each journal it receives,
 * or refuses it, so that the tests can compare contents and order.
 */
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
    // The number of coming commits to refuse; each refusal uses one up and records nothing.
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
    // Needs at least one recorded journal, as back() on an empty vector is undefined; the tests
    // assert a successful commit first.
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
    // Repeated writes collapse into the last one, at its own place in the order: "put resume"
    // comes after the archive entry added between its versions. The first put under id 1 also
    // moves that shelf's counter to 1, and two calls of next leave a single count of 2.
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
    // The counter write from the refused commit is still here, while the newer value has replaced
    // "1 : 0".
    EXPECT_EQ(store.last(), (std::vector<std::string>{"count resume 1", "put resume 1 2 : 0"}));
}

}  // namespace
