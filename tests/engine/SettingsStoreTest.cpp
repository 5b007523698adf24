#include <gtest/gtest.h>

#include "engine/SettingsStore.h"
#include "tests/support/StoreSemantics.h"

namespace {

TEST(SettingsStore, MemoryStoreSemantics) {
    engine::MemoryStore store;
    testing_support::checkSemantics(store);
}

TEST(SettingsStore, FailedCommitKeepsTheJournalForTheNextFrame) {
    struct Flaky final : engine::SettingsStore {
        int failures = 1;
        std::size_t persisted = 0;
        engine::Status persist(const std::vector<Write>& journal) override {
            if (failures-- > 0) return engine::Error{"disk full"};
            persisted = journal.size();
            return engine::success();
        }
    } store;
    store.setInt("a", 1);
    EXPECT_FALSE(store.commit().ok());
    store.setInt("b", 2);
    EXPECT_TRUE(store.commit().ok());
    EXPECT_EQ(store.persisted, 2u);
    EXPECT_FALSE(store.dirty());
}

}  // namespace
