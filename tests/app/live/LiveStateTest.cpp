#include "app/live/LiveState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LiveFeed.h"
#include "tests/support/CaseNames.h"

namespace {

using app::live::Event;
using app::live::Stamp;
using app::live::State;

const std::string documentedMatch = "5f0c2a9e41b7d3c8";

// A singles best of five in its third set, side 1 ahead 7 : 5 and serving.
State midMatch() {
    State s;
    s.setCount = 5;
    s.set = 3;
    s.sides[0] = {"ANN", "", 1, 7, true};
    s.sides[1] = {"BOB", "", 1, 5, false};
    s.serve = app::live::ServeState{1, "ANN", "BOB"};
    s.sets = {{{11, 7}, 512}, {{9, 11}, 601}};
    s.setSeconds = 245;
    return s;
}

// The JSON examples of docs/live.md, in the order they appear.
std::vector<nlohmann::json> documentedExamples() {
    std::ifstream in(KESTRELMARK_SOURCE_DIR "/docs/live.md");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<nlohmann::json> out;
    std::string doc = text.str();
    std::regex block("```json\n([\\s\\S]*?)```");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), block); it != std::sregex_iterator(); ++it)
        out.push_back(nlohmann::json::parse((*it)[1].str()));
    return out;
}

TEST(LiveState, WritesTheDocumentedStateAndEvents) {
    std::vector<nlohmann::json> examples = documentedExamples();
    ASSERT_EQ(examples.size(), 4u);

    State s;
    s.doubles = true;
    s.setCount = 3;
    s.set = 2;
    s.sides[0] = {"ANN", "CLARA", 1, 7, true};
    s.sides[1] = {"BOB", "DAN", 0, 5, false};
    s.serve = app::live::ServeState{2, "DAN", "CLARA"};
    s.sets = {{{11, 8}, 614}};
    s.setSeconds = 402;
    nlohmann::json written =
        nlohmann::json::parse(app::live::stateJson(s, {1042, documentedMatch}, 1767261600000));
    // The example's client is the version this page was written at; the message carries the build's.
    EXPECT_EQ(written["client"], "kestrelmark/" KESTRELMARK_VERSION);
    written["client"] = examples[0]["client"];
    EXPECT_EQ(written, examples[0]);

    Event point{Event::Kind::Point, 1, 2, {8, 5}};
    EXPECT_EQ(nlohmann::json::parse(app::live::eventJson(point, {1043, documentedMatch}, 1767261617000)),
              examples[1]);
    Event setEnd{Event::Kind::SetEnd, 1, 2, {11, 6}, {2, 0}, 705};
    EXPECT_EQ(nlohmann::json::parse(app::live::eventJson(setEnd, {1060, documentedMatch}, 1767261903000)),
              examples[2]);
    Event undo{Event::Kind::Undo, 0, 2, {10, 6}, {1, 0}};
    EXPECT_EQ(nlohmann::json::parse(app::live::eventJson(undo, {1061, documentedMatch}, 1767261905000)),
              examples[3]);
}

TEST(LiveState, AStateMessageReadsBackAsItWasWritten) {
    for (State s : {midMatch(), app::live::bounded([] {
                        State d = midMatch();
                        d.doubles = true;
                        d.sides[0].partner = "CLARA";
                        d.timeOut = app::live::TimeOutState{2, 42.5};
                        d.serve.reset();
                        return d;
                    }()),
                    [] {
                        State e = midMatch();
                        e.expedite = app::live::ExpediteState{2, 12};
                        e.cards = {{2, "yellowRed1", 1, {3, 5}, 252}, {2, "referee", 2, {1, 0}, 30}};
                        return e;
                    }()}) {
        std::optional<app::live::Published> back =
            app::live::stateFromJson(app::live::stateJson(s, {77, "abc_-9"}, 123));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->state.sameAs(s));
        EXPECT_EQ(back->state.expedite, s.expedite);
        EXPECT_EQ(back->state.cards, s.cards);
        EXPECT_EQ(back->state.setSeconds, s.setSeconds);
        EXPECT_EQ(back->stamp, (Stamp{77, "abc_-9"}));
        EXPECT_EQ(back->timeMs, 123);
    }
    // An earlier build's message has no match; a damaged one is none, or loses its id.
    nlohmann::json v1 = nlohmann::json::parse(app::live::stateJson(midMatch(), {5, "x"}, 0));
    v1["v"] = 1;
    v1.erase("match");
    v1.erase("client");
    v1["expedite"] = {{"set", 1}, {"returns", 3}};
    ASSERT_TRUE(app::live::stateFromJson(v1.dump()));
    EXPECT_FALSE(app::live::stateFromJson(v1.dump())->state.expedite) << "a version 2 field";
    EXPECT_EQ(app::live::stateFromJson(v1.dump())->stamp, (Stamp{5, ""}));
    nlohmann::json badId = nlohmann::json::parse(app::live::stateJson(midMatch(), {5, "x"}, 0));
    badId["match"] = "a/b";
    EXPECT_EQ(app::live::stateFromJson(badId.dump())->stamp.match, "");
    for (const char* text : {"", "[]", "{}", R"({"v":3})", R"({"v":2,"seq":"1"})"})
        EXPECT_FALSE(app::live::stateFromJson(text)) << text;
    nlohmann::json noSides = v1;
    noSides["sides"] = {1};
    EXPECT_FALSE(app::live::stateFromJson(noSides.dump()));
}

