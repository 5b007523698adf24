#pragma once

// Sound on a desktop with SDL2_mixer. Each clip plays on a channel of its own, so playing a
// clip again restarts it (as an audio player's Play does) while other clips go on; the
// music loops on its channel at a lower volume.
// Implements: the device opened once (clips synthesised then), plays asked for before that
// kept and played once it is open, a missing audio device logged once (the app runs silent).
// Does not: mix a clip with itself, or follow a device that appears later.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backends/shared/ClipSynthesiser.h"
#include "platform/Audio.h"

struct Mix_Chunk;

namespace desktop {

class DesktopAudio final : public platform::Audio {
public:
    using Logger = std::function<void(const std::string&)>;
    explicit DesktopAudio(Logger log) : log_(std::move(log)) {}
    ~DesktopAudio() override;
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    // Opens the audio device and synthesises the clips; false (and one log line) when
    // there is no device. Called once; later calls return the first answer.
    bool open();
    bool silent() const { return tried_ && !open_; }

    void play(const std::string& clip, platform::Loop loop) override;

    // Clips played, in order (for the tests of a silent run, which still count them).
    const std::vector<std::string>& played() const { return played_; }

private:
    void start(const std::string& clip, platform::Loop loop);

    Logger log_;
    bool tried_ = false;
    bool open_ = false;
    std::map<std::string, shared::Pcm> pcm_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, int> channels_;
    std::vector<std::pair<std::string, platform::Loop>> waiting_;
    std::vector<std::string> played_;
};

}  // namespace desktop
