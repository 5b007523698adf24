#pragma once

// Audio: plays a named clip of an audio source, once or looping. No mixing or synthesis here:
// those are the backends'.

#include <string>

namespace platform {

enum class Loop { No, Yes };

// Plays the clips of audio sources. Clips are named ("click", "timeout", "splash", "music").
class Audio {
public:
    virtual ~Audio() = default;
    virtual void play(const std::string& clip, Loop loop) = 0;
};

}  // namespace platform
