#pragma once

// The names of keys as the runtime hears them (Runtime::pressKey): SDL's names of keyboard
// keys ("Left", "PageUp", "Backspace", "Return", "Keypad Enter", "F1", "A", "?"), and a
// gamepad's buttons as "Pad " followed by SDL's name of the button ("Pad leftshoulder",
// "Pad b"). Every backend names its keys so, and the script driver takes these names.

#include <string>

namespace engine {

// Whether `name` names a key: one printable character, a function key F1 to F24, one of the
// named keyboard keys, or a gamepad button.
bool isKeyName(const std::string& name);
// F1 to F24.
bool isFunctionKey(const std::string& name);

inline constexpr const char* gamepadPrefix = "Pad ";

}  // namespace engine
