#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/MatchArchive.h"

namespace {

using app::ArchivedMatch;
using app::ExportFormat;

// A doubles match of three sets, won 2 - 1 by side 2, with names that a CSV file must quote.
ArchivedMatch doublesMatch() {
    ArchivedMatch m;
    m.id = 7;
    m.date = "22-12-2026";
    m.time = "14:05:09";
    m.type = "doubles";
    m.setCount = 3;
    m.points = 11;
    m.sides = {{{"O'NEIL, ANN", "CAT", 1}, {"BOB \"THE WALL\"", "DAN", 2}}};
    m.sets = {{1, {11, 7}, 312, "00 : 05 : 12", {" 1 2", " - -"}},
              {2, {9, 11}, 401, "00 : 06 : 41", {" 1 -", " - 1"}},
              {3, {13, 15}, 720, "00 : 12 : 00", {" -", " 1"}}};
    m.toss = app::MatchSnapshot::Toss{app::Side::One, "receive"};
    m.winner = app::Side::Two;
    m.result = "BOB \"THE WALL\" has own the match.";
    return m;
}

TEST(MatchArchive, AMatchReadsBackAsItWasWritten) {
    ArchivedMatch m = doublesMatch();
    auto read = app::archivedMatchFromJson(app::toJson(m));
    ASSERT_TRUE(read.ok()) << read.error().message;
    read.value().id = m.id;  // the id is the store's, not the text's
    EXPECT_EQ(read.value(), m);
    ArchivedMatch expedited = m;
    expedited.expedite = ArchivedMatch::Expedite{3, 12};
    auto again = app::archivedMatchFromJson(app::toJson(expedited));
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again.value().expedite, expedited.expedite);
    ArchivedMatch awarded = m;
    awarded.cards = {{app::Side::Two, app::rules::Card::Yellow, 1, {3, 5}, 252},
                     {app::Side::Two, app::rules::Card::Referee, 3, {0, 2}, 61}};
    awarded.awarded = true;
    auto third = app::archivedMatchFromJson(app::toJson(awarded));
    ASSERT_TRUE(third.ok()) << third.error().message;
    EXPECT_EQ(third.value().cards, awarded.cards);
    EXPECT_TRUE(third.value().awarded);
    // Matches archived before the expedite system have no field of it.
    nlohmann::json older = nlohmann::json::parse(app::toJson(m));
    older.erase("expedite");
    auto old = app::archivedMatchFromJson(older.dump());
    ASSERT_TRUE(old.ok()) << old.error().message;
    EXPECT_FALSE(old.value().expedite);
    EXPECT_EQ(app::matchBetween(m), "O'NEIL, ANN v/s BOB \"THE WALL\"  1 - 2");
    EXPECT_EQ(app::tossLine(m), "O'NEIL, ANN had own the toss and selected to receive.");
    EXPECT_EQ(app::dateAndTime(m), "22-12-2026 14:05");
    EXPECT_EQ(app::winnerName(m), "BOB \"THE WALL\"");
}

// JSON holds only UTF-8: a name that is not goes into the archive and its export with U+FFFD
// for each bad byte, instead of stopping the archive.
TEST(MatchArchive, ANameThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    ArchivedMatch m = doublesMatch();
    m.sides[0].name = "ANN\xc3";
    auto read = app::archivedMatchFromJson(app::toJson(m));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value().sides[0].name, "ANN\uFFFD");
    EXPECT_NE(app::exportMatches(std::vector<ArchivedMatch>{m}, app::ExportFormat::Json).find("ANN\uFFFD"),
              std::string::npos);
}

