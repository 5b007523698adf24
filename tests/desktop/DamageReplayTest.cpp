// Drawing only the damage draws what a whole drawing would: whole scripted matches replayed
// frame by frame, every drawn picture compared pixel for pixel with a whole drawing of the
// same state by a second renderer; and the looks that only the desktop knows (a pressed
// button, a caret, an advert over the scene) the same way.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "backends/desktop/SdlRenderer.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "tests/desktop/TestFonts.h"
#include "tests/support/CaseNames.h"
#include "tests/support/World.h"

namespace {

std::unique_ptr<desktop::SdlRenderer> offscreen(engine::Size size) {
    auto made = desktop::SdlRenderer::offscreen(size, *desktop_testing::testFonts());
    if (!made) {
        ADD_FAILURE() << made.error().message;
        return nullptr;
    }
    return std::move(made.value());
}

// The renderer under test, watched: after each of its drawings the same layers are drawn
// whole by a reference renderer, and the two pictures compared.
class CheckedRenderer final : public engine::Renderer {
public:
    CheckedRenderer(desktop::SdlRenderer& tested, desktop::SdlRenderer& reference, engine::Runtime& runtime)
        : tested_(tested), reference_(reference), runtime_(runtime) {}

    engine::Rect coverage(const engine::Element& element) override { return tested_.coverage(element); }
    void draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion& damage) override {
        tested_.draw(layers, damage);
        engine::DamageRegion whole;
        whole.addWhole();
        reference_.draw(layers, whole);
        ++draws;
        if (damage.whole()) ++wholeDraws;
        engine::RgbImage got = tested_.readScreen(), want = reference_.readScreen();
        if (got.pixels == want.pixels) return;
        ++mismatches;
        if (firstMismatch.empty()) firstMismatch = describe(got, want);
    }
    engine::RgbImage readScreen() override { return tested_.readScreen(); }

    int draws = 0;
    int wholeDraws = 0;
    int mismatches = 0;
    std::string firstMismatch;

private:
    std::string describe(const engine::RgbImage& got, const engine::RgbImage& want) const {
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < got.pixels.size(); i += 3)
            if (std::memcmp(&got.pixels[i], &want.pixels[i], 3) != 0 && differing++ == 0) first = i / 3;
        std::ostringstream out;
        out << "frame " << runtime_.frameCount() << ": " << differing << " pixels differ, the first at ("
            << first % static_cast<std::size_t>(got.width) << ", "
            << first / static_cast<std::size_t>(got.width) << ")";
        return out.str();
    }

    desktop::SdlRenderer& tested_;
    desktop::SdlRenderer& reference_;
    engine::Runtime& runtime_;
};

struct Replay {
    const char* script;  // from the source tree
    const char* scene;   // opened first
    engine::Size size;
};

class DamageReplay : public ::testing::TestWithParam<Replay> {};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_P(DamageReplay, EveryPictureIsTheWholeDrawingOfItsState) {
    ASSERT_NE(desktop_testing::testFonts(), nullptr);
    testing_support::World world;
    world.sim.device.setScreenSize(GetParam().size);
    auto tested = offscreen(GetParam().size), reference = offscreen(GetParam().size);
    ASSERT_TRUE(tested && reference);
    CheckedRenderer checked(*tested, *reference, *world.runtime);
    world.runtime->setRenderer(&checked);
    world.open(GetParam().scene);
    world.script(readFile(std::string(KESTRELMARK_SOURCE_DIR) + "/" + GetParam().script));

