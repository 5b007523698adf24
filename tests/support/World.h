#pragma once

// A whole app on the simulated backend for tests: in-memory stores (or a settings store the test
// gives), recording platform, runtime and script driver. Every test makes its own, so nothing is shared.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/AppComponents.h"
#include "app/SavingNoticeWords.h"
#include "backends/sim/SceneEvents.h"
#include "backends/sim/ScriptDriver.h"
#include "engine/Runtime.h"
#include "tests/support/ElementNamed.h"

namespace testing_support {

// A file's whole text ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct World {
    // `lasting` stands in for the lasting store in memory when given.
    explicit World(std::string scenesFolder = KESTRELMARK_SCENES_DIR, std::int64_t frameUs = 10'000,
                   platform::LastingStore* lasting = nullptr)
        : World(std::make_unique<engine::MemoryStore>(), std::move(scenesFolder), frameUs, lasting) {}
    explicit World(std::unique_ptr<engine::SettingsStore> givenStore,
                   std::string scenesFolder = KESTRELMARK_SCENES_DIR, std::int64_t frameUs = 10'000,
                   platform::LastingStore* lasting = nullptr)
        : ownedStore(std::move(givenStore)),
          store(*ownedStore),
          log([this] { return runtime ? runtime->now() : 0.0; }),
          sim(log) {
        app::registerAppComponents(registry);
        if (lasting) sim.useLastingStore(*lasting);
        sim.device.setDate({2026, 12, 22});
        runtime = std::make_unique<engine::Runtime>(store, sim.bundle(), registry,
                                                    engine::SceneSource{scenesFolder});
        wire(*runtime);
        runtime->setObserver(&sceneEvents);
        driver = std::make_unique<sim::ScriptDriver>(*runtime, sim, log, frameUs);
    }

    // What a program's composition root hands its runtime, as the headless program does.
    void wire(engine::Runtime& r) {
        r.setSavingNoticeWords(app::savingNoticeWords());
        r.addFrameService([this](double now) { sim.ads.poll(now); });
        r.addFrameService([feed = sim.liveFeed](double) { feed->poll(); });
    }

    // Loads a scene at once; the test fails when it cannot.
    void open(const std::string& scene) {
        engine::Status loaded = runtime->loadScene(scene);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    }

    // Runs script lines that must all be carried out: a line the driver refuses fails the test.
    void run(const std::string& lines) {
        std::size_t before = errors().size();
        script(lines);
        std::vector<sim::Json> all = errors();
        for (std::size_t i = before; i < all.size(); ++i) ADD_FAILURE() << all[i].dump();
    }

    // Runs script lines, as the driver would read them from a file.
    void script(const std::string& lines) {
        std::istringstream in(lines);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) driver->runLine(line, ++number);
    }

    engine::Element& el(const std::string& name) { return elementNamed(*runtime, name); }
    std::string text(const std::string& name) { return el(name).text(); }
    bool visible(const std::string& name) { return el(name).visible(); }

    // The whole dump, without the time and the frame.
    sim::Json state() const {
        sim::Json d = driver->dump({});
        return {{"scene", d["scene"]}, {"elements", d["elements"]}, {"store", d["store"]}};
    }

    std::int64_t i(const std::string& key) { return store.getInt(key); }
    std::string s(const std::string& key) { return store.getString(key); }

    // Error lines the driver printed.
    std::vector<sim::Json> errors() const {
        std::vector<sim::Json> out;
        for (auto& l : log.lines())
            if (l.contains("error")) out.push_back(l);
        return out;
    }

    std::unique_ptr<engine::SettingsStore> ownedStore;
    engine::SettingsStore& store;
    engine::ComponentRegistry registry;
    sim::EventLog log;
    sim::SimPlatform sim;
    sim::SceneEvents sceneEvents{log};
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<sim::ScriptDriver> driver;
};

}  // namespace testing_support