TEST(MatchArchive, AnEntryThatCannotBeReadIsToldAndTheOthersAreListedNewestFirst) {
    platform::MemoryLastingStore store;
    ArchivedMatch m = doublesMatch();
    store.add(app::archiveShelf, app::toJson(m));
    store.add(app::archiveShelf, "not json");
    store.add(app::archiveShelf, R"({"date":"22-12-2026"})");
    m.result = "the newest";
    store.add(app::archiveShelf, app::toJson(m));
    std::vector<std::string> unreadable;
    auto matches = app::archivedMatches(store, &unreadable);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].id, 4);
    EXPECT_EQ(matches[0].result, "the newest");
    EXPECT_EQ(matches[1].id, 1);
    EXPECT_EQ(unreadable, (std::vector<std::string>{"archived match 3 cannot be read: its time is not a text",
                                                    "archived match 2 cannot be read: it is not JSON"}));
}

TEST(MatchArchive, CardsThatAreNotCardsMakeTheMatchUnreadable) {
    for (const char* cards : {R"(true)", R"([{"side":3,"card":"yellow","set":1,"score":[0,0],"seconds":0}])",
                              R"([{"side":1,"card":"red","set":1,"score":[0,0],"seconds":0}])",
                              R"([{"side":1,"card":"yellow","set":8,"score":[0,0],"seconds":0}])",
                              R"([{"side":1,"card":"yellow","set":1,"score":[0],"seconds":0}])",
                              R"([{"side":1,"card":"yellow","set":1,"score":[0,0]}])"}) {
        nlohmann::json j = nlohmann::json::parse(app::toJson(doublesMatch()));
        j["cards"] = nlohmann::json::parse(cards);
        auto read = app::archivedMatchFromJson(j.dump());
        ASSERT_FALSE(read.ok()) << cards;
        EXPECT_EQ(read.error().message, "its cards are not a list of cards") << cards;
    }
    nlohmann::json j = nlohmann::json::parse(app::toJson(doublesMatch()));
    j["awarded"] = 1;
    EXPECT_EQ(app::archivedMatchFromJson(j.dump()).error().message, "its award is not true or false");
}

TEST(MatchArchive, AnExpediteSystemOutsideTheMatchMakesItUnreadable) {
    for (const char* expedite : {R"(true)", R"({"set":0,"fromPoint":3})", R"({"set":8,"fromPoint":3})",
                                 R"({"set":2,"fromPoint":-1})", R"({"set":2})"}) {
        nlohmann::json j = nlohmann::json::parse(app::toJson(doublesMatch()));
        j["expedite"] = nlohmann::json::parse(expedite);
        auto read = app::archivedMatchFromJson(j.dump());
        ASSERT_FALSE(read.ok()) << expedite;
        EXPECT_EQ(read.error().message, "its expedite system is not a set from 1 to 7 and a point")
            << expedite;
    }
}

// A set's number and its playing time are read within what a match has: seven sets, and a
// time that a set clock shows.
TEST(MatchArchive, ASetOutsideItsRangeMakesTheMatchUnreadable) {
    for (const char* set :
         {R"({"set":0})", R"({"set":8})", R"({"set":9223372036854775807})", R"({"seconds":-1})",
          R"({"seconds":9223372036854775807})", R"({"seconds":18446744073709551615})"}) {
        nlohmann::json j = nlohmann::json::parse(app::toJson(doublesMatch()));
        j["sets"][0].update(nlohmann::json::parse(set));
        auto read = app::archivedMatchFromJson(j.dump());
        ASSERT_FALSE(read.ok()) << set;
        EXPECT_EQ(read.error().message,
                  "a set is not a number from 1 to 7, a score, a duration and two histories")
            << set;
    }
    nlohmann::json longest = nlohmann::json::parse(app::toJson(doublesMatch()));
    longest["sets"][0]["seconds"] = app::longestClockUs / 1'000'000;
    EXPECT_TRUE(app::archivedMatchFromJson(longest.dump()).ok());
}

