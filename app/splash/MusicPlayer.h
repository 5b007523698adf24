#pragma once

// The background-music keeper. It sits on the object that carries the music's audio source
// and keeps exactly one such object alive for the whole run: the first keeper to wake
// survives every scene load, and each later copy removes itself (and its audio) at once,
// so the music is never restarted by a scene change. It never touches the music itself.

#include "engine/Component.h"

namespace engine {
class Runtime;
}

class MusicPlayer final : public engine::Component {
public:
    void awake() override;

    // The surviving keeper of this runtime; empty until the first keeper wakes.
    static MusicPlayer* instance(engine::Runtime& runtime);
};
