#include <gtest/gtest.h>

#include <limits>

#include "platform/LastingStore.h"
#include "tests/support/CaseNames.h"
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

// ---- What a store holds, range-checked as it is loaded ----

// A store that loads what it is given, as a backend loads its file.
struct Loaded final : platform::LastingStore {
    std::vector<std::string> load(Contents contents) { return preload(std::move(contents)); }
    engine::Status persist(const std::vector<Write>&) override { return engine::success(); }
};

constexpr platform::LastingStore::Id largest = platform::LastingStore::largestId;
constexpr platform::LastingStore::Id most = std::numeric_limits<platform::LastingStore::Id>::max();
constexpr platform::LastingStore::Id least = std::numeric_limits<platform::LastingStore::Id>::min();

struct LoadCase {
    const char* name;
    std::vector<platform::LastingStore::Id> ids;      // the archive's entries
    platform::LastingStore::Id counter;               // the archive's counter as stored
    std::vector<platform::LastingStore::Id> kept;     // the entries the store holds then
    std::optional<platform::LastingStore::Id> added;  // the id the next add gives
    std::string said;                                 // the line for the backend's log ("" for none)
};

class LastingStoreLoads : public ::testing::TestWithParam<LoadCase> {};

// No id or counter read from a store overflows or stops the app: out of its range, an entry is
// left out and a counter starts again from the highest id the shelf holds; a shelf that has
// given the largest id gives none, and writes nothing.
TEST_P(LastingStoreLoads, IdsAndCountersWithinTheirRange) {
    const LoadCase& c = GetParam();
    Loaded store;
    platform::LastingStore::Contents contents;
    for (auto id : c.ids) contents.entries[{"archive", id}] = "match " + std::to_string(id);
    contents.counters["archive"] = c.counter;
    contents.counters["resume"] = 1;
    contents.entries[{"resume", 1}] = "the match to resume";
    std::vector<std::string> said = store.load(contents);
    EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
    std::vector<platform::LastingStore::Id> kept;
    for (const auto& e : store.entries("archive")) kept.push_back(e.id);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(store.find("resume", 1), "the match to resume") << "another shelf is left as it is";
    EXPECT_EQ(store.add("archive", "the next match"), c.added);
    EXPECT_EQ(store.entries("archive").size(), kept.size() + (c.added ? 1 : 0));
    if (c.added) {
        EXPECT_EQ(store.find("archive", *c.added), "the next match");
    } else {
        EXPECT_FALSE(store.dirty()) << "nothing written";
    }
}

const std::string counterSaid = "lasting shelf \"archive\": its counter ";

INSTANTIATE_TEST_SUITE_P(
    Stores, LastingStoreLoads,
    ::testing::Values(
        LoadCase{"as the app leaves it", {1, 2}, 5, {2, 1}, 6, ""},
        LoadCase{"a counter below an id it holds", {1, 7}, 3, {7, 1}, 8, ""},
        LoadCase{
            "a counter at the end of 64 bits",
            {1, 2},
            most,
            {2, 1},
            3,
            counterSaid + "9223372036854775807 is not from 0 to 9007199254740991, so it starts again from 2"},
        LoadCase{"a counter below nought",
                 {3},
                 least,
                 {3},
                 4,
                 counterSaid +
                     "-9223372036854775808 is not from 0 to 9007199254740991, so it starts again from 3"},
        LoadCase{
            "a counter just above the largest",
            {},
            largest + 1,
            {},
            1,
            counterSaid + "9007199254740992 is not from 0 to 9007199254740991, so it starts again from 0"},
        LoadCase{"ids out of range",
                 {least, -1, 0, 4, largest + 1, most},
                 4,
                 {4},
                 5,
                 "lasting shelf \"archive\": left out 5 entries whose id is not from 1 to 9007199254740991"},
        LoadCase{
            "an id out of range and a counter beyond",
            {2, most},
            most,
            {2},
            3,
            "lasting shelf \"archive\": left out 1 entry whose id is not from 1 to 9007199254740991; its "
            "counter 9223372036854775807 is not from 0 to 9007199254740991, so it starts again from 2"},
        LoadCase{"the largest id given", {largest}, largest, {largest}, std::nullopt, ""},
        LoadCase{"one id left", {1}, largest - 1, {1}, largest, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) {
        return testing_support::caseName(info.param.name);
    });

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
