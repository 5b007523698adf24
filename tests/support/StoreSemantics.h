#pragma once

#include <gtest/gtest.h>

#include "engine/SettingsStore.h"

namespace testing_support {

// The same behaviour whatever keeps the keys.
inline void checkSemantics(engine::SettingsStore& store) {
    EXPECT_EQ(store.getInt("never"), 0);
    EXPECT_EQ(store.getString("never"), "");
    store.setInt("n", 7);
    store.setInt("n", 9);
    EXPECT_EQ(store.getInt("n"), 9);
    store.setString("n", "text");  // writing replaces, type and all
    EXPECT_EQ(store.getInt("n"), 0);
    EXPECT_EQ(store.getString("n"), "text");
    store.setString("s", "");
    EXPECT_TRUE(store.has("s"));
    store.clear();
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.getString("n"), "");
}

}  // namespace testing_support
