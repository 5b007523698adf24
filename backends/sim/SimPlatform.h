#pragma once

// The simulated platform: every service the app can ask for, recorded as events.
// Implements: Device (reachability, quit, URLs, date, screen size, cache folder, file
// writing, PNG through an injected encoder, device flag, log; the screen kept awake is
// recorded for tests, not printed), Audio, ShareSheet (takes the focus, gives it back on
// `share close`), AndroidBridge (recorded, content:// through a file provider), AdvertSdk
// (loads complete only when the script says `ads fill`), a lasting store in memory, a
// LiveFeed (off unless a test turns it on; then it records what the app publishes and shows).
// Does not: draw, play sound, or reach any network.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/EventLog.h"
#include "platform/Platform.h"

namespace sim {

class SimDevice final : public platform::Device {
public:
    using PngEncoder = std::function<engine::Result<std::vector<std::uint8_t>>(const engine::RgbImage&)>;

    explicit SimDevice(EventLog& log) : log_(log) {}

    bool networkReachable() override { return network_; }
    void quit() override;
    void openUrl(const std::string& url) override;
    platform::LocalDate localDate() override { return date_; }
    // The time of day set at the start, moved on by the virtual clock (the date stays).
    platform::LocalTime localTime() override;
    engine::Size screenSize() override { return size_; }
    std::string temporaryCachePath() override { return cache_; }
    engine::Status writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
    engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) override;
    bool isDevice() override { return device_; }
    void log(const std::string& line) override;
    void keepScreenAwake(platform::KeepAwake keep) override;
    // Kept for the tests, never printed: the driver's output stays what it was.
    void announce(const std::string& line) override { announced_.push_back(line); }

    void setNetwork(bool reachable) { network_ = reachable; }
    void setDate(platform::LocalDate date) { date_ = date; }
    void setTimeAtStart(platform::LocalTime time) { timeAtStart_ = time; }
    void setScreenSize(engine::Size size) { size_ = size; }
    void setCachePath(std::string path) { cache_ = std::move(path); }
    void setIsDevice(bool device) { device_ = device; }
    void setPngEncoder(PngEncoder encoder) { encoder_ = std::move(encoder); }
    bool quitRequested() const { return quit_; }
    // Whether the app asks now that the screen stay awake, and how often it has changed its mind.
    bool screenKeptAwake() const { return screenKeptAwake_; }
    int screenAwakeChanges() const { return screenAwakeChanges_; }
    const std::vector<std::string>& announced() const { return announced_; }

private:
    EventLog& log_;
    std::vector<std::string> announced_;
    bool network_ = true;
    bool screenKeptAwake_ = false;
    int screenAwakeChanges_ = 0;
    bool quit_ = false;
    bool device_ = false;
    platform::LocalDate date_;
    platform::LocalTime timeAtStart_;
    engine::Size size_{1280, 720};
    std::string cache_;  // none until one is set
    PngEncoder encoder_;
};

// Every clip the app plays is a "sound" event, muted or not: the sound the app asked for. What
// is muted is kept, for the tests, and says which of them would be heard. Every line said
// aloud is a "say" event.
class SimAudio final : public platform::Audio {
public:
    explicit SimAudio(EventLog& log) : log_(log) {}
    void play(const std::string& clip, platform::Loop loop) override;
    void setSound(const platform::SoundSettings& settings) override { sound_ = settings; }
    // A "say" event with the line; kept for the tests too.
    void say(const std::string& text) override;

    const platform::SoundSettings& sound() const { return sound_; }
    const std::vector<std::string>& said() const { return said_; }
    bool heard(const std::string& clip) const {
        return platform::isMusic(clip) ? sound_.music : sound_.effects;
    }

private:
    EventLog& log_;
    platform::SoundSettings sound_;
    std::vector<std::string> said_;
};

// The share sheet comes up over the app and takes the focus; `share close` gives it back.
// Focus notices reach the app between frames, as a phone delivers them.
class SimShareSheet final : public platform::ShareSheet {
public:
    explicit SimShareSheet(EventLog& log) : log_(log) {}
    void share(const platform::ShareRequest& request) override;

    bool open() const { return open_; }
    // The sheet goes away: the app regains the focus.
    bool close();
    // Focus notices waiting for delivery: true gained, false lost.
    std::optional<bool> takeFocusNotice();
    const std::vector<platform::ShareRequest>& requests() const { return requests_; }

private:
    EventLog& log_;
    bool open_ = false;
    std::deque<bool> focusNotices_;
    std::vector<platform::ShareRequest> requests_;
};

class SimAndroidBridge final : public platform::AndroidBridge {
public:
    explicit SimAndroidBridge(EventLog& log) : log_(log) {}

