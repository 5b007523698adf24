#include "backends/shared/LiveOutbox.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/LiveFeed.h"

namespace {

using nlohmann::json;
using shared::LiveOutbox;
namespace entry = platform::live_entry;

const std::string table = "club/t1";

std::string tag(const LiveOutbox::Message& m) {
    switch (m.kind) {
        case LiveOutbox::Kind::State: return "S:" + m.json;
        case LiveOutbox::Kind::Event: return "E:" + m.json;
        case LiveOutbox::Kind::Result: return "R" + m.match + ":" + m.json;
    }
    return {};
}

// Everything the outbox hands out, in order, each answered by the broker at once.
std::vector<std::string> drain(LiveOutbox& box) {
    std::vector<std::string> out;
    while (const LiveOutbox::Message* m = box.next()) {
        out.push_back(tag(*m));
        const platform::LastingStore::Id id = m->id;
        box.handed(id);
        box.settle(id);
    }
    return out;
}

// A version 2 state message with this stamp, as the app writes it.
std::string state(std::int64_t seq, const std::string& match, int score = 0) {
    return json{{"v", 2}, {"seq", seq}, {"match", match}, {"time", 1000}, {"score", score}}.dump();
}

// A table whose latest state, seq 10 of match m1, is that match's result too; returns its shelf.
std::string finishedTable(platform::LastingStore& lasting) {
    const std::string shelf = platform::liveTableShelf(table);
    lasting.put(shelf, entry::latestState, state(10, "m1"));
    lasting.put(shelf, entry::latestResult, state(10, "m1"));
    return shelf;
}

json parsed(const std::string& tagged) { return json::parse(tagged.substr(tagged.find(':') + 1)); }

TEST(LiveOutbox, KeepsOnlyTheNewestStateAndSendsItBeforeTheEventsAndResults) {
    platform::MemoryLastingStore lasting;
    LiveOutbox box(lasting, table, 10);
    box.putState("s1");
    box.putEvent("e1");
    box.putResult("m1", "r1");
    box.putState("s2");
    box.putEvent("e2");
    box.putResult("m1", "r1'");
    EXPECT_EQ(box.size(), 4u);
    EXPECT_EQ(drain(box), (std::vector<std::string>{"S:s2", "E:e1", "E:e2", "Rm1:r1'"}));
    EXPECT_TRUE(box.empty());
    EXPECT_TRUE(lasting.entries(LiveOutbox::shelfOf(table)).empty());
    EXPECT_EQ(box.takeDropped(), 0u);
}

TEST(LiveOutbox, DropsTheOldestEventsBeyondItsBoundAndCountsThem) {
    platform::MemoryLastingStore lasting;
    LiveOutbox box(lasting, table, 3);
    for (int i = 1; i <= 5; ++i) box.putEvent("e" + std::to_string(i));
    EXPECT_EQ(box.takeDropped(), 2u);
    EXPECT_EQ(box.takeDropped(), 0u);
    EXPECT_EQ(drain(box), (std::vector<std::string>{"E:e3", "E:e4", "E:e5"}));

    LiveOutbox none(lasting, "club/t2", 0);
    none.putEvent("e");
    none.putState("s");
    EXPECT_EQ(none.takeDropped(), 1u);
    EXPECT_EQ(drain(none), (std::vector<std::string>{"S:s"}));
}

// The drops of a time away from the broker are said in one line once it is reached again.
TEST(LiveOutbox, SaysTheEventsDroppedWhileAwayOnceTheBrokerIsReached) {
    platform::MemoryLastingStore lasting;
    LiveOutbox box(lasting, table, 2);
    for (int i = 1; i <= 3; ++i) box.putEvent("e" + std::to_string(i));
    EXPECT_EQ(box.droppedLine(false), std::nullopt);
    box.putEvent("e4");
    EXPECT_EQ(box.droppedLine(true),
              "live: 2 events were dropped while the broker was out of reach (at most 2 wait)");
    EXPECT_EQ(box.droppedLine(true), std::nullopt) << "said once";
}

TEST(LiveOutbox, WhatTheBrokerHasNotAnsweredWaitsAgainAfterARestartInItsOrder) {
    platform::MemoryLastingStore lasting;
    {
        LiveOutbox box(lasting, table, 10);
        box.putState("s1");
        box.putEvent("e1");
        box.putEvent("e2");
        // s1 and e1 went to the network; only s1 was answered before the end.
        const LiveOutbox::Message* s = box.next();
        box.handed(s->id);
        const platform::LastingStore::Id sent = s->id;
        const LiveOutbox::Message* e = box.next();
        box.handed(e->id);
        EXPECT_EQ(box.next()->json, "e2");
        box.settle(sent);
        box.putResult("m9", "r9");
        EXPECT_EQ(box.size(), 3u);
    }
    // What a damaged store might hold beside them is not this feed's, and goes.
    lasting.add(LiveOutbox::shelfOf(table), "no kind line");
    LiveOutbox again(lasting, table, 10);
    EXPECT_EQ(again.size(), 3u);
    EXPECT_EQ(drain(again), (std::vector<std::string>{"E:e1", "E:e2", "Rm9:r9"}));
    EXPECT_TRUE(lasting.entries(LiveOutbox::shelfOf(table)).empty());
}

TEST(LiveOutbox, AHandedStateStaysUntilAnsweredWhileANewerWaits) {
    platform::MemoryLastingStore lasting;
    LiveOutbox box(lasting, table, 10);
    box.putState("s1");
    const platform::LastingStore::Id first = box.next()->id;
    box.handed(first);
    box.putState("s2");
    EXPECT_EQ(box.size(), 2u);
    EXPECT_EQ(box.kindOf(first), LiveOutbox::Kind::State);
    EXPECT_EQ(drain(box), (std::vector<std::string>{"S:s2"}));
    box.settle(first);
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(box.kindOf(first), std::nullopt);
}

// The latest state again on a connection: above the table's own seq and the broker's.
TEST(LiveOutbox, TheLatestStateGoesFirstAgainUnderTheNextSeqAboveTheBrokers) {
    struct Case {
        const char* name;
        std::int64_t latestSeq;
        std::int64_t tableSeq;
        std::int64_t seq;  // sent
        bool sameMatch;
    };
    for (const Case& c : std::vector<Case>{
             {"above its own", 41, 0, 42, true},
             {"above the broker's", 41, 90, 91, true},
             {"at the largest seq own", platform::largestLiveSeq, 0, 1, false},
             {"at the largest seq the broker's", 7, platform::largestLiveSeq, 1, false},
         }) {
        SCOPED_TRACE(c.name);
        platform::MemoryLastingStore lasting;
        const std::string shelf = platform::liveTableShelf(table);
        lasting.put(shelf, entry::latestState, state(c.latestSeq, "m1", 5));
        LiveOutbox box(lasting, table, 10);
        box.putEvent("e1");
        box.putState(state(c.latestSeq, "m1", 5));  // waiting, never handed
        EXPECT_TRUE(box.sendLatestAgain(c.tableSeq, false));
        std::vector<std::string> sent = drain(box);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1], "E:e1");
        json again = parsed(sent[0]);
        EXPECT_EQ(again["seq"], c.seq);
        EXPECT_EQ(again["match"] == "m1", c.sameMatch) << again;
        EXPECT_EQ(again["match"].get<std::string>().size(), c.sameMatch ? 2u : 16u);
        EXPECT_EQ(again["score"], 5);
        EXPECT_EQ(again["time"], 1000) << "the time of the change";
        // Written back, so that the next state goes on from it.
        EXPECT_EQ(json::parse(*lasting.find(shelf, entry::latestState)), again);
    }
}

