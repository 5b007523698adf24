#include "backends/desktop/DesktopAudio.h"

#include "backends/desktop/FliteVoice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace desktop {

namespace {

constexpr int sampleRate = 44100;

int volumeOf(const std::string& clip) {
    return static_cast<int>(SDL_MIX_MAXVOLUME * shared::clipVolume(clip));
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
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DesktopAudio::mix(void* self, Uint8* stream, int bytes) {
    auto& channels = static_cast<DesktopAudio*>(self)->channels_;
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    const std::size_t wanted = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
    // Channel by channel, each at its clip's volume times its own, added with clipping.
    for (Channel& c : channels) {
        const int volume = c.volume * c.clipVolume / SDL_MIX_MAXVOLUME;
        for (std::size_t at = 0; c.samples && at < wanted;) {
            const std::size_t n = std::min(wanted - at, c.length - c.position);
            if (volume > 0)
                SDL_MixAudioFormat(stream + at * sizeof(std::int16_t),
                                   reinterpret_cast<const Uint8*>(c.samples + c.position), AUDIO_S16SYS,
                                   static_cast<Uint32>(n * sizeof(std::int16_t)), volume);
            c.position += n;
            at += n;
            if (c.position < c.length) continue;
            c.position = 0;
            if (!c.loop) c.samples = nullptr;
        }
    }
}

bool DesktopAudio::open() {
    if (tried_) return open_;
    tried_ = true;
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else {
        silenceAlsa();
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = mix;
        wanted.userdata = this;
        // No changes allowed: SDL converts to whatever the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) {
            why = SDL_GetError();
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
    channels_.resize(names.size() + 1);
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
    SDL_PauseAudioDevice(device_, 0);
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
    clip.ready = true;
    SDL_LockAudioDevice(device_);
    channels_[clip.channel].clipVolume = volumeOf(name);
    SDL_UnlockAudioDevice(device_);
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

// From whichever thread: the audio device's lock keeps the audio thread out meanwhile.
void DesktopAudio::start(Clip& clip, platform::Loop loop) {
    SDL_LockAudioDevice(device_);
    Channel& c = channels_[clip.channel];
    c.samples = clip.pcm.samples.empty() ? nullptr : clip.pcm.samples.data();
    c.length = clip.pcm.samples.size();
    c.position = 0;
    c.loop = loop == platform::Loop::Yes;
    SDL_UnlockAudioDevice(device_);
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
        // The line still heard stops before its samples go; the new one plays at full volume.
        SDL_LockAudioDevice(device_);
        channels_[speechChannel_] = Channel{};
        SDL_UnlockAudioDevice(device_);
        speech_ = std::move(pcm);
        SDL_LockAudioDevice(device_);
        Channel& c = channels_[speechChannel_];
        c.samples = speech_.samples.data();
        c.length = speech_.samples.size();
        c.clipVolume = SDL_MIX_MAXVOLUME;
        SDL_UnlockAudioDevice(device_);
        speechReady_ = true;
        ++spoken_;
    }
}

int DesktopAudio::spoken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return spoken_;
}

bool DesktopAudio::speaking() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || !speechReady_) return false;
    SDL_LockAudioDevice(device_);
    const bool on = channels_[speechChannel_].samples != nullptr;
    SDL_UnlockAudioDevice(device_);
    return on;
}

void DesktopAudio::setSound(const platform::SoundSettings& settings) {
    sound_ = settings;
    if (open_) applySound();
}

void DesktopAudio::applySound() {
    std::lock_guard<std::mutex> lock(mutex_);
    SDL_LockAudioDevice(device_);
    for (const auto& [name, clip] : clips_)
        channels_[clip.channel].volume =
            (platform::isMusic(name) ? sound_.music : sound_.effects) ? SDL_MIX_MAXVOLUME : 0;
    SDL_UnlockAudioDevice(device_);
}

bool DesktopAudio::heard(const std::string& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clips_.find(clip);
    if (it == clips_.end()) return false;
    SDL_LockAudioDevice(device_);
    const bool up = channels_[it->second.channel].volume > 0;
    SDL_UnlockAudioDevice(device_);
    return up;
}

bool DesktopAudio::ready(const std::string& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clips_.find(clip);
    return it != clips_.end() && it->second.ready;
}

bool DesktopAudio::playing(const std::string& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clips_.find(clip);
    if (it == clips_.end() || !it->second.ready) return false;
    SDL_LockAudioDevice(device_);
    const bool on = channels_[it->second.channel].samples != nullptr;
    SDL_UnlockAudioDevice(device_);
    return on;
}

}  // namespace desktop
