#pragma once

// Audio: plays a named clip of an audio source, once or looping, and mutes the sound effects
// and the music, each on its own; says a line aloud (the umpire's call). No mixing or
// synthesis here: those are the backends'.

#include <string>

namespace platform {

enum class Loop { No, Yes };

// What is heard: the sound effects (every clip but the music) and the music, each on or off.
struct SoundSettings {
    bool effects = true;
    bool music = true;
    bool operator==(const SoundSettings&) const = default;
};

// The music is the one clip that is no sound effect.
inline bool isMusic(const std::string& clip) { return clip == "music"; }

// Plays the clips of audio sources. Clips are named ("click", "timeout", "splash", "music").
class Audio {
public:
    virtual ~Audio() = default;
    virtual void play(const std::string& clip, Loop loop) = 0;
    // Mutes and unmutes, from now on and for what plays already. A muted clip plays on unheard
    // (the music keeps its loop, and is heard again where it has got to when unmuted), so the
    // app asks for its sounds as ever and nothing of it starts or stops the music.
    virtual void setSound(const SoundSettings& settings) = 0;
    // Says the line aloud with the platform's speech, in place of a line it is still saying;
    // nothing where the platform has no speech. The app asks only when the user wants it
    // (the preferences' call aloud), whatever the sound effects' and the music's settings.
    virtual void say(const std::string& text) = 0;
};

}  // namespace platform