TEST(MatchArchive, TheCsvHasAHeaderAndOneRowPerSetQuotedAsRfc4180) {
    std::string csv = app::exportMatches({doublesMatch()}, ExportFormat::Csv);
    const std::string header =
        "match,date,time,type,sets,side 1,side 1 partner,side 2,side 2 partner,sets won 1,sets won 2,winner,"
        "toss won by,toss choice,set,score 1,score 2,duration,seconds,history 1,history 2,expedite from "
        "point,cards,awarded\r\n";
    const std::string match =
        "7,22-12-2026,14:05:09,doubles,3,\"O'NEIL, ANN\",CAT,\"BOB \"\"THE WALL\"\"\",DAN,1,2,"
        "\"BOB \"\"THE WALL\"\"\",\"O'NEIL, ANN\",receive,";
    EXPECT_EQ(csv, header + match + "1,11,7,00 : 05 : 12,312,\" 1 2\",\" - -\",,,\r\n" + match +
                       "2,9,11,00 : 06 : 41,401,\" 1 -\",\" - 1\",,,\r\n" + match +
                       "3,13,15,00 : 12 : 00,720,\" -\",\" 1\",,,\r\n");
    EXPECT_EQ(app::exportMatches({}, ExportFormat::Csv), header) << "no match, the header alone";

    // The expedite system came in in the 2nd set after 17 points: the sets from then on say so.
    ArchivedMatch expedited = doublesMatch();
    expedited.expedite = ArchivedMatch::Expedite{2, 17};
    csv = app::exportMatches({expedited}, ExportFormat::Csv);
    EXPECT_EQ(csv, header + match + "1,11,7,00 : 05 : 12,312,\" 1 2\",\" - -\",,,\r\n" + match +
                       "2,9,11,00 : 06 : 41,401,\" 1 -\",\" - 1\",17,,\r\n" + match +
                       "3,13,15,00 : 12 : 00,720,\" -\",\" 1\",0,,\r\n");
}

// Names typed as formulas reach a spreadsheet as text: the export (and the file SHARE sends,
// which is the same text) marks every cell that would start a formula.
TEST(MatchArchive, TheCsvKeepsFormulasOutOfSpreadsheets) {
    ArchivedMatch m = doublesMatch();
    m.sides = {
        {{"=HYPERLINK(\"http://x.test\",\"win\")", "=CMD|' /C CALC'!A0", 1}, {"+SUM(1;2)", "@SUM(A1)", 2}}};
    m.toss = app::MatchSnapshot::Toss{app::Side::One, "\tserve"};
    m.sets = {{1, {11, -7}, 312, "\r00 : 05 : 12", {" 1 2", "-"}}};
    std::string csv = app::exportMatches({m}, ExportFormat::Csv);
    std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(row,
              "7,22-12-2026,14:05:09,doubles,3,\"'=HYPERLINK(\"\"http://x.test\"\",\"\"win\"\")\","
              "'=CMD|' /C CALC'!A0,'+SUM(1;2),'@SUM(A1),1,2,'+SUM(1;2),\"'=HYPERLINK(\"\"http://x.test\"\","
              "\"\"win\"\")\",'\tserve,1,11,'-7,\"'\r00 : 05 : 12\",312,\" 1 2\",'-,,,\r\n");
}

TEST(MatchArchive, TheJsonIsAListWithOneObjectPerMatch) {
    ArchivedMatch older = doublesMatch();
    ArchivedMatch newer = doublesMatch();
    newer.id = 9;
    newer.type = "singles";
    newer.sides[0].partner.reset();
    newer.sides[1].partner.reset();
    auto json = nlohmann::json::parse(app::exportMatches({newer, older}, ExportFormat::Json));
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["match"], 9);
    EXPECT_FALSE(json[0]["sides"][0].contains("partner")) << "singles have no partners";
    EXPECT_EQ(json[1]["sides"][1]["partner"], "DAN");
    EXPECT_EQ(json[1]["sets"][2]["score"], nlohmann::json::array({13, 15}));
    EXPECT_EQ(json[1]["toss"]["choice"], "receive");
    EXPECT_EQ(app::exportMatches({}, ExportFormat::Json), "[]\n");
}

