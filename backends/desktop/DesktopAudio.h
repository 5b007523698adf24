#pragma once

// Sound on a desktop with SDL2_mixer. Each clip plays on a channel of its own, so playing a
// clip again restarts it (as an audio player's Play does) while other clips go on; the
// music loops on its channel at a lower volume.
// Implements: the device opened once, after the first frame; the clips synthesised each on a
// thread of its own, so that the window takes input meanwhile (the music takes a tenth of a
// second); every play asked for before its clip is ready kept and played the moment it is
// (so the music starts when it is ready); muting the effects and the music by their channels'
// volume, so that a muted clip plays on unheard; a missing audio device logged once (the app
// runs silent); a line said aloud (the umpire's call) synthesised with flite (FliteVoice.h) on
// a thread of its own and played on a channel of its own, at full volume whatever the mute
// settings, a newer line cutting short the one still said or still being made.
// Does not: mix a clip with itself, follow a device that appears later, or say a line asked
// for before the device is open.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/shared/ClipSynthesiser.h"
#include "platform/Audio.h"

struct Mix_Chunk;

namespace desktop {

class DesktopAudio final : public platform::Audio {
public:
    using Logger = std::function<void(const std::string&)>;
    explicit DesktopAudio(Logger log) : log_(std::move(log)) {}
    // Waits for the clips still being synthesised.
    ~DesktopAudio() override;
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    // Opens the audio device and starts synthesising the clips; false (and one log line)
    // when there is no device. Called once; later calls return the first answer.
    bool open();
    bool silent() const { return tried_ && !open_; }

    void play(const std::string& clip, platform::Loop loop) override;
    void setSound(const platform::SoundSettings& settings) override;
    void say(const std::string& text) override;

    // Clips played, in order (for the tests of a silent run, which still count them).
    const std::vector<std::string>& played() const { return played_; }
    // Lines asked to be said, in order; how many have started to be heard; whether one is heard now.
    const std::vector<std::string>& said() const { return said_; }
    int spoken();
    bool speaking();
    // Whether the clip is synthesised and can play, and whether it is playing now.
    bool ready(const std::string& clip);
    bool playing(const std::string& clip);
    // Whether the clip is heard when it plays (its channel's volume is up).
    bool heard(const std::string& clip);

private:
    struct Clip {
        shared::Pcm pcm;
        Mix_Chunk* chunk = nullptr;
        int channel = 0;
        bool ready = false;
        std::vector<platform::Loop> waiting;  // plays asked for before it was ready
    };
    // On a synthesiser's thread: the clip is ready, and its waiting plays start.
    void deliver(const std::string& name, shared::Pcm pcm);
    void start(Clip& clip, platform::Loop loop);
    // The channels' volumes as the settings say; the device is open.
    void applySound();
    // The speaker's thread: synthesises the latest line asked for and plays it.
    void speak();

    Logger log_;
    bool tried_ = false;
    bool open_ = false;
    std::vector<std::pair<std::string, platform::Loop>> beforeOpen_;
    std::vector<std::string> played_;
    platform::SoundSettings sound_;
    // The clips are shared with the synthesisers' threads, under the mutex.
    std::mutex mutex_;
    std::map<std::string, Clip> clips_;
    std::vector<std::thread> synthesisers_;
    // The umpire's call: the next line to say (shared with the speaker's thread, under the
    // mutex), and the line heard now.
    std::vector<std::string> said_;
    bool voiceMissingSaid_ = false;
    std::optional<std::string> nextLine_;
    bool stopping_ = false;
    std::condition_variable speechWake_;
    shared::Pcm speech_;
    Mix_Chunk* speechChunk_ = nullptr;
    int speechChannel_ = 0;
    int spoken_ = 0;
    std::thread speaker_;
};

}  // namespace desktop
