// The scoreboard's live scores through the script driver, on the recording feed: what the
// scoreboard publishes for a whole match, again after a reconnect, above the table's seq, and
// what its mark says.

#include "app/live/LiveScores.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/World.h"

namespace {

using nlohmann::json;
using Sent = sim::SimLiveFeed::Sent;
using testing_support::World;

std::string fixture() {
    std::ifstream in(KESTRELMARK_SOURCE_DIR "/tests/fixtures/scripts/best-of-five-doubles.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A singles best of three, Ann serving first, on the scoreboard.
const char* const singles = R"(store clear
store int Set 3
store int noOfPoints 11
store int CurrentSet 1
store int match 1
store str Team1Name Ann
store str Team2Name Bob
store int toss 1
store int choiceSelected 1
store int Originalserve 1
store int serve 1
load GamePlay
frames 2
)";

struct Published {
    std::vector<json> states;
    std::vector<json> events;
    // Each event with the seq of the state published just before it.
    std::vector<std::int64_t> eventStateSeq;
};

Published published(const sim::SimLiveFeed& feed) {
    Published p;
    for (const Sent& s : feed.sent()) {
        json j = json::parse(s.json);
        if (s.kind == Sent::Kind::State) {
            p.states.push_back(j);
        } else {
            p.events.push_back(j);
            p.eventStateSeq.push_back(p.states.empty() ? 0 : p.states.back()["seq"].get<std::int64_t>());
        }
    }
    return p;
}

// A state without what changes on every message or with the clocks.
json content(json state) {
    for (const char* field : {"seq", "time", "setSeconds"}) state.erase(field);
    if (state["timeOut"].is_object()) state["timeOut"].erase("secondsLeft");
    return state;
}

struct LiveWorld : World {
    LiveWorld() { sim.live.turnOn("club/t1"); }
    Published sent() const { return published(sim.live); }
};

TEST(LiveScores, WithoutABrokerNothingIsPublishedOrShown) {
    World w;
    w.script(fixture());
    EXPECT_TRUE(w.sim.live.sent().empty());
    EXPECT_EQ(w.sim.live.mark(), "");
    // The runtime still asks the feed every frame.
    EXPECT_EQ(w.sim.live.polls(), w.runtime->frameCount());
}

TEST(LiveScores, AWholeMatchIsPublishedStateForStateWithItsEvents) {
    LiveWorld w;
    w.script(fixture());
    Published p = w.sent();
    ASSERT_GT(p.states.size(), 100u);

    std::map<std::string, int> kinds;
    for (std::size_t i = 0; i < p.states.size(); ++i) {
        EXPECT_EQ(p.states[i]["seq"], i + 1);
        EXPECT_EQ(p.states[i]["time"], 1'767'225'600'000);
        // Over only once the tally says so, never beside a tally that does not.
        if (p.states[i]["over"] == true) {
            EXPECT_EQ(p.states[i]["sides"][0]["sets"], 3) << p.states[i];
        }
        if (i > 0) {
            EXPECT_NE(content(p.states[i]), content(p.states[i - 1])) << "state " << i + 1 << " is no change";
        }
    }
    for (std::size_t i = 0; i < p.events.size(); ++i) {
        const json& e = p.events[i];
        EXPECT_EQ(e["seq"], p.eventStateSeq[i]) << e;
        ++kinds[e["kind"].get<std::string>() +
                (e.contains("phase") ? " " + e["phase"].get<std::string>() : "")];
        // A point or a take-back says the score the state of its seq shows.
        if (e["kind"] == "point" || e["kind"] == "takeBack") {
            const json& state = p.states[e["seq"].get<std::size_t>() - 1];
            EXPECT_EQ(e["score"], json::array({state["sides"][0]["score"], state["sides"][1]["score"]})) << e;
            EXPECT_EQ(e["set"], state["set"]);
        }
    }
    EXPECT_EQ(kinds["setEnd"], 5);
    EXPECT_EQ(kinds["matchEnd"], 1);
    EXPECT_EQ(kinds["timeOut start"], 1);
    EXPECT_EQ(kinds["timeOut end"], 1);
    EXPECT_GE(kinds["takeBack"], 1);
    // Every rally of the five sets, less those taken back.
    EXPECT_EQ(kinds["point"] - kinds["takeBack"], 11 + 9 + 11 + 13 + 21 + 20 + 7 + 11 + 11 + 5);

    const json& last = p.states.back();
    EXPECT_EQ(last["over"], true);
    EXPECT_EQ(last["winner"], 1);
    EXPECT_TRUE(last["serve"].is_null());
    EXPECT_EQ(last["set"], 5);
    EXPECT_EQ(last["sides"][0],
              json::parse(R"({"name":"Ann","partner":"Cat","sets":3,"score":11,"timeOutUsed":true})"));
    std::vector<json> scores;
    for (const json& s : last["sets"]) scores.push_back(s["score"]);
    EXPECT_EQ(json(scores), json::parse("[[11,9],[11,13],[21,20],[7,11],[11,5]]"));
    EXPECT_EQ(p.events.back(),
              json::parse(R"({"v":1,"seq":)" + std::to_string(last["seq"].get<int>()) +
                          R"(,"time":1767225600000,"kind":"matchEnd","winner":1,"sets":[3,2]})"));

    // The lasting store keeps the table's last state under its seq, the shelf's counter.
    const platform::LastingStore& kept = w.sim.memoryLasting;
    EXPECT_EQ(kept.counter("live club/t1"), last["seq"]);
    auto entries = kept.entries("live club/t1");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(json::parse(entries[0].value), last);
}

// A match point undone on the result panel: the state goes back (no finished set, no winner,
// the score before the point) under a rising seq, with the take-back of the deciding point.
TEST(LiveScores, AnUndoneMatchPointGoesBackUnderARisingSeq) {
    LiveWorld w;
    w.script(std::string(singles) + "store int Set 1\nload GamePlay\nframes 2\n");
    for (int i = 0; i < 11; ++i) w.script("tap team1Add\nwait 0.3\n");
    w.script("wait 0.3\nframes 1\n");
    Published won = w.sent();
    ASSERT_EQ(won.states.back()["over"], true);
    ASSERT_EQ(won.events.back()["kind"], "matchEnd");

    w.script("tap resultUndoBtn\nwait 0.3\nframes 1\n");
    Published p = w.sent();
    ASSERT_EQ(p.states.size(), won.states.size() + 1) << "one state for the change";
    const json& back = p.states.back();
    EXPECT_GT(back["seq"].get<std::int64_t>(), won.states.back()["seq"].get<std::int64_t>());
    EXPECT_EQ(back["over"], false);
    EXPECT_TRUE(back["winner"].is_null());
    EXPECT_EQ(back["sets"], json::array());
    EXPECT_EQ(back["sides"][0]["sets"], 0);
    EXPECT_EQ(back["sides"][0]["score"], 10);
    EXPECT_EQ(back["serve"]["side"], 2) << "the service of 10 : 0";
    ASSERT_EQ(p.events.size(), won.events.size() + 1);
    EXPECT_EQ(p.events.back(),
              json::parse(R"({"v":1,"seq":)" + std::to_string(back["seq"].get<int>()) +
                          R"(,"time":1767225600000,"kind":"takeBack","side":1,"set":1,"score":[10,0]})"));
}

TEST(LiveScores, AReconnectPublishesTheLatestStateAgainUnderANewSeq) {
    LiveWorld w;
    w.script(singles);
    w.script("tap team1Add\nwait 0.3\nframes 1\n");
    w.sim.live.setWallClockMs(1'767'225'700'000);
    w.script("wait 2\n");
    std::size_t before = w.sim.live.sent().size();
    Published p = w.sent();
    const json latest = p.states.back();

    platform::LiveStatus status = w.sim.live.status();
    ++status.connections;
    w.sim.live.setStatus(status);
    w.script("frames 3\n");
    p = w.sent();
    ASSERT_EQ(w.sim.live.sent().size(), before + 1);
    const json& again = p.states.back();
    EXPECT_EQ(again["seq"], latest["seq"].get<int>() + 1);
    // The time and the set's clock of the change itself, not of the reconnect.
    EXPECT_EQ(again["time"], latest["time"]);
    EXPECT_EQ(again["setSeconds"], latest["setSeconds"]);
    EXPECT_EQ(content(again), content(latest));
}

TEST(LiveScores, TheSeqGoesOnAboveTheTablesRetainedState) {
    LiveWorld w;
    platform::LiveStatus status = w.sim.live.status();
    status.tableSeq = 5000;
    w.sim.live.setStatus(status);
    w.script(singles);
    EXPECT_EQ(w.sent().states.front()["seq"], 5001);

    // Found later, once the connection is made: the same state again above it.
    status.tableSeq = 9000;
    w.sim.live.setStatus(status);
    w.script("frames 1\ntap team2Add\nwait 0.3\nframes 1\n");
    Published p = w.sent();
    ASSERT_GE(p.states.size(), 3u);
    EXPECT_EQ(p.states[p.states.size() - 2]["seq"], 9001);
    EXPECT_EQ(p.states.back()["seq"], 9002);
    EXPECT_EQ(p.states.back()["sides"][1]["score"], 1);

    // A new scene (the next set) goes on from the last seq published.
    w.script("load GamePlay\nframes 2\n");
    EXPECT_EQ(w.sent().states.back()["seq"], 9003);
}

// A retained state from elsewhere at the largest seq: no later one can follow it. The match is
// scored on, unpublished, with one line said.
TEST(LiveScores, ASeqAtTheLargestIsNotFollowed) {
    LiveWorld w;
    platform::LiveStatus status = w.sim.live.status();
    status.tableSeq = platform::LastingStore::largestId;
    w.sim.live.setStatus(status);
    w.script(singles);
    w.script("tap team1Add\nwait 0.3\nframes 2\n");
    EXPECT_TRUE(w.sent().states.empty());
    EXPECT_EQ(w.i("TeamAScore"), 1);
    int said = 0;
    for (auto& e : w.log.events("log"))
        said +=
            e["line"].get<std::string>().find("the largest; the match is not published") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST(LiveScores, TheMarkSaysHowTheLinkStandsOnTheScoreboardOnly) {
    LiveWorld w;
    w.script(singles);
    EXPECT_EQ(w.sim.live.mark(), "live: connected");

    struct Case {
        platform::LiveLink link;
        const char* refusal;
        const char* mark;
    };
    for (const Case& c : std::vector<Case>{
             {platform::LiveLink::Connecting, "", "live: connecting"},
             {platform::LiveLink::Reconnecting, "", "live: reconnecting"},
             {platform::LiveLink::Reconnecting, "live: the broker refused the login",
              "live: the broker refused the login"},
             {platform::LiveLink::Connected, "", "live: connected"},
         }) {
        platform::LiveStatus status = w.sim.live.status();
        status.link = c.link;
        status.refusal = c.refusal;
        w.sim.live.setStatus(status);
        w.script("frames 1\n");
        EXPECT_EQ(w.sim.live.mark(), c.mark);
    }

    // Not on the final result screen, which is shared as a picture, nor once the scoreboard goes.
    w.runtime->find("shareScreen")->show();
    w.script("frames 1\n");
    EXPECT_EQ(w.sim.live.mark(), "");
    w.runtime->find("shareScreen")->hide();
    w.script("frames 1\n");
    EXPECT_EQ(w.sim.live.mark(), "live: connected");
    w.script("load MainMenu\nframes 1\n");
    EXPECT_EQ(w.sim.live.mark(), "");
}

}  // namespace
