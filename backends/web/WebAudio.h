#pragma once

// Sound in the browser through Web Audio, from the clips the shared synthesiser makes.
// Implements: the clips synthesised after the first frame off the page's main thread, in a worker
// that runs the same module with no app in it (the page hands it the compiled module), each
// posted to the page as it is made; where there is no worker, or it fails, in the page's idle
// time, one a task (so no frame waits for them); each handed once to the page's audio buffers
// (library_audio.js); a clip that plays again restarts while the others go on, the music loops,
// each at the synthesiser's volume. Phones start Web Audio suspended: the page resumes it at the
// first touch or key, and the loops asked for before that (the splash's music) start then.
// Muting sets a clip's gain to nothing, so that a muted clip (the music's loop) plays on unheard.
// A line said aloud goes to the browser's speech synthesis (speechSynthesis.speak, with the
// line it is still saying cancelled first), in the page's language.
// Does not: play a one-shot clip asked for before the first touch late (it is dropped), or say
// anything in a browser without speech synthesis.

#include <string>

#include "platform/Audio.h"

namespace web {

class WebAudio final : public platform::Audio {
public:
    WebAudio();
    void play(const std::string& clip, platform::Loop loop) override;
    void setSound(const platform::SoundSettings& settings) override;
    void say(const std::string& text) override;
    // Asks the page to have every clip synthesised; after the first frame.
    void prepare();
    // Synthesises clip `index` of shared::clipNames() and hands it to the page's JavaScript
    // (the page's, or the worker's, which posts it to the page).
    static void synthesise(int index);
};

}  // namespace web
