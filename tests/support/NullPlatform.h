#pragma once

// A platform for the engine's own tests: every service the runtime may reach, each doing
// nothing, but for the device's log, which keeps its lines for the test to read, and the
// lasting store, which keeps its entries in memory unless the test gives another.

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace testing_support {

class NullDevice final : public platform::Device {
public:
    bool networkReachable() override { return false; }
    void quit() override {}
    void openUrl(const std::string&) override {}
    platform::LocalDate localDate() override { return {}; }
    platform::LocalTime localTime() override { return {}; }
    engine::Size screenSize() override { return {1280, 720}; }
    std::string temporaryCachePath() override { return {}; }
    engine::Status writeFile(const std::string& path, const std::vector<std::uint8_t>&) override {
        return engine::Error{"cannot write " + path};
    }
    engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage&) override {
        return engine::Error{"no PNG encoder"};
    }
    bool isDevice() override { return false; }
    void log(const std::string& line) override { logged.push_back(line); }
    void keepScreenAwake(platform::KeepAwake) override {}

    std::vector<std::string> logged;
};

class NullAudio final : public platform::Audio {
public:
    void play(const std::string&, platform::Loop) override {}
    void setSound(const platform::SoundSettings&) override {}
    void say(const std::string&) override {}
};

class NullShareSheet final : public platform::ShareSheet {
public:
    void share(const platform::ShareRequest&) override {}
};

class NullAndroidBridge final : public platform::AndroidBridge {
public:
    std::string parseUri(const std::string& text) override { return text; }
    std::string fileProviderUri(const std::string& path) override { return path; }
    platform::AndroidChooser createChooser(const platform::AndroidIntent& intent,
                                           const std::string& title) override {
        return {intent, title};
    }
    void startActivity(const platform::AndroidChooser&) override {}
};

// No advert ever loads, so none ever covers the screen.
class NullAdvertSdk final : public platform::AdvertSdk {
public:
    void initialise() override {}
    Handle createInterstitial(const std::string&) override { return 0; }
    void registerHost(Handle, const std::string&) override {}
    void setCallbacks(Handle, platform::InterstitialCallbacks) override {}
    void load(Handle) override {}
    void show(Handle) override {}
    void release(Handle) override {}
    bool covering() override { return false; }
};

struct NullPlatform {
    // Before bundle(): the runtime keeps what bundle() gave it.
    void useLastingStore(platform::LastingStore& store) { lasting = &store; }
    platform::Platform bundle() { return {device, audio, shareSheet, android, ads, *lasting, live}; }

    NullDevice device;
    NullAudio audio;
    NullShareSheet shareSheet;
    NullAndroidBridge android;
    NullAdvertSdk ads;
    platform::MemoryLastingStore memoryLasting;
    platform::LastingStore* lasting = &memoryLasting;
    platform::NoLiveFeed live;
};

}  // namespace testing_support
