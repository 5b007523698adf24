#pragma once

// The simulated app for the share tests: a temporary cache folder, a PNG encoder (the tests' own),
// a small screen, and a renderer that paints every visible background so that the picture
// shows exactly what was on screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/BuildSettings.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "tests/support/Png.h"
#include "tests/support/World.h"

namespace share_testing {

// Journals "NAME enable" when its element becomes visible, so that order shows.
class EnableJournal final : public engine::Component {
public:
    explicit EnableJournal(std::vector<std::string>& journal) : journal_(journal) {}
    void onEnable() override { journal_.push_back(element().name() + " enable"); }

private:
    std::vector<std::string>& journal_;
};

// Fills each visible element's rect with its background, scaled from the canvas to the
// picture; journals every draw and every read with the frame it happened in.
class PaintingRenderer final : public engine::Renderer {
public:
    PaintingRenderer(engine::Runtime& runtime, engine::Size size)
        : runtime_(runtime), picture_(size.width, size.height) {}

    engine::Rect coverage(const engine::Element& e) override { return e.worldRect(); }
    // Paints the whole picture whatever the damage: what it draws is the same.
    void draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion&) override {
        std::fill(picture_.pixels.begin(), picture_.pixels.end(), std::uint8_t{0});
        for (const engine::Scene* layer : layers) paint(layer->root());
        journal.push_back("draw " + std::to_string(runtime_.frameCount()));
    }
    engine::RgbImage readScreen() override {
        journal.push_back("read " + std::to_string(runtime_.frameCount()));
        return picture_;
    }

    std::vector<std::string> journal;

private:
    void paint(const engine::Element& e) {
        if (!e.visible()) return;
        if (e.background()) {
            engine::Rect r = e.worldRect();
            float sx = static_cast<float>(picture_.width) / engine::canvasWidth;
            float sy = static_cast<float>(picture_.height) / engine::canvasHeight;
            for (int y = static_cast<int>(r.y * sy);
                 y < static_cast<int>((r.y + r.h) * sy) && y < picture_.height; ++y)
                for (int x = static_cast<int>(r.x * sx);
                     x < static_cast<int>((r.x + r.w) * sx) && x < picture_.width; ++x) {
                    std::uint8_t* p =
                        &picture_.pixels[(static_cast<std::size_t>(y) * picture_.width + x) * 3];
                    p[0] = e.background()->r;
                    p[1] = e.background()->g;
                    p[2] = e.background()->b;
                }
        }
        for (auto& c : e.children()) paint(*c);
    }

    engine::Runtime& runtime_;
    engine::RgbImage picture_;
};

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb pixel(const engine::RgbImage& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

inline constexpr Rgb navy{0x0e, 0x1a, 0x2b};
inline constexpr Rgb card{0x16, 0x26, 0x3d};
inline constexpr Rgb go{0x2f, 0xa6, 0x6a};

inline std::string expectedShareMessage() {
    return std::string("\nDownload the app 'Kestrelmark' on play store at \n") + settings::storePageUrl;
}

struct ShareWorld {
    static constexpr engine::Size screen{128, 72};

    ShareWorld() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrelmark-share-XXXXXX").string();
        cache = mkdtemp(pattern.data()) ? pattern : std::string();
        EXPECT_FALSE(cache.empty()) << "no temporary folder";
        world.registry.add("EnableJournal", [this] { return std::make_unique<EnableJournal>(enables); });
        world.sim.device.setCachePath(cache);
        world.sim.android.setCacheRoot(cache);
        world.sim.device.setPngEncoder(testing_support::encodePng);
        world.sim.device.setScreenSize(screen);
    }
    ~ShareWorld() {
        std::error_code ignored;
        if (!cache.empty()) std::filesystem::remove_all(cache, ignored);
    }

    void paint() {
        renderer = std::make_unique<PaintingRenderer>(*world.runtime, screen);
        world.runtime->setRenderer(renderer.get());
    }
    std::string screenshotPath() const { return cache + "/shared img.png"; }
    std::vector<sim::Json> shares() const { return world.log.events("share"); }
    std::vector<sim::Json> urls() const { return world.log.events("url"); }

    // The share sheet of a slow phone: it has not taken the focus yet. Returns whether a
    // notice was waiting.
    bool holdSheetFocus() { return world.sim.shareSheet.takeFocusNotice().has_value(); }

    std::string cache;
    std::vector<std::string> enables;
    std::unique_ptr<PaintingRenderer> renderer;
    // Last, so that the app goes before what its components and runtime point to.
    testing_support::World world{KESTRELMARK_FIXTURES_DIR "/sharing"};
};

}  // namespace share_testing
