// The preferences: their JSON on the lasting store's own shelf, read back whatever the shelf
// holds, and handed to the audio.

#include "app/Preferences.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/NullPlatform.h"

namespace {

using app::Preferences;

TEST(Preferences, AreTheSoundOnAndTheCallAloudOffByDefaultAndReadBackAsWritten) {
    platform::MemoryLastingStore store;
    EXPECT_EQ(app::loadPreferences(store), Preferences{});
    EXPECT_TRUE(Preferences{}.soundEffects);
    EXPECT_TRUE(Preferences{}.music);
    EXPECT_FALSE(Preferences{}.callAloud);
    for (Preferences p : {Preferences{false, true}, Preferences{true, false}, Preferences{true, true, true},
                          Preferences{false, false, true}, Preferences{false, false}}) {
        app::savePreferences(store, p);
        EXPECT_EQ(app::loadPreferences(store), p);
    }
    ASSERT_EQ(store.entries(app::preferencesShelf).size(), 1u) << "one entry, replaced";
    EXPECT_EQ(
        nlohmann::json::parse(store.entries(app::preferencesShelf)[0].value),
        nlohmann::json::parse(R"({"v": 1, "soundEffects": false, "music": false, "callAloud": false})"));
}

TEST(Preferences, ATextOfAnyShapeReadsAsWhatItHoldsOrTheDefaults) {
    struct Case {
        const char* text;
        bool readable;
        Preferences read;
    };
    const Case cases[] = {
        {R"({"v": 1, "soundEffects": false, "music": true})", true, {false, true}},
        {R"({"music": false})", true, {true, false}},
        {R"({"v": 2, "soundEffects": false, "speech": "calls"})", true, {false, true}},
        {R"({"soundEffects": "no", "music": 0})", true, {true, true}},
        {R"({"callAloud": true})", true, {true, true, true}},
        {R"({"callAloud": "yes", "music": false})", true, {true, false, false}},
        {"[true, false]", false, {}},
        {"not JSON at all", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        auto read = app::preferencesFromJson(c.text);
        EXPECT_EQ(read.ok(), c.readable) << c.text;
        platform::MemoryLastingStore store;
        store.put(app::preferencesShelf, app::preferencesId, c.text);
        EXPECT_EQ(app::loadPreferences(store), c.read) << c.text;
    }
}

TEST(Preferences, ASaveKeepsWhatALaterVersionAddedAndReplacesWhatCannotBeRead) {
    platform::MemoryLastingStore store;
    store.put(app::preferencesShelf, app::preferencesId,
              R"({"v": 1, "music": true, "speech": {"calls": true}})");
    app::savePreferences(store, {true, false});
    auto kept = nlohmann::json::parse(*store.find(app::preferencesShelf, app::preferencesId));
    EXPECT_EQ(kept["speech"], nlohmann::json::parse(R"({"calls": true})"));
    EXPECT_EQ(kept["music"], false);
    store.put(app::preferencesShelf, app::preferencesId, "garbled");
    app::savePreferences(store, {false, true});
    EXPECT_EQ(app::loadPreferences(store), (Preferences{false, true}));
}

}  // namespace