// The export writes each match's object itself, as fast as it reads them: the text is the one
// the JSON library writes for the match's id followed by the match as the archive keeps it,
// whatever its texts hold.
TEST(MatchArchive, TheJsonOfEachMatchIsItsIdThenTheMatchAsTheArchiveKeepsIt) {
    struct Case {
        const char* name;
        void (*change)(ArchivedMatch&);
    };
    const Case cases[] = {
        {"doubles with a toss", [](ArchivedMatch&) {}},
        {"singles, no toss, no sets",
         [](ArchivedMatch& m) {
             m.sides[0].partner.reset();
             m.sides[1].partner.reset();
             m.toss.reset();
             m.sets.clear();
         }},
        {"quotes, backslashes, control characters",
         [](ArchivedMatch& m) {
             m.sides[0].name = "A\\B \"C\"\tD\nE\rF\bG\fH\x01I\x1f\x7f";
             m.sets[0].history[0] = "\\";
         }},
        {"UTF-8 and bytes that are not",
         [](ArchivedMatch& m) {
             m.sides[1].name =
                 "Ren\xC3\xA9"
                 "e \xE6\x97\xA5\xF0\x9F\x8F\x93";
             m.sides[1].partner = "AN\xFFN\xC3";
             m.result = "\xE6\x97 wins";
             m.toss->choice = "\xC3\xA9";
         }},
        {"the expedite system, cards, awarded",
         [](ArchivedMatch& m) {
             m.expedite = ArchivedMatch::Expedite{3, 12};
             m.cards = {{app::Side::Two, app::rules::Card::Yellow, 1, {3, 5}, 252},
                        {app::Side::One, app::rules::Card::Yellow, 2, {0, 0}, 0}};
             m.awarded = true;
         }},
        {"the largest numbers",
         [](ArchivedMatch& m) {
             m.id = 9'007'199'254'740'991;
             m.points = -1;
             m.sets[1].seconds = 359'999;
         }},
    };
    for (const Case& c : cases) {
        ArchivedMatch m = doublesMatch();
        c.change(m);
        nlohmann::ordered_json expected{{"match", m.id}};
        expected.update(nlohmann::ordered_json::parse(app::toJson(m)));
        EXPECT_EQ(app::exportMatches({m}, ExportFormat::Json),
                  "[\n  " + expected.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                      "\n]\n")
            << c.name;
    }
}

}  // namespace

namespace {

// The match to resume is its snapshot, with its clocks as the entry beside it last kept them;
// a clocks' entry that cannot be used leaves the snapshot's own.
TEST(MatchToResume, TakesItsClocksFromTheEntryBesideIt) {
    app::BoardState board;
    board.clockUs = 5'000'000;
    board.timeOut = true;
    board.timeOutOf = {false, true};
    board.timeOutLeftUs = 40'000'000;
    const std::string snapshot = app::toJson(app::snapshotOf({{"match", std::int64_t{1}}}, board));
    struct Case {
        const char* name;
        std::optional<std::string> clocks;
        std::int64_t setUs, leftUs;
    };
    const Case cases[] = {
        {"no clocks' entry", std::nullopt, 5'000'000, 40'000'000},
        {"clocks kept since", app::resumeClockJson(9'100'000, 36'000'000), 9'100'000, 36'000'000},
        {"not JSON", "{\"clockUs\":", 5'000'000, 40'000'000},
        {"a clock below zero", app::resumeClockJson(-1, 36'000'000), 5'000'000, 40'000'000},
        {"a time-out longer than one", app::resumeClockJson(9'000'000, 61'000'000), 5'000'000, 40'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryLastingStore store;
        EXPECT_FALSE(app::matchToResume(store));
        store.put(app::resumeShelf, app::resumeId, snapshot);
        if (c.clocks) store.put(app::resumeShelf, app::resumeClockId, *c.clocks);
        auto kept = app::matchToResume(store);
        ASSERT_TRUE(kept && kept->ok());
        EXPECT_EQ(kept->value().setUs, c.setUs);
        ASSERT_TRUE(kept->value().timeOut);
        EXPECT_EQ(kept->value().timeOut->leftUs, c.leftUs);
        app::forgetMatchToResume(store);
        EXPECT_TRUE(store.entries(app::resumeShelf).empty());
    }
}

}  // namespace