TEST(LiveOutbox, TheEventsThatWaitedTakeTheStampOfTheStateTheyNowFollow) {
    platform::MemoryLastingStore lasting;
    const std::string shelf = platform::liveTableShelf(table);
    lasting.put(shelf, entry::latestState, state(3, "m2"));
    LiveOutbox box(lasting, table, 10);
    box.putEvent(state(1, "m1"));  // of the match before, which ended while the broker was away
    box.putEvent(state(2, "m2"));
    box.putState(state(3, "m2"));
    box.putEvent(state(3, "m2"));
    EXPECT_TRUE(box.sendLatestAgain(40, false));
    std::vector<std::string> sent = drain(box);
    ASSERT_EQ(sent.size(), 4u);
    std::vector<std::pair<std::int64_t, std::string>> stamps;
    for (const std::string& s : sent) stamps.emplace_back(parsed(s)["seq"], parsed(s)["match"]);
    EXPECT_EQ(stamps, (std::vector<std::pair<std::int64_t, std::string>>{
                          {41, "m2"}, {1, "m1"}, {41, "m2"}, {41, "m2"}}));

    // Kept so on the shelf too, should the program end before they go.
    box.putEvent(state(41, "m2"));
    LiveOutbox again(lasting, table, 10);
    EXPECT_EQ(parsed(drain(again).at(0))["seq"], 41);
}

TEST(LiveOutbox, TheLatestResultGoesAgainOnlyWhenAskedWhileItIsOfTheLatestMatch) {
    platform::MemoryLastingStore lasting;
    const std::string shelf = finishedTable(lasting);
    LiveOutbox box(lasting, table, 10);

    box.sendLatestAgain(0, false);
    EXPECT_EQ(drain(box).size(), 1u);
    box.sendLatestAgain(0, true);
    std::vector<std::string> sent = drain(box);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].substr(0, 4), "Rm1:");
    EXPECT_EQ(parsed(sent[1])["seq"], 10) << "a result is sent as it was";

    // A new match at the table: its result is no longer the latest's.
    lasting.put(shelf, entry::latestState, state(20, "m2"));
    box.sendLatestAgain(0, true);
    EXPECT_EQ(drain(box).size(), 1u);
}

TEST(LiveOutbox, WhatTheOrganiserClearedDoesNotComeBackUntilTheTableChanges) {
    platform::MemoryLastingStore lasting;
    const std::string shelf = finishedTable(lasting);
    LiveOutbox box(lasting, table, 10);
    box.clearedState();
    box.clearedResult("m1");
    box.sendLatestAgain(0, true);
    EXPECT_TRUE(drain(box).empty());

    // The scorer goes on at the table: its state is news again.
    lasting.put(shelf, entry::latestState, state(11, "m1", 1));
    box.sendLatestAgain(0, true);
    std::vector<std::string> sent = drain(box);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(parsed(sent[0])["seq"], 12);
}

TEST(LiveOutbox, NothingIsSentAgainOfAnEarlierBuildOrAnEmptyShelf) {
    platform::MemoryLastingStore lasting;
    LiveOutbox box(lasting, table, 10);
    EXPECT_FALSE(box.sendLatestAgain(5, true));
    EXPECT_TRUE(box.empty());
    lasting.put(platform::liveTableShelf(table), entry::latestState, R"({"v":1,"seq":7,"time":0})");
    box.sendLatestAgain(5, true);
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(shared::restamped(R"({"v":1,"seq":7})", 8, "m"), std::nullopt);
    EXPECT_EQ(shared::restamped("not json", 8, "m"), std::nullopt);
    EXPECT_EQ(shared::restamped(R"({"v":2,"seq":7,"match":"a","time":3,"x":[1.5]})", 8, "b"),
              R"({"v":2,"seq":8,"match":"b","time":3,"x":[1.5]})");
}

}  // namespace
