// Every text the scenes draw is readable on a phone 412 CSS pixels wide, held upright and
// turned: at least 12 CSS pixels as it is laid out in its box (made smaller to fit, or not), and
// of a contrast of at least 4.5 : 1 against what it is drawn on, 3 : 1 for large text (24 pixels,
// or 18.66 bold) and for the selection marks. What is measured is what the scene painter draws,
// with the app's font, over every page of the app as a match is played through it: a doubles
// match set up and played with a time-out, the toss pop-up, the keys' help and the exit
// confirmation, its final screen, the MATCHES page and an archived match, the setup's pop-ups,
// and the final screen of seven sets won at the 21-point cap. A control drawn faded (one that
// cannot be pressed now) is left out, as the guidelines leave out inactive controls.

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/MatchRecord.h"
#include "backends/shared/ScenePainter.h"
#include "engine/Scene.h"
#include "tests/desktop/Contrast.h"
#include "tests/desktop/TestFonts.h"
#include "tests/support/World.h"

namespace {

using engine::Color;
using shared::PixelRect;

// The app's font's measures, for the shared text layout.
class FontMeasure final : public shared::TextMeasure {
public:
    int width(std::string_view text, int pixelSize, bool bold) override {
        TTF_Font* font = desktop_testing::testFonts()->font(pixelSize, bold);
        int w = 0, h = 0;
        if (!font || TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h) != 0) return 0;
        return w;
    }
    int lineHeight(int pixelSize, bool bold) override {
        TTF_Font* font = desktop_testing::testFonts()->font(pixelSize, bold);
        return font ? TTF_FontLineSkip(font) : pixelSize;
    }
};

// What the painter draws, in order: the fills (what a text is drawn on), the texts as laid out
// and the marks.
class Recorder final : public shared::PaintTarget {
public:
    struct Fill {
        PixelRect rect;
        Color colour;
    };
    struct Drawn {
        std::string text;  // a mark's shape for a mark
        int pixelSize = 0;
        bool bold = false;
        PixelRect at;
        Color colour;
        std::size_t fillsBefore = 0;
    };

    void clip(const PixelRect*) override {}
    void fillRect(const PixelRect& r, Color c) override { fills.push_back({r, c}); }
    void fillRounded(const PixelRect& r, float, Color c) override { fills.push_back({r, c}); }
    void strokeRounded(const PixelRect&, float, int, Color) override {}
    std::optional<engine::Size> textSize(const shared::TextRequest& request) override {
        shared::TextLayout laid = shared::layOutText(request, measure_);
        if (laid.lines.empty()) return std::nullopt;
        fitted_[request] = laid.pixelSize;
        return engine::Size{laid.width, laid.height};
    }
    void drawText(const shared::TextRequest& request, const PixelRect& at, Color c) override {
        texts.push_back({request.text, fitted_[request], request.bold, at, c, fills.size()});
    }
    void mark(const std::string& shape, const PixelRect& r, Color c) override {
        marks.push_back({shape, 0, false, r, c, fills.size()});
    }

    // The opaque colour at a point under what is drawn later: every fill before, blended in order.
    Color behind(const Drawn& d) const {
        int x = d.at.x + d.at.w / 2, y = d.at.y + d.at.h / 2;
        double r = 0, g = 0, b = 0;
        for (std::size_t i = 0; i < d.fillsBefore; ++i) {
            const Fill& f = fills[i];
            if (x < f.rect.x || y < f.rect.y || x >= f.rect.x + f.rect.w || y >= f.rect.y + f.rect.h)
                continue;
            double a = f.colour.a / 255.0;
            r = r * (1 - a) + f.colour.r * a;
            g = g * (1 - a) + f.colour.g * a;
            b = b * (1 - a) + f.colour.b * a;
        }
        auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
        return {byte(r), byte(g), byte(b), 255};
    }

    std::vector<Fill> fills;
    std::vector<Drawn> texts;
    std::vector<Drawn> marks;

private:
    FontMeasure measure_;
    std::unordered_map<shared::TextRequest, int, shared::TextRequestHash> fitted_;
};

using desktop_testing::contrast;
using desktop_testing::over;

// A faded control's colours keep at most this much of their opacity (ScenePainter's fade).
constexpr int fadedAlpha = 102;

constexpr engine::Size upright{412, 915};
constexpr engine::Size turned{915, 412};

class SceneReadabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(desktop_testing::testFonts(), nullptr);
        app::record::reset(world.store);
    }

    // Every text and mark drawn now, on the phone held both ways: what falls short, one line each.
    void look(const std::string& page) {
        for (engine::Size screen : {upright, turned}) {
            world.runtime->setCanvas(engine::canvasFor(screen));
            Recorder r;
            shared::ScenePainter painter(r);
            painter.setMapping(shared::CanvasMapping(screen, screen));
            engine::DamageRegion whole;
            whole.addWhole();
            painter.paint({world.runtime->scene()}, whole);
            const std::string where = page + (screen.width < screen.height ? ", upright" : ", turned");
            for (const Recorder::Drawn& t : r.texts) {
                if (t.colour.a <= fadedAlpha) continue;
                ++texts;
                EXPECT_GE(t.pixelSize, 12) << where << ": \"" << t.text << "\" is " << t.pixelSize << " px";
                Color bg = r.behind(t);
                double least = t.pixelSize >= 24 || (t.bold && t.pixelSize * 3 >= 56) ? 3.0 : 4.5;
                double c = contrast(over(t.colour, bg), bg);
                EXPECT_GE(c, least) << where << ": \"" << t.text << "\" at " << c << " : 1 on (" << int(bg.r)
                                    << ", " << int(bg.g) << ", " << int(bg.b) << ")";
            }
            for (const Recorder::Drawn& m : r.marks) {
                if (m.colour.a <= fadedAlpha) continue;
                Color bg = r.behind(m);
                EXPECT_GE(contrast(over(m.colour, bg), bg), 3.0) << where << ": a " << m.text << " mark";
            }
        }
        world.runtime->setLayout(engine::Layout::Wide);
        pages.insert(page);
    }
    void run(const std::string& lines) { world.run(lines); }

    testing_support::World world;
    std::set<std::string> pages;
    int texts = 0;
};