    EXPECT_TRUE(world.errors().empty()) << world.errors().front().dump();
    EXPECT_GT(checked.draws, 40);
    EXPECT_EQ(checked.mismatches, 0) << checked.firstMismatch;
    double share = static_cast<double>(checked.wholeDraws) / checked.draws;
    std::cout << GetParam().script << " at " << GetParam().size.width << "x" << GetParam().size.height << ": "
              << checked.draws << " pictures drawn in " << world.runtime->frameCount() << " frames, "
              << checked.wholeDraws << " of them whole (" << static_cast<int>(share * 100 + 0.5) << " %)\n";
    RecordProperty("pictures", checked.draws);
    RecordProperty("wholePictures", checked.wholeDraws);
    // Most pictures are a point, a clock second or a button coming alive; pages and pop-ups
    // over the whole screen are drawn whole.
    EXPECT_LT(share, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Matches, DamageReplay,
    ::testing::Values(Replay{"tests/fixtures/scripts/whole-app.txt", "Splash", {1280, 720}},
                      Replay{"tests/fixtures/scripts/best-of-five-doubles.txt", "GamePlay", {1280, 720}},
                      // A scale that is no whole number, and bars at the sides.
                      Replay{"tests/fixtures/scripts/whole-app.txt", "Splash", {1000, 700}},
                      Replay{"tests/fixtures/scripts/seven-sets-long-deuces.txt", "GamePlay", {1366, 900}}),
    [](const ::testing::TestParamInfo<Replay>& info) {
        return testing_support::caseName(
            std::string(info.param.script).substr(std::string(info.param.script).rfind('/')),
            info.param.size.width, "x", info.param.size.height);
    });

// The desktop's own looks, each change compared the same way.
TEST(DamageOfTheDesktopsLooks, PressedButtonsCaretsAndAnAdvertDrawAsAWholeDrawingWould) {
    ASSERT_NE(desktop_testing::testFonts(), nullptr);
    testing_support::World world;
    auto tested = offscreen({1280, 720}), reference = offscreen({1280, 720});
    ASSERT_TRUE(tested && reference);
    shared::HouseAdvertSdk ads;
    tested->addOverlay(&ads);
    reference->addOverlay(&ads);
    CheckedRenderer checked(*tested, *reference, *world.runtime);
    world.runtime->setRenderer(&checked);
    world.open("Splash");
    world.script("wait 6.2");
    auto frame = [&] { world.runtime->runFrame(10'000); };
    auto press = [&](const engine::Element* e) {
        for (desktop::SdlRenderer* r : {tested.get(), reference.get()}) r->setPressed(e);
        if (e) world.runtime->redraw(*e);
    };

    engine::Element& ready = world.el("OnReadyClick");
    press(&ready);
    frame();
    press(nullptr);
    world.runtime->redraw(ready);
    frame();

    engine::Element& name = world.el("editText1");
    world.runtime->tap(name.worldRect().centre());
    for (desktop::SdlRenderer* r : {tested.get(), reference.get()})
        r->setFocusedInput(world.runtime->focusedInput());
    frame();
    world.runtime->editText(name, "Zo\xc3\xab");
    frame();
    world.runtime->releaseInputFocus();
    for (desktop::SdlRenderer* r : {tested.get(), reference.get()}) r->setFocusedInput(nullptr);
    frame();

    // An advert over everything; the scene changes under it, then it goes.
    ads.setChanged([&] { world.runtime->damageWhole(); });
    auto advert = ads.createInterstitial("p");
    ads.load(advert);
    ads.poll(shared::HouseAdvertSdk::loadSeconds);
    ads.show(advert);
    frame();
    // Its buttons take taps, and are drawn usable, a moment after it comes up.
    ads.poll(shared::HouseAdvertSdk::loadSeconds + shared::HouseAdvertSdk::tapGuardSeconds);
    frame();
    world.runtime->editText(world.el("editText2"), "Bob");
    frame();
    const engine::Element* close =
        shared::buttonAt(*ads.overlayRoot(), shared::HouseAdvertSdk::closeButtonRect.centre());
    ASSERT_NE(close, nullptr);
    for (desktop::SdlRenderer* r : {tested.get(), reference.get()}) r->setPressed(close);
    world.runtime->damage(close->worldRect());
    frame();
    ads.closeShown();
    frame();

    EXPECT_GE(checked.draws, 8);
    EXPECT_EQ(checked.mismatches, 0) << checked.firstMismatch;
}

}  // namespace
