#pragma once

// The app's four sounds, synthesised at start-up (the app ships no sound files):
// "click" (a short bright tock, like a ball on the table), "timeout" (an umpire's trilled
// whistle), "splash" (a rising four-note chime) and "music" (a calm ten-second loop of
// chords, bass and a plucked arpeggio that joins its end to its start without a seam).
// Pure: interleaved 16-bit stereo at any sample rate; no SDL.

#include <cstdint>
#include <string>
#include <vector>

namespace shared {

struct Pcm {
    int rate = 44100;
    std::vector<std::int16_t> samples;  // interleaved left, right

    std::size_t frames() const { return samples.size() / 2; }
    double seconds() const { return static_cast<double>(frames()) / rate; }
};

// The clip of that name; empty for a name the app does not use.
Pcm synthesiseClip(const std::string& name, int rate);

// "click", "timeout", "splash", "music".
const std::vector<std::string>& clipNames();

// How loud a clip plays, as a share of full volume: the music stays under the rest.
float clipVolume(const std::string& name);

}  // namespace shared
