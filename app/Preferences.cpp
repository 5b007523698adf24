#include "app/Preferences.h"

#include <nlohmann/json.hpp>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

constexpr int formatVersion = 1;

Json objectOf(const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    return j.is_object() ? j : Json::object();
}

bool flag(const Json& j, const char* name, bool otherwise) {
    auto it = j.find(name);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

}  // namespace

std::string toJson(const Preferences& p, const std::string& over) {
    Json j = objectOf(over);
    j["v"] = formatVersion;
    j["soundEffects"] = p.soundEffects;
    j["music"] = p.music;
    j["callAloud"] = p.callAloud;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

engine::Result<Preferences> preferencesFromJson(const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return engine::Error{"the preferences are not a JSON object"};
    Preferences defaults;
    return Preferences{flag(j, "soundEffects", defaults.soundEffects), flag(j, "music", defaults.music),
                       flag(j, "callAloud", defaults.callAloud)};
}

Preferences loadPreferences(const platform::LastingStore& store) {
    std::optional<std::string> text = store.find(preferencesShelf, preferencesId);
    if (!text) return {};
    auto read = preferencesFromJson(*text);
    return read ? read.value() : Preferences{};
}

void savePreferences(platform::LastingStore& store, const Preferences& preferences) {
    store.put(preferencesShelf, preferencesId,
              toJson(preferences, store.find(preferencesShelf, preferencesId).value_or("")));
}

platform::SoundSettings soundOf(const Preferences& p) { return {p.soundEffects, p.music}; }

void applySoundPreferences(platform::Platform& platform) {
    platform.audio.setSound(soundOf(loadPreferences(platform.lasting)));
}

}  // namespace app
