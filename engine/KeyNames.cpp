#include "engine/KeyNames.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/Utf8.h"

namespace engine {

namespace {

constexpr std::array<std::string_view, 22> namedKeys = {
    "Left",         "Right",    "Up",        "Down",   "PageUp", "PageDown",   "Home",   "End",
    "Insert",       "Delete",   "Backspace", "Return", "Tab",    "Space",      "Escape", "AC Back",
    "Keypad Enter", "Keypad +", "Keypad -",  "Menu",   "Pause",  "PrintScreen"};

constexpr std::array<std::string_view, 15> gamepadButtons = {"a",
                                                             "b",
                                                             "x",
                                                             "y",
                                                             "back",
                                                             "guide",
                                                             "start",
                                                             "leftstick",
                                                             "rightstick",
                                                             "leftshoulder",
                                                             "rightshoulder",
                                                             "dpup",
                                                             "dpdown",
                                                             "dpleft",
                                                             "dpright"};

bool functionKeyName(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return false;
    int n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 24 && name[1] != '0';
}

// One character that types something: not a blank, not a control character.
bool printableCharacter(std::string_view name) {
    if (name.empty()) return false;
    utf8::Character c = utf8::decode(name, 0);
    return c.valid && c.length == name.size() && c.codePoint > 0x20 && c.codePoint != 0x7f &&
           !(c.codePoint >= 0x80 && c.codePoint < 0xa0);
}

}  // namespace

bool isKeyName(const std::string& name) {
    std::string_view n = name;
    if (n.rfind(gamepadPrefix, 0) == 0) {
        n.remove_prefix(std::string_view(gamepadPrefix).size());
        return std::find(gamepadButtons.begin(), gamepadButtons.end(), n) != gamepadButtons.end();
    }
    return printableCharacter(n) || functionKeyName(n) ||
           std::find(namedKeys.begin(), namedKeys.end(), n) != namedKeys.end();
}

bool isFunctionKey(const std::string& name) { return functionKeyName(name); }

}  // namespace engine