TEST_F(SceneReadabilityTest, EveryTextOfEveryPageOnAPhoneHeldEitherWay) {
    world.open("Splash");
    run("wait 5");
    look("the splash");
    run("wait 1.2\ntype editText1 Ann Lee\ntype editText2 Bo Chen\nframes 1");
    look("the names page");
    run("tap shareClick\nwait 0.5");
    ASSERT_TRUE(world.visible("shareImage"));
    look("the app's share picture");
    run("share close\nwait 0.6");
    run("tap OnReadyClick\nwait 0.6\ntap doubleMatchClick\nwait 0.6\ntap set3\nwait 0.6");
    look("the match page");
    run("tap matchOkBtn\nwait 0.6\ntype editTextd1 Cat Ng\ntype editTextd2 Dan Ota\nframes 1");
    look("the partners page");
    run("tap doublePlayerOkBtn\nwait 0.6\ntap team1PositionRightClick\nwait 0.6");
    look("a position page");
    run("tap team1PositionOkbtn\nwait 0.6\ntap team2PositionLeftClick\nwait 0.6\ntap "
        "team2PositionOkbtn\nwait 0.6"
        "\ntap Team2TossClick\nwait 0.6");
    look("the toss page");
    run("tap tossOkBtn\nwait 0.6\ntap choice1CourtClick\nwait 0.6");
    look("the toss winner's choice");
    run("tap choice1OkBtn\nwait 0.6\ntap choice2ServeClick\nwait 0.6");
    look("the other side's choice");
    run("tap choice2OkBtn\nwait 0.6");
    ASSERT_EQ(world.runtime->scene()->name(), "GamePlay");
    look("the board at 0 : 0");
    for (int i = 0; i < 10; ++i) run("tap team1Add\nwait 0.3\ntap team2Add\nwait 0.3");
    look("the board at 10 : 10, doubles");
    run("tap team1Add\nwait 0.4");
    look("the board at a set point");
    run("tap team1Add\nwait 0.8");
    look("the result of a set");
    run("tap resultOKBtn\nwait 0.6\ntap tOut1Team2\nwait 2");
    look("a time-out");
    run("tap timeOutEnd\nwait 0.4\ntap rotationDetailsdata\nwait 0.4\ntap Team1TossClick\nwait 0.4");
    look("the toss pop-up");
    run("tap tossOkBtn\nwait 0.4\nkey F1\nframes 1");
    look("the keys' help");
    run("key F1\ntap mainMenuBtn\nwait 0.4");
    look("the exit confirmation");
    run("tap confirmationNoBtn\nwait 0.6");
    for (int i = 0; i < 11; ++i) run("tap team2Add\nwait 0.3");
    run("wait 0.4\ntap resultOKBtn\nwait 0.6");
    // The last possible set: at 5 the banner calls the change of ends.
    for (int i = 0; i < 5; ++i) run("tap team1Add\nwait 0.3");
    ASSERT_TRUE(world.visible("changeEndsBanner"));
    look("the change of ends");
    for (int i = 0; i < 6; ++i) run("tap team1Add\nwait 0.3");
    run("wait 0.4\ntap resultOKBtn\nwait 0.6");
    ASSERT_TRUE(world.visible("shareScreen"));
    look("the final result screen");
    run("tap mainMenuBtnOnFinal\nwait 0.4\ntap confirmationYesBtn\nwait 0.6\ntap openMatches\nwait 0.6");
    look("the MATCHES page");
    run("tap deleteMatch1\nwait 0.6");
    look("the delete confirmation");
    run("tap cancelDelete\nwait 0.6\ntap openMatch1\nwait 0.6");
    ASSERT_EQ(world.runtime->scene()->name(), "MatchResult");
    look("an archived match");
    run("tap closeMatch\nwait 0.6\ntap closeMatches\nwait 0.6\nkey back\nwait 1.1");
    look("the quit confirmation");
    run("tap confirmationNoClick\nwait 0.6\nnetwork off\nwait 1.1");
    look("the no-network notice");

    // The longest texts of a final screen: seven sets, each won at the cap, 21 : 20.
    world.script(testing_support::readFile(std::string(KESTRELMARK_FIXTURES_DIR) +
                                           "/scripts/seven-sets-long-deuces.txt"));
    ASSERT_TRUE(world.visible("shareScreen"));
    look("the final result of seven long sets");
    EXPECT_GT(texts, 1000) << "the pages drew their texts";
}

}  // namespace
