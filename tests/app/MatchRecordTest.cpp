#include <gtest/gtest.h>

#include <set>

#include "app/MatchRecord.h"

namespace {

TEST(MatchRecord, ResetLeavesExactlyTheThreeKeys) {
    engine::MemoryStore store;
    store.setString("Team1Name", "ANN");
    store.setInt("ownTeamA", 2);
    store.setString("unrelated", "from an earlier run");
    app::record::reset(store);
    ASSERT_EQ(store.entries().size(), 3u);
    EXPECT_EQ(store.getInt("Set"), 3);
    EXPECT_EQ(store.getInt("noOfPoints"), 11);
    EXPECT_EQ(store.getInt("CurrentSet"), 1);
}

TEST(MatchRecord, ResetWritesInItsOrderAfterTheClear) {
    // The order is visible in what a store is asked to persist.
    struct Recorder final : engine::SettingsStore {
        std::vector<std::string> ops;
        engine::Status persist(const std::vector<Write>& journal) override {
            for (auto& w : journal) ops.push_back(w.op == Write::Op::ClearAll ? "clear" : w.key);
            return engine::success();
        }
    } store;
    store.setInt("toss", 1);
    app::record::reset(store);
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.ops, (std::vector<std::string>{"clear", "Set", "noOfPoints", "CurrentSet"}));
}

TEST(MatchRecord, SetRecordsExistForTheSixteenCombinationsOnly) {
    std::set<std::string> names;
    for (int n = 0; n <= 9; ++n)
        for (int k = 0; k <= 9; ++k)
            if (app::record::hasSetRecord(n, k)) names.insert(app::record::setScoreKey(n, k));
    EXPECT_EQ(names, (std::set<std::string>{"Set11", "Set31", "Set32", "Set33", "Set51", "Set52", "Set53",
                                            "Set54", "Set55", "Set71", "Set72", "Set73", "Set74", "Set75",
                                            "Set76", "Set77"}));
    EXPECT_EQ(app::record::setScoreKey(3, 2), "Set32");
    EXPECT_EQ(app::record::hourKey(7, 2), "hour72");
    EXPECT_EQ(app::record::minKey(5, 5), "min55");
    EXPECT_EQ(app::record::secKey(1, 1), "sec11");
    EXPECT_EQ(app::record::setScoreKey(4, 2), "") << "there are no keys for even set counts";
    EXPECT_EQ(app::record::hourKey(3, 4), "") << "nor for sets beyond the count";
}

TEST(MatchRecord, HistoryKeysAndTheHundredKeys) {
    EXPECT_EQ(app::record::historyKey(1, app::record::Side::One), "finalSet1ADisplayScore");
    EXPECT_EQ(app::record::historyKey(7, app::record::Side::Two), "finalSet7BDisplayScore");
    auto all = app::record::allKeys();
    EXPECT_EQ(all.size(), 100u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 100u);
    EXPECT_EQ(app::record::fixedKeys().size(), 22u);
}

}  // namespace
