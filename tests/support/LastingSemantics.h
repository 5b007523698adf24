#pragma once

#include <gtest/gtest.h>

#include "platform/LastingStore.h"

namespace testing_support {

using Entries = std::vector<platform::LastingStore::Entry>;

// The same behaviour whatever keeps the shelves; leaves "archive" holding ids 2 and 3 and
// "resume" holding id 1, each shelf's counter where it was last raised.
inline void checkLastingSemantics(platform::LastingStore& store) {
    EXPECT_EQ(store.find("archive", 1), std::nullopt);
    EXPECT_TRUE(store.entries("archive").empty());
    EXPECT_EQ(store.counter("archive"), 0);

    EXPECT_EQ(store.add("archive", "first"), 1);
    EXPECT_EQ(store.add("archive", "second"), 2);
    EXPECT_EQ(store.add("archive", "third"), 3);
    EXPECT_EQ(store.entries("archive"), (Entries{{3, "third"}, {2, "second"}, {1, "first"}}))
        << "newest first";
    store.erase("archive", 1);
    store.erase("archive", 3);
    EXPECT_EQ(store.add("archive", "fourth"), 4) << "an id is never given twice, also once erased";
    store.erase("archive", 4);
    store.add("archive", "");
    store.erase("archive", 5);
    store.put("archive", 3, "third again");
    EXPECT_EQ(store.entries("archive"), (Entries{{3, "third again"}, {2, "second"}}));
    EXPECT_EQ(store.counter("archive"), 5);
    EXPECT_EQ(store.count("archive"), 2);
    EXPECT_EQ(store.newest("archive", 1), (Entries{{3, "third again"}})) << "a page of the newest";
    EXPECT_EQ(store.newest("archive", 5, 3), (Entries{{2, "second"}})) << "the page below an id";
    EXPECT_TRUE(store.newest("archive", 5, 2).empty());
    Entries walked;
    store.walk("archive", [&](const platform::LastingStore::Entry& e) {
        walked.push_back(e);
        return false;
    });
    EXPECT_EQ(walked, (Entries{{3, "third again"}})) << "a walk stops when told";

    store.put("resume", 1, "a match");
    store.put("resume", 1, "the same match, later");
    EXPECT_EQ(store.find("resume", 1), "the same match, later");
    EXPECT_EQ(store.counter("resume"), 1) << "a put raises the counter to its id";
    EXPECT_TRUE(store.entries("resume/other").empty()) << "a shelf holds only its own entries";

    EXPECT_EQ(store.next("live/club/table-3"), 1);
    EXPECT_EQ(store.next("live/club/table-3"), 2);
    EXPECT_TRUE(store.entries("live/club/table-3").empty()) << "a counter alone holds no entry";
}

}  // namespace testing_support