    std::string parseUri(const std::string& text) override { return text; }
    std::string fileProviderUri(const std::string& path) override;
    platform::AndroidChooser createChooser(const platform::AndroidIntent& intent,
                                           const std::string& title) override {
        return {intent, title};
    }
    void startActivity(const platform::AndroidChooser& chooser) override;

    const std::vector<platform::AndroidChooser>& started() const { return started_; }
    void setCacheRoot(std::string root) { cacheRoot_ = std::move(root); }

private:
    EventLog& log_;
    std::string cacheRoot_;
    std::vector<platform::AndroidChooser> started_;
};

class SimAdvertSdk final : public platform::AdvertSdk {
public:
    explicit SimAdvertSdk(EventLog& log) : log_(log) {}

    void initialise() override;
    Handle createInterstitial(const std::string& placementId) override;
    void registerHost(Handle advert, const std::string& host) override;
    void setCallbacks(Handle advert, platform::InterstitialCallbacks callbacks) override;
    void load(Handle advert) override;
    void show(Handle advert) override;
    void release(Handle advert) override;
    bool covering() override { return shown_ != 0; }

    // The script's `ads …` commands. Each returns false when there was nothing to act on.
    bool fill();
    bool fail(const std::string& error);
    bool click();
    bool close();
    bool destroyActivity();

    // Whether an advert load is under way, for `ads fill` or `ads fail` to complete.
    bool loading() const;
    int initialiseCount() const { return initialised_; }
    std::size_t liveCount() const { return adverts_.size(); }
    const std::string& lastPlacement() const { return lastPlacement_; }

private:
    struct Advert {
        std::string host;
        platform::InterstitialCallbacks callbacks;
        bool loading = false;
        bool loaded = false;
    };
    void op(const char* name);
    platform::InterstitialCallbacks callbacksOf(Handle advert);

    EventLog& log_;
    int initialised_ = 0;
    Handle next_ = 1;
    Handle shown_ = 0;
    Handle lastShown_ = 0;
    std::string lastPlacement_;
    std::map<Handle, Advert> adverts_;
};

// A live feed that keeps what it is given, in order, and sends nothing anywhere. The script
// driver's output never shows it.
class SimLiveFeed final : public platform::LiveFeed {
public:
    struct Sent {
        enum class Kind { State, Event, Result } kind;
        std::string json;
        std::string match;  // a result's
    };

    bool on() const override { return on_; }
    platform::LiveStatus status() const override { return status_; }
    std::string table() const override { return table_; }
    void publishState(const std::string& json) override;
    void publishEvent(const std::string& json) override;
    void publishResult(const std::string& match, const std::string& json) override;
    std::int64_t wallClockMs() override { return wallClockMs_; }
    void showMark(const std::string& text) override { mark_ = text; }
    void poll() override { ++polls_; }

    // Publishing to "VENUE/TABLE" from now on, connected.
    void turnOn(std::string table);
    void setStatus(platform::LiveStatus status) { status_ = std::move(status); }
    void setWallClockMs(std::int64_t ms) { wallClockMs_ = ms; }

    const std::vector<Sent>& sent() const { return sent_; }
    const std::string& mark() const { return mark_; }
    std::int64_t polls() const { return polls_; }

private:
    bool on_ = false;
    std::string table_;
    platform::LiveStatus status_;
    std::vector<Sent> sent_;
    std::string mark_;
    std::int64_t wallClockMs_ = 1'767'225'600'000;  // 2026-01-01 00:00 UTC
    std::int64_t polls_ = 0;
};

// The services together, as the runtime takes them. The lasting store is one in memory
// unless another is given (the driver's --store gives the SQLite file's), and the live feed
// the recording one unless a program that publishes for real gives its own.
struct SimPlatform {
    explicit SimPlatform(EventLog& log) : device(log), audio(log), shareSheet(log), android(log), ads(log) {}

    platform::Platform bundle() { return {device, audio, shareSheet, android, ads, *lasting, *liveFeed}; }
    // Before bundle(): the runtime keeps what bundle() gave it.
    void useLastingStore(platform::LastingStore& store) { lasting = &store; }
    void useLiveFeed(platform::LiveFeed& feed) { liveFeed = &feed; }

    SimDevice device;
    SimAudio audio;
    SimShareSheet shareSheet;
    SimAndroidBridge android;
    SimAdvertSdk ads;
    platform::MemoryLastingStore memoryLasting;
    platform::LastingStore* lasting = &memoryLasting;
    SimLiveFeed live;
    platform::LiveFeed* liveFeed = &live;
};

}  // namespace sim
