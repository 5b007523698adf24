// The keys' help: F1 or a typed "?" shows and hides it; it lists every key of the board.

#include "app/scoreboard/KeyHelp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/scoreboard/ScoreboardFixture.h"

namespace {

using scoreboard_testing::Scoreboard;

class KeyHelpTest : public Scoreboard {
protected:
    void SetUp() override { open(); }
    // Each row as "KEYS | WHAT THEY DO".
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        const engine::Element& rows = world.el("keyHelpRows");
        for (std::size_t i = 0; i + 1 < rows.childCount(); i += 2)
            out.push_back(rows.child(i)->text() + " | " + rows.child(i + 1)->text());
        EXPECT_EQ(rows.childCount() % 2, 0u) << "a key's row without what it does";
        return out;
    }
};

TEST_F(KeyHelpTest, F1OrAQuestionMarkShowsAndHidesIt) {
    EXPECT_FALSE(world.visible("keyHelp"));
    world.script("key F1");
    EXPECT_TRUE(world.visible("keyHelp"));
    world.script("key ?");
    EXPECT_FALSE(world.visible("keyHelp"));
    // A "?" typed on a keyboard reaches the app as text.
    world.runtime->typeText("?");
    EXPECT_TRUE(world.visible("keyHelp"));
    world.script("tap keyHelpClose");
    EXPECT_FALSE(world.visible("keyHelp"));
    world.script("key F1\nkey back");
    EXPECT_FALSE(world.visible("keyHelp")) << "the back key closes it";
}

TEST_F(KeyHelpTest, ListsEveryKeyOfTheBoardAndWhatItDoes) {
    EXPECT_EQ(listed(),
              (std::vector<std::string>{
                  "Left, PageUp or gamepad left shoulder | a point to the side on the left",
                  "Right, PageDown or gamepad right shoulder | a point to the side on the right",
                  "Backspace, Delete or gamepad B | takes back the last point",
                  "Return, Keypad Enter or gamepad A | OK on the result of a set, END of a time-out",
                  "Backspace, Delete or gamepad B | UNDO on the result of a set",
                  "Space or gamepad X | a good return of the receiver, under the expedite system",
                  "F1 or ? | shows or hides this list, and listens for a gamepad",
                  "Escape | closes this list",
              }));
}

TEST_F(KeyHelpTest, EveryRowLiesInsideTheListInBothLayouts) {
    for (engine::Layout layout : {engine::Layout::Wide, engine::Layout::Tall}) {
        world.runtime->setLayout(layout);
        const engine::Element& rows = world.el("keyHelpRows");
        const engine::Rect box = rows.worldRect();
        for (std::size_t i = 0; i < rows.childCount(); ++i) {
            const engine::Rect r = rows.child(i)->worldRect();
            EXPECT_TRUE(r.y >= box.y && r.y + r.h <= box.y + box.h + 0.01f) << rows.child(i)->text();
            if (i >= 2) {
                const engine::Rect above = rows.child(i - 2)->worldRect();
                EXPECT_GE(r.y, above.y + above.h) << "rows do not overlap: " << rows.child(i)->text();
            }
        }
    }
}

TEST_F(KeyHelpTest, WhileShownItCoversTheBoardFromKeysAndTaps) {
    world.script("key F1\nkey Left\nwait 0.4");
    EXPECT_EQ(score(), "0:0");
}

}  // namespace
