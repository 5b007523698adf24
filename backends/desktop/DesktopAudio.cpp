#include "backends/desktop/DesktopAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstring>

namespace desktop {

namespace {

constexpr int sampleRate = 44100;

int volumeOf(const std::string& clip) {
    return static_cast<int>(MIX_MAX_VOLUME * shared::clipVolume(clip));
}

extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints a paragraph to standard error when it finds no sound card. The app says so
// in one line of its own, so ALSA's are turned off (its library is already loaded by SDL).
void silenceAlsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "alsa") != 0) return;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (void* set = dlsym(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(Handler)>(set)(quietAlsa);
    dlclose(alsa);
}

}  // namespace

DesktopAudio::~DesktopAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DesktopAudio::open() {
    if (tried_) return open_;
    tried_ = true;
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else {
        silenceAlsa();
        if (Mix_OpenAudioDevice(sampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
            why = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (!why.empty()) {
        if (log_) log_("no audio device (" + why + "); the app runs silent");
        waiting_.clear();
        return false;
    }
    open_ = true;
    const auto& names = shared::clipNames();
    Mix_AllocateChannels(static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        shared::Pcm& pcm = pcm_[names[i]] = shared::synthesiseClip(names[i], sampleRate);
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.samples.data()),
                                             static_cast<Uint32>(pcm.samples.size() * sizeof(std::int16_t)));
        if (!chunk) continue;
        Mix_VolumeChunk(chunk, volumeOf(names[i]));
        chunks_[names[i]] = chunk;
        channels_[names[i]] = static_cast<int>(i);
    }
    for (auto& [clip, loop] : waiting_) start(clip, loop);
    waiting_.clear();
    return true;
}

void DesktopAudio::play(const std::string& clip, platform::Loop loop) {
    played_.push_back(clip);
    if (!tried_) {
        waiting_.emplace_back(clip, loop);
        return;
    }
    if (open_) start(clip, loop);
}

void DesktopAudio::start(const std::string& clip, platform::Loop loop) {
    auto chunk = chunks_.find(clip);
    if (chunk == chunks_.end()) return;
    Mix_PlayChannel(channels_[clip], chunk->second, loop == platform::Loop::Yes ? -1 : 0);
}

}  // namespace desktop
