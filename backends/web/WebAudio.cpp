#include "backends/web/WebAudio.h"

#include <cstdint>

#include "backends/shared/ClipSynthesiser.h"

extern "C" {
// library_audio.js
void kmAudioSetUp(int clips);
void kmAudioPrepare();
void kmAudioClip(int index, const std::int16_t* samples, int frames, int rate, float volume, int music);
void kmAudioPlay(int index, int loop);
void kmAudioSound(int effects, int music);
void kmAudioSay(const char* text);
}

namespace web {

namespace {

// The desktop's rate: the page's audio resamples to the device's own.
constexpr int sampleRate = 44100;

int indexOf(const std::string& clip) {
    const auto& names = shared::clipNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == clip) return static_cast<int>(i);
    return -1;
}

}  // namespace

WebAudio::WebAudio() { kmAudioSetUp(static_cast<int>(shared::clipNames().size())); }

void WebAudio::play(const std::string& clip, platform::Loop loop) {
    int index = indexOf(clip);
    if (index >= 0) kmAudioPlay(index, loop == platform::Loop::Yes ? 1 : 0);
}

void WebAudio::setSound(const platform::SoundSettings& settings) {
    kmAudioSound(settings.effects ? 1 : 0, settings.music ? 1 : 0);
}

void WebAudio::say(const std::string& text) { kmAudioSay(text.c_str()); }

void WebAudio::prepare() { kmAudioPrepare(); }

void WebAudio::synthesise(int index) {
    const auto& names = shared::clipNames();
    if (index < 0 || index >= static_cast<int>(names.size())) return;
    shared::Pcm pcm = shared::synthesiseClip(names[static_cast<std::size_t>(index)], sampleRate);
    const std::string& name = names[static_cast<std::size_t>(index)];
    kmAudioClip(index, pcm.samples.data(), static_cast<int>(pcm.frames()), pcm.rate, shared::clipVolume(name),
                platform::isMusic(name) ? 1 : 0);
}

}  // namespace web
