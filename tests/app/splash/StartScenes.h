#pragma once

// Opens the app's own splash scene in a world whose other scenes are stand-ins, so that
// what the splash opens next can be watched.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/World.h"

namespace start_testing {

inline const char* standInScenes = KESTRELMARK_FIXTURES_DIR "/start";

inline void openSplash(testing_support::World& world) {
    std::string file = std::string(KESTRELMARK_SCENES_DIR) + "/Splash.json";
    std::ifstream in(file);
    ASSERT_TRUE(in) << "cannot read " << file;
    std::stringstream text;
    text << in.rdbuf();
    engine::Status loaded = world.runtime->loadSceneFromText("Splash", text.str(), file);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
}

inline std::vector<double> soundTimes(const testing_support::World& world, const std::string& clip) {
    std::vector<double> out;
    for (auto& e : world.log.events("sound"))
        if (e["clip"] == clip) out.push_back(e["t"].get<double>());
    return out;
}

}  // namespace start_testing
