#include "backends/desktop/DesktopAudio.h"

#include "backends/desktop/FliteVoice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstring>

namespace desktop {

namespace {

constexpr int sampleRate = 44100;

int volumeOf(const std::string& clip) { return static_cast<int>(MIX_MAX_VOLUME * shared::clipVolume(clip)); }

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
    for (std::thread& t : synthesisers_) t.join();
    if (speaker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        speechWake_.notify_one();
        speaker_.join();
    }
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips_)
        if (clip.chunk) Mix_FreeChunk(clip.chunk);
    if (speechChunk_) Mix_FreeChunk(speechChunk_);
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
        beforeOpen_.clear();
        return false;
    }
    open_ = true;
    const auto& names = shared::clipNames();
    // A channel a clip, and the last for the umpire's call.
    speechChannel_ = static_cast<int>(names.size());
    Mix_AllocateChannels(speechChannel_ + 1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < names.size(); ++i) clips_[names[i]].channel = static_cast<int>(i);
        for (auto& [clip, loop] : beforeOpen_) {
            auto it = clips_.find(clip);
            if (it != clips_.end()) it->second.waiting.push_back(loop);
        }
        beforeOpen_.clear();
    }
    applySound();
    // The synthesiser is pure and keeps to its own data: one thread per clip, the short ones
    // done long before the music.
    for (const std::string& name : names)
        synthesisers_.emplace_back([this, name] { deliver(name, shared::synthesiseClip(name, sampleRate)); });
    speaker_ = std::thread([this] { speak(); });
    return true;
}

void DesktopAudio::deliver(const std::string& name, shared::Pcm pcm) {
    std::lock_guard<std::mutex> lock(mutex_);
    Clip& clip = clips_[name];
    clip.pcm = std::move(pcm);
    clip.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.pcm.samples.data()),
                                   static_cast<Uint32>(clip.pcm.samples.size() * sizeof(std::int16_t)));
    clip.ready = clip.chunk != nullptr;
    if (!clip.ready) return;
    Mix_VolumeChunk(clip.chunk, volumeOf(name));
    // SDL_mixer locks the audio device around each play, from whichever thread.
    for (platform::Loop loop : clip.waiting) start(clip, loop);
    clip.waiting.clear();
}

void DesktopAudio::play(const std::string& clip, platform::Loop loop) {
    played_.push_back(clip);
    if (!tried_) {
        beforeOpen_.emplace_back(clip, loop);
        return;
    }
    if (!open_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clips_.find(clip);
    if (it == clips_.end()) return;
    if (it->second.ready) {
        start(it->second, loop);
    } else {
        it->second.waiting.push_back(loop);
    }
}

void DesktopAudio::start(Clip& clip, platform::Loop loop) {
    Mix_PlayChannel(clip.channel, clip.chunk, loop == platform::Loop::Yes ? -1 : 0);
}

void DesktopAudio::say(const std::string& text) {
    said_.push_back(text);
    if (!open_) return;
    // flite is loaded at the first line (a few milliseconds; the voice itself is made on the
    // speaker's thread); without it the call is shown and not said, which is said once.
    if (engine::Status voice = loadVoice(); !voice.ok()) {
        if (!voiceMissingSaid_ && log_) log_(voice.error().message + "; the call is shown on the board only");
        voiceMissingSaid_ = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        nextLine_ = text;
    }
    speechWake_.notify_one();
}

void DesktopAudio::speak() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        speechWake_.wait(lock, [this] { return stopping_ || nextLine_; });
        if (stopping_) return;
        const std::string line = std::move(*nextLine_);
        nextLine_.reset();
        lock.unlock();
        shared::Pcm pcm = speech(line, sampleRate);
        lock.lock();
        // A newer line asked for meanwhile is said instead; an empty one says nothing.
        if (nextLine_ || stopping_ || pcm.samples.empty()) continue;
        Mix_HaltChannel(speechChannel_);
        if (speechChunk_) Mix_FreeChunk(speechChunk_);
        speech_ = std::move(pcm);
        speechChunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(speech_.samples.data()),
                                         static_cast<Uint32>(speech_.samples.size() * sizeof(std::int16_t)));
        if (!speechChunk_) continue;
        Mix_Volume(speechChannel_, MIX_MAX_VOLUME);
        Mix_PlayChannel(speechChannel_, speechChunk_, 0);
        ++spoken_;
    }
}

int DesktopAudio::spoken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return spoken_;
}

bool DesktopAudio::speaking() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_ && speechChunk_ && Mix_Playing(speechChannel_) != 0;
}

void DesktopAudio::setSound(const platform::SoundSettings& settings) {
    sound_ = settings;
    if (open_) applySound();
}

void DesktopAudio::applySound() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, clip] : clips_)
        Mix_Volume(clip.channel,
                   (platform::isMusic(name) ? sound_.music : sound_.effects) ? MIX_MAX_VOLUME : 0);
}

bool DesktopAudio::heard(const std::string& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clips_.find(clip);
    return it != clips_.end() && Mix_Volume(it->second.channel, -1) > 0;
}

bool DesktopAudio::ready(const std::string& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clips_.find(clip);
    return it != clips_.end() && it->second.ready;
}

bool DesktopAudio::playing(const std::string& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clips_.find(clip);
    return it != clips_.end() && it->second.ready && Mix_Playing(it->second.channel) != 0;
}

}  // namespace desktop
