#pragma once

// The engine alone for its own tests: a settings store in memory (or one the test gives), the
// null platform, a component registry the test fills and a runtime on the test fixtures'
// scenes, with the frames, waits and taps a test drives it by. No app component, no backend:
// the engine's tests link the engine and nothing else. Every test makes its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "tests/support/ElementNamed.h"
#include "tests/support/NullPlatform.h"

namespace testing_support {

struct EngineWorld {
    // `lasting` stands in for the lasting store in memory when given.
    explicit EngineWorld(std::int64_t frameUs = 10'000, platform::LastingStore* lasting = nullptr)
        : EngineWorld(std::make_unique<engine::MemoryStore>(), frameUs, lasting) {}
    explicit EngineWorld(std::unique_ptr<engine::SettingsStore> givenStore, std::int64_t frameUs = 10'000,
                         platform::LastingStore* lasting = nullptr)
        : ownedStore(std::move(givenStore)), store(*ownedStore), frameUs(frameUs) {
        if (lasting) platform.useLastingStore(*lasting);
        runtime = std::make_unique<engine::Runtime>(store, platform.bundle(), registry,
                                                    engine::SceneSource{KESTRELMARK_FIXTURES_DIR});
        // The words a program gives the saving notice; the engine has none of its own.
        runtime->setSavingNoticeWords({"Scores are not being saved: ", "Scores are being saved again"});
    }

    // Loads a fixture scene at once; the test fails when it cannot.
    void open(const std::string& scene) {
        engine::Status loaded = runtime->loadScene(scene);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    }
    // Loads a scene from its text at once, as from the file NAME.json.
    void openText(const std::string& name, const std::string& json) {
        engine::Status loaded = runtime->loadSceneFromText(name, json, name + ".json");
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    }

    void frame() { runtime->runFrame(frameUs); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    // Runs frames until at least `seconds` have gone by.
    void wait(double seconds) {
        const std::int64_t until = runtime->nowUs() + static_cast<std::int64_t>(seconds * 1e6);
        while (runtime->nowUs() < until) frame();
    }
    // A tap at the centre of an element, which must reach it and do what a tap does there; the
    // test fails when it does not.
    void tap(const std::string& name) {
        engine::Element& e = el(name);
        if (!e.visible()) {
            ADD_FAILURE() << name << " is hidden";
            return;
        }
        engine::ElementTap tapped = runtime->tapCentreOf(e);
        if (!tapped.reaches) ADD_FAILURE() << "the tap on " << name << " does not reach it";
        if (tapped.hit.outcome != engine::TapOutcome::Handled)
            ADD_FAILURE() << "the tap on " << name << " is not handled";
    }

    engine::Element& el(const std::string& name) { return elementNamed(*runtime, name); }
    std::string text(const std::string& name) { return el(name).text(); }
    // The lines the runtime logged through the platform, in order.
    const std::vector<std::string>& logged() const { return platform.device.logged; }

    std::unique_ptr<engine::SettingsStore> ownedStore;
    engine::SettingsStore& store;
    std::int64_t frameUs;
    engine::ComponentRegistry registry;
    NullPlatform platform;
    std::unique_ptr<engine::Runtime> runtime;
};

}  // namespace testing_support
