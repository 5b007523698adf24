#pragma once

// Speech on a desktop with flite and its US English voice "slt" (Debian's flite1-dev, linked as
// its shared libraries): the umpire's call said aloud.
// Implements: a line of text made into speech, as the desktop's audio plays it (16-bit stereo at
// the device's rate) or as a WAV file (flite's own rate, mono). Either may be called from any
// thread: the voice is made once, and one line is synthesised at a time.
// Does not: speak a language other than English, or read the app's accented letters as such.

#include <string>

#include "backends/shared/ClipSynthesiser.h"
#include "engine/Result.h"

namespace desktop {

// The line said by the voice, resampled to `rate`; no samples for a line with nothing to say.
shared::Pcm speech(const std::string& text, int rate);

// Writes the line said by the voice to a WAV file at `path`; an error names the file.
engine::Status writeSpeech(const std::string& text, const std::string& path);

}  // namespace desktop
