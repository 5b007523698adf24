#pragma once

// The device services of a desktop.
// Implements: network reachability from the machine's interfaces (looked at no more than
// once a second, or fixed by --network), quit, opening a web address with the desktop's
// handler (SDL_OpenURL, no shell), the local date (or a fixed one) and time, the window's size in
// pixels, the cache folder, writing files, PNG encoding, "is a device" (false unless
// --device), the app log, and the screen kept awake (SDL's screen saver switched off while
// the app asks, on again otherwise: SDL's own default of keeping it off is undone at start).

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "backends/desktop/AppLog.h"
#include "platform/Device.h"

namespace desktop {

enum class NetworkMode { Machine, AlwaysOn, AlwaysOff };

class DesktopDevice final : public platform::Device {
public:
    struct Settings {
        std::string cachePath;
        bool isDevice = false;
        std::optional<platform::LocalDate> date;
        NetworkMode network = NetworkMode::Machine;
    };
    DesktopDevice(Settings settings, AppLog& log);

    bool networkReachable() override;
    void quit() override { quitRequested_ = true; }
    void openUrl(const std::string& url) override;
    platform::LocalDate localDate() override;
    platform::LocalTime localTime() override;
    engine::Size screenSize() override { return screenSize_ ? screenSize_() : engine::Size{1280, 720}; }
    std::string temporaryCachePath() override { return settings_.cachePath; }
    engine::Status writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
    // Each part goes to the file as it comes.
    engine::Status writeFileFrom(const std::string& path,
                                 const std::function<void(const FileParts&)>& make) override;
    engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) override;
    bool isDevice() override { return settings_.isDevice; }
    void log(const std::string& line) override { log_.line(line); }
    void keepScreenAwake(platform::KeepAwake keep) override;

    void setScreenSize(std::function<engine::Size()> size) { screenSize_ = std::move(size); }
    bool quitRequested() const { return quitRequested_; }

private:
    Settings settings_;
    AppLog& log_;
    bool quitRequested_ = false;
    std::function<engine::Size()> screenSize_;
    std::optional<bool> reachable_;
    std::chrono::steady_clock::time_point checkedAt_;
};

}  // namespace desktop
