#include <gtest/gtest.h>

#include "tests/support/World.h"

namespace {

using testing_support::readFile;
using testing_support::World;

TEST(WholeApp, FromTheSplashThroughAMatchAndAShareBackToTheMenu) {
    World world;
    world.open("Splash");
    world.script(readFile(std::string(KESTRELMARK_SOURCE_DIR) + "/tests/fixtures/scripts/whole-app.txt"));
    EXPECT_TRUE(world.errors().empty()) << world.errors().front().dump();

    std::vector<std::string> scenes;
    for (auto& e : world.log.events("scene")) scenes.push_back(e["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "MainMenu", "GamePlay", "MainMenu"}));

    // The dumps of the script, in order: the board as it opens, the result panel, the final screen.
    std::vector<sim::Json> dumps;
    for (auto& l : world.log.lines())
        if (l.contains("elements")) dumps.push_back(l["elements"]);
    ASSERT_EQ(dumps.size(), 5u);
    EXPECT_EQ(dumps[0]["team1Name"]["text"], "ANN");
    EXPECT_EQ(dumps[0]["description"]["text"], "1 Set of 11 points.");
    EXPECT_EQ(dumps[0]["showDateTxt"]["text"], "22-12-2026");
    EXPECT_TRUE(dumps[0]["serveTxtA"]["visible"]);
    EXPECT_EQ(dumps[1]["resultDisplay.0.0"]["text"], "ANN has own the match.");
    EXPECT_EQ(dumps[2]["matchBetween"]["text"], "ANN v/s BOB  1 - 0");
    EXPECT_EQ(dumps[2]["tossOwnBy"]["text"], "ANN had own the toss and selected to serve.");
    EXPECT_EQ(dumps[2]["scoreShare1"]["text"], "11 : 1");
    EXPECT_EQ(dumps[2]["finalSet1AScore"]["text"], " 1 2 - 3 4 5 6 7 8 9 10 11");
    EXPECT_EQ(dumps[2]["finalSet1BScore"]["text"], " - - 1 - - - - - - - - -");
    EXPECT_TRUE(dumps[3]["mainMenuBtnOnFinal"]["visible"]) << "the share gave the buttons back";
    EXPECT_FALSE(dumps[3]["shareDetails"]["visible"]);
    EXPECT_EQ(world.log.events("share").size(), 1u);

    // Leaving the match reset the record.
    EXPECT_EQ(world.store.entries().size(), 3u);
    EXPECT_EQ(world.i("Set"), 3);
}

}  // namespace
