#pragma once

// The user's choices that belong to no match, kept across restarts: the sound effects and the
// music, each on or off (on until chosen otherwise), and the umpire's call said aloud after
// every point (off until chosen). One entry of the lasting store's shelf "preferences", as one
// JSON object (never in the match record, whose keys every start resets):
//   {"v": 1, "soundEffects": true, "music": false, "callAloud": false}
// A field that is missing, or of the wrong type, takes its default; fields this version does
// not know are kept as they are when it saves (a later version's choices survive an older
// app). A text that is no JSON object is left for the next save to replace, and reads as the
// defaults.

#include <string>

#include "engine/Result.h"
#include "platform/Audio.h"
#include "platform/LastingStore.h"
#include "platform/Platform.h"

namespace app {

inline constexpr const char* preferencesShelf = "preferences";
inline constexpr platform::LastingStore::Id preferencesId = 1;

struct Preferences {
    bool soundEffects = true;
    bool music = true;
    bool callAloud = false;

    bool operator==(const Preferences&) const = default;
};

// The preferences as the JSON above; `over` is the text they replace, whose other fields stay.
std::string toJson(const Preferences& preferences, const std::string& over = "");
// What a text holds, or an error that says why it is no preferences object.
engine::Result<Preferences> preferencesFromJson(const std::string& text);

// What the store keeps; the defaults when it keeps nothing readable.
Preferences loadPreferences(const platform::LastingStore& store);
void savePreferences(platform::LastingStore& store, const Preferences& preferences);

platform::SoundSettings soundOf(const Preferences& preferences);
// The sound the stored preferences ask for, handed to the audio: each program does it as it
// starts, before any sound plays.
void applySoundPreferences(platform::Platform& platform);

}  // namespace app
