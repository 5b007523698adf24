// The scoreboard's live scores through the script driver, on the recording feed: what the
// scoreboard publishes for a whole match, again after a reconnect, above the table's seq, and
// what its mark says.

#include "app/live/LiveScores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LiveFeed.h"
#include "tests/support/World.h"

namespace {

using app::live::State;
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
        } else if (s.kind == Sent::Kind::Event) {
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
              json::parse(R"({"v":2,"seq":)" + std::to_string(last["seq"].get<int>()) + R"(,"match":")" +
                          last["match"].get<std::string>() +
                          R"(","time":1767225600000,"kind":"matchEnd","winner":1,"sets":[3,2]})"));
    // One match, one id, in every message of it.
    for (const json& s : p.states) EXPECT_EQ(s["match"], last["match"]);
    for (const json& e : p.events) EXPECT_EQ(e["match"], last["match"]);
    EXPECT_EQ(last["client"], "kestrelmark/" KESTRELMARK_VERSION);

    // The lasting store keeps the table's latest state, and the result of the match once final.
    const platform::LastingStore& kept = w.sim.memoryLasting;
    auto entries = kept.entries("live club/t1");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(json::parse(*kept.find("live club/t1", platform::live_entry::latestState)), last);
}

// The seq goes on from the table's latest state on its shelf, which a feed also writes when it
// sends it again above the broker's (tests/mqtt): in its match, or in a new one.
TEST(LiveScores, TheSeqGoesOnFromTheTablesLatestStateInItsMatchOrANewOne) {
    LiveWorld w;
    const std::string shelf = platform::liveTableShelf("club/t1");
    // Another match was the table's latest, sent again by the feed at 5000.
    app::live::State other;
    other.sides[0].name = "CHEN";
    other.sides[1].name = "DORA";
    w.sim.memoryLasting.put(shelf, platform::live_entry::latestState,
                            app::live::stateJson(other, {5000, "aaaaaaaaaaaaaaaa"}, 0));
    w.script(singles);
    Published p = w.sent();
    ASSERT_EQ(p.states.size(), 1u);
    EXPECT_EQ(p.states[0]["seq"], 5001);
    const std::string match = p.states[0]["match"];
    EXPECT_NE(match, "aaaaaaaaaaaaaaaa");

    // The feed sent the latest state again above the broker's, at 9000: the next change goes on from there.
    json again = p.states[0];
    again["seq"] = 9000;
    w.sim.memoryLasting.put(shelf, platform::live_entry::latestState, again.dump());
    w.script("tap team2Add\nwait 0.3\nframes 1\n");
    p = w.sent();
    EXPECT_EQ(p.states.back()["seq"], 9001);
    EXPECT_EQ(p.states.back()["match"], match);
    EXPECT_EQ(p.events.back()["seq"], 9001);
    EXPECT_EQ(p.events.back()["match"], match);

    // A new scene (the next set, a resume) goes on in the same match.
    w.script("load GamePlay\nframes 2\n");
    EXPECT_EQ(w.sent().states.back()["seq"], 9002);
    EXPECT_EQ(w.sent().states.back()["match"], match);

    // A feed that has read the table's retained state and sent nothing above it yet: above that too.
    platform::LiveStatus status = w.sim.live.status();
    status.tableSeq = 20'000;
    w.sim.live.setStatus(status);
    w.script("tap team1Add\nwait 0.3\nframes 1\n");
    EXPECT_EQ(w.sent().states.back()["seq"], 20'001);
    EXPECT_EQ(w.sent().states.back()["match"], match);
    status.tableSeq = platform::largestLiveSeq;
    w.sim.live.setStatus(status);
    w.script("tap team1Add\nwait 0.3\nframes 1\n");
    EXPECT_EQ(w.sent().states.back()["seq"], 1) << "past the largest seq: a new match";
    EXPECT_NE(w.sent().states.back()["match"], match);

    // A store of an earlier build kept the table's state under its seq: the count goes on above it.
    LiveWorld earlier;
    nlohmann::json v1 = json::parse(app::live::stateJson(other, {700, "x"}, 0));
    v1["v"] = 1;
    v1.erase("match");
    v1.erase("client");
    earlier.sim.memoryLasting.put(shelf, 700, v1.dump());
    earlier.script(singles);
    EXPECT_EQ(earlier.sent().states.at(0)["seq"], 701);
    EXPECT_EQ(earlier.sim.memoryLasting.entries(shelf).size(), 1u) << "the earlier entry is replaced";
}

TEST(LiveScores, AFinishedMatchIsPublishedAsAResultOnceItsFinalScreenIsUp) {
    LiveWorld w;
    w.script(fixture());
    ASSERT_TRUE(w.runtime->find("shareScreen")->visible());
    std::vector<Sent> results;
    for (const Sent& s : w.sim.live.sent())
        if (s.kind == Sent::Kind::Result) results.push_back(s);
    ASSERT_EQ(results.size(), 1u);
    const json last = w.sent().states.back();
    EXPECT_EQ(json::parse(results[0].json), last);
    EXPECT_EQ(results[0].match, last["match"]);
    // Kept on the table's shelf, and not published again while the final screen stays up.
    EXPECT_EQ(json::parse(*w.sim.memoryLasting.find(platform::liveTableShelf("club/t1"),
                                                    platform::live_entry::latestResult)),
              last);
    std::size_t sent = w.sim.live.sent().size();
    w.script("wait 3\n");
    EXPECT_EQ(w.sim.live.sent().size(), sent);
}

// A decided match whose result panel was never left with OK is final once the next match starts.
TEST(LiveScores, TheNextMatchMakesTheLastOneFinalAndStartsAMatchIdOfItsOwn) {
    LiveWorld w;
    const char* shortMatch = "tap team1Add\nwait 0.35\n";
    w.script(std::string(singles).replace(std::string(singles).find("Set 3"), 5, "Set 1"));
    for (int i = 0; i < 11; ++i) w.script(shortMatch);
    w.script("wait 1\n");
    Published p = w.sent();
    ASSERT_EQ(p.states.back()["over"], true);
    const std::string first = p.states.back()["match"];
    for (const Sent& s : w.sim.live.sent())
        EXPECT_NE(s.kind, Sent::Kind::Result) << "the panel can still undo";

    // Back to the menu, and the same players again from the setup: another match.
    w.script("load MainMenu\nframes 2\n");
    w.script(singles);
    std::vector<Sent> sent = w.sim.live.sent();
    auto result =
        std::find_if(sent.begin(), sent.end(), [](const Sent& s) { return s.kind == Sent::Kind::Result; });
    ASSERT_NE(result, sent.end());
    EXPECT_EQ(result->match, first);
    EXPECT_EQ(json::parse(result->json)["over"], true);
    ASSERT_NE(result + 1, sent.end());
    EXPECT_EQ((result + 1)->kind, Sent::Kind::State);
    const json next = json::parse((result + 1)->json);
    EXPECT_NE(next["match"], first);
    EXPECT_EQ(next["seq"], json::parse(result->json)["seq"].get<std::int64_t>() + 1);
    EXPECT_EQ(next["over"], false);
}

TEST(LiveScores, TheScoreboardTellsAnotherMatchFromTheTablesLatest) {
    State started;
    started.setCount = 5;
    started.sides[0] = {"ANN", "", 1, 4, false};
    started.sides[1] = {"BOB", "", 1, 2, true};
    started.set = 3;
    started.sets = {{{11, 7}, 500}, {{7, 11}, 400}};
    State opening;
    opening.setCount = 5;
    opening.sides[0].name = "ANN";
    opening.sides[1].name = "BOB";
    State won = started;
    won.sides[0].sets = 3;
    won.winner = 1;
    struct Case {
        const char* name;
        State latest;
        State opening;
        bool another;
    };
    auto with = [](State s, auto change) {
        change(s);
        return s;
    };
    for (const Case& c : std::vector<Case>{
             {"the next set of the match", started, with(started, [](State& s) { s.set = 4; }), false},
             {"the match resumed", started, started, false},
             {"a match at its start opened again", opening, opening, false},
             {"the same players from the start", started, opening, true},
             {"other players", started, with(started, [](State& s) { s.sides[1].name = "BOBBY"; }), true},
             {"another set count", started, with(started, [](State& s) { s.setCount = 7; }), true},
             {"doubles after singles", started, with(started, [](State& s) { s.doubles = true; }), true},
             {"a match under way after a decided one", won, started, true},
             {"the decided match itself", won, won, false},
         }) {
        EXPECT_EQ(app::live::LiveScores::startsAnotherMatch(c.latest, c.opening), c.another) << c.name;
    }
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