TEST(LiveState, TheNextStampGoesOnInItsMatchOrStartsOneBelowTheLargestSeq) {
    const Stamp latest{41, "m1"};
    EXPECT_EQ(app::live::nextStamp(latest, false), (Stamp{42, "m1"}));
    Stamp next = app::live::nextStamp(latest, true);
    EXPECT_EQ(next.seq, 42);
    EXPECT_NE(next.match, "m1");
    EXPECT_EQ(next.match.size(), 16u);
    EXPECT_EQ(next.match.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(app::live::nextStamp(latest, true).match, next.match);

    EXPECT_EQ(app::live::nextStamp(std::nullopt, false).seq, 1);
    EXPECT_EQ(app::live::nextStamp(Stamp{9, ""}, false).seq, 10) << "an earlier build's state";
    EXPECT_EQ(app::live::nextStamp(Stamp{9, ""}, false).match.size(), 16u);
    Stamp wrapped = app::live::nextStamp(Stamp{platform::largestLiveSeq, "m1"}, false);
    EXPECT_EQ(wrapped.seq, 1);
    EXPECT_NE(wrapped.match, "m1");
    EXPECT_EQ(app::live::nextStamp(Stamp{platform::largestLiveSeq - 1, "m1"}, false),
              (Stamp{platform::largestLiveSeq, "m1"}));
}

TEST(LiveState, SinglesHasNoPartnersAndAFinishedMatchNoServerButAWinner) {
    State s = midMatch();
    s.sides[0].partner = "CLARA";  // left over in the store from an earlier doubles match
    s.winner = 2;
    auto j = nlohmann::json::parse(app::live::stateJson(app::live::bounded(s), {1, "m"}, 0));
    EXPECT_FALSE(j["sides"][0].contains("partner"));
    EXPECT_EQ(j["type"], "singles");
    EXPECT_TRUE(j["serve"].is_null());
    EXPECT_EQ(j["over"], true);
    EXPECT_EQ(j["winner"], 2);
    EXPECT_TRUE(j["timeOut"].is_null());
}

TEST(LiveState, ADamagedStoreStillMakesAMessageReadersAccept) {
    State s = midMatch();
    s.setCount = 4;
    s.set = 9;
    s.sides[0].sets = 12;
    s.sides[0].score = -3;
    s.sides[1].score = 400;
    s.sides[0].name = std::string(150, 'A');
    s.sides[1].name = std::string("B\xff\xfe") + std::string(120, 'x');  // not UTF-8, and too long
    s.sets = std::vector<app::live::FinishedSet>(6, {{120, -1}, -5});
    s.setSeconds = -1;
    s.timeOut = app::live::TimeOutState{7, 75.0};
    s.winner = 3;

    State b = app::live::bounded(s);
    EXPECT_EQ(b.setCount, 3);
    EXPECT_EQ(b.set, 3);
    EXPECT_EQ(b.sides[0].sets, 2);
    EXPECT_EQ(b.sides[0].score, 0);
    EXPECT_EQ(b.sides[1].score, app::live::mostPoints);
    EXPECT_EQ(b.sides[0].name.size(), app::live::longestName);
    EXPECT_EQ(b.sets.size(), 3u);
    EXPECT_EQ(b.sets[0].score, (std::array<int, 2>{99, 0}));
    EXPECT_EQ(b.sets[0].seconds, 0);
    EXPECT_EQ(b.setSeconds, 0);
    EXPECT_EQ(b.timeOut->side, 1);
    EXPECT_DOUBLE_EQ(b.timeOut->secondsLeft, 60);
    EXPECT_EQ(b.winner, 0);

    // The bad bytes go out as U+FFFD each, and the name keeps its limit of characters.
    auto j = nlohmann::json::parse(app::live::stateJson(b, {1, "m"}, 0));
    std::string name = j["sides"][1]["name"];
    EXPECT_EQ(name.substr(0, 7), "B\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(name.size(), 1 + 2 * 3 + 97u);
}

TEST(LiveState, TheRunningClocksAreNoChange) {
    State a = midMatch();
    State b = a;
    b.setSeconds += 30;
    EXPECT_TRUE(a.sameAs(b));
    a.timeOut = app::live::TimeOutState{1, 40};
    b.timeOut = app::live::TimeOutState{1, 12.5};
    EXPECT_TRUE(a.sameAs(b));
    b.timeOut->side = 2;
    EXPECT_FALSE(a.sameAs(b));
    b = a;
    b.sides[1].score += 1;
    EXPECT_FALSE(a.sameAs(b));
}

struct EventsCase {
    const char* name;
    std::function<void(State&)> before;  // from midMatch
    std::function<void(State&)> after;   // from the state before
    std::vector<Event> events;
};

class EventsBetween : public ::testing::TestWithParam<EventsCase> {};

TEST_P(EventsBetween, SayWhatHappened) {
    State before = midMatch();
    GetParam().before(before);
    State after = before;
    GetParam().after(after);
    EXPECT_EQ(app::live::eventsBetween(before, after), GetParam().events);
}

const auto nothing = [](State&) {};

INSTANTIATE_TEST_SUITE_P(Changes, EventsBetween,
                         ::testing::Values(EventsCase{"a point",
                                                      nothing,
                                                      [](State& s) { s.sides[1].score = 6; },
                                                      {{Event::Kind::Point, 2, 3, {7, 6}}}},
                                           EventsCase{"a take-back",
                                                      nothing,
                                                      [](State& s) { s.sides[0].score = 6; },
                                                      {{Event::Kind::TakeBack, 1, 3, {6, 5}}}},
                                           EventsCase{"points of both sides in one frame",
                                                      nothing,
                                                      [](State& s) {
                                                          s.sides[0].score = 9;
                                                          s.sides[1].score = 6;
                                                      },
                                                      {{Event::Kind::Point, 1, 3, {8, 5}},
                                                       {Event::Kind::Point, 1, 3, {9, 5}},
                                                       {Event::Kind::Point, 2, 3, {9, 6}}}},
                                           EventsCase{"the set recorded after its last point",
                                                      [](State& s) { s.sides[0].score = 11; },
                                                      [](State& s) {
                                                          s.sets.push_back({{11, 5}, 300});
                                                          s.sides[0].sets = 2;
                                                      },
                                                      {{Event::Kind::SetEnd, 1, 3, {11, 5}, {2, 1}, 300}}},
                                           EventsCase{"the next set begins",
                                                      [](State& s) {
                                                          s.sides[0].score = 11;
                                                          s.sets.push_back({{11, 5}, 300});
                                                      },
                                                      [](State& s) {
                                                          s.set = 4;
                                                          s.sides[0].score = 0;
                                                          s.sides[1].score = 0;
                                                      },
                                                      {}},
                                           EventsCase{"a time-out starts",
                                                      nothing,
                                                      [](State& s) {
                                                          s.timeOut = app::live::TimeOutState{2, 60};
                                                      },
                                                      {{Event::Kind::TimeOut, 2, 0, {}, {}, 0, true}}},
                                           EventsCase{"a time-out ends",
                                                      [](State& s) {
                                                          s.timeOut = app::live::TimeOutState{2, 0.5};
                                                      },
                                                      [](State& s) { s.timeOut.reset(); },
                                                      {{Event::Kind::TimeOut, 2, 0, {}, {}, 0, false}}},
                                           EventsCase{"the match is won with its last set",
                                                      [](State& s) {
                                                          s.sets[1].score = {11, 9};
                                                          s.sides[0].sets = 2;
                                                          s.sides[1].sets = 0;
                                                          s.sides[0].score = 11;
                                                      },
                                                      [](State& s) {
                                                          s.sets.push_back({{11, 5}, 300});
                                                          s.sides[0].sets = 3;
                                                          s.winner = 1;
                                                          s.serve.reset();
                                                      },
                                                      {{Event::Kind::SetEnd, 1, 3, {11, 5}, {3, 0}, 300},
                                                       {Event::Kind::MatchEnd, 1, 0, {}, {3, 0}}}},
                                           EventsCase{"a decided set reopened on its result panel",
                                                      [](State& s) {
                                                          s.sides[0].score = 11;
                                                          s.sets.push_back({{11, 5}, 300});
                                                          s.sides[0].sets = 2;
                                                      },
                                                      [](State& s) {
                                                          s.sides[0].score = 10;
                                                          s.sets.pop_back();
                                                          s.sides[0].sets = 1;
                                                      },
                                                      {{Event::Kind::Undo, 0, 3, {10, 5}, {1, 1}}}},
                                           EventsCase{"a decided match reopened",
                                                      [](State& s) {
                                                          s.sides[0].score = 11;
                                                          s.sides[0].sets = 3;
                                                          s.sets.push_back({{11, 5}, 300});
                                                          s.winner = 1;
                                                          s.serve.reset();
                                                      },
                                                      [](State& s) {
                                                          s.sides[0].score = 10;
                                                          s.sides[0].sets = 2;
                                                          s.sets.pop_back();
                                                          s.winner = 0;
                                                          s.serve = app::live::ServeState{2, "BOB", "ANN"};
                                                      },
                                                      {{Event::Kind::Undo, 0, 3, {10, 5}, {2, 1}}}},
                                           EventsCase{"another match starts",
                                                      nothing,
                                                      [](State& s) {
                                                          s.sides[1].name = "CHEN";
                                                          s.sides[0].score = 0;
                                                      },
                                                      {}},
                                           EventsCase{"the sets played change",
                                                      nothing,
                                                      [](State& s) {
                                                          s.sets[0].score = {11, 9};
                                                      },
                                                      {}},
                                           EventsCase{
                                               "an earlier set", nothing, [](State& s) { s.set = 2; }, {}}),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

}  // namespace
