#pragma once

// Speech on a desktop with flite and its US English voice "slt" (Debian's libflite1, loaded when
// a line is first said rather than linked): the umpire's call said aloud.
// Implements: a line of text made into speech, as the desktop's audio plays it (16-bit stereo at
// the device's rate) or as a WAV file (flite's own rate, mono). Either may be called from any
// thread: the voice is made once, and one line is synthesised at a time.
// Does not: speak a language other than English, or read the app's accented letters as such.

#include <string>

#include "backends/shared/ClipSynthesiser.h"
#include "engine/Result.h"

namespace desktop {

// Loads flite's libraries on the first call (later calls give the same answer); an error names
// the library and the Debian package to install.
engine::Status loadVoice();

// The line said by the voice, resampled to `rate`; no samples for a line with nothing to say,
// or without flite.
shared::Pcm speech(const std::string& text, int rate);

// Writes the line said by the voice to a WAV file at `path`; an error names the file.
engine::Status writeSpeech(const std::string& text, const std::string& path);

}  // namespace desktop
