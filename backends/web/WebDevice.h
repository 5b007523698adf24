#pragma once

// The device services of a browser.
// Implements: network reachability from the browser (navigator.onLine, then its online and
// offline events), quit (the page shows that the app has closed: a page cannot close itself,
// and the browser's back button then leaves it), web addresses opened in a new tab (with the
// page's one-tap "Open" prompt where the browser refuses a tab without a fresh tap), the local
// date in the browser's time zone, the canvas's size in pixels, the cache folder in the
// module's memory (/tmp/kestrelmark), writing files there, PNG encoding through a canvas, "is
// a device" (false: the app shares through the share sheet, never an Android intent), the app
// log on the browser's console, and the screen kept awake through the page's wake lock (taken
// again whenever the page becomes visible, since the browser lets go of it when hidden), and
// the app's announcements in the page's live region for a screen reader.
// Does not: keep the cache folder past the visit.

#include <functional>

#include "platform/Device.h"

namespace web {

class WebDevice final : public platform::Device {
public:
    WebDevice();

    bool networkReachable() override { return online_; }
    void quit() override;
    void openUrl(const std::string& url) override;
    platform::LocalDate localDate() override;
    platform::LocalTime localTime() override;
    engine::Size screenSize() override { return screenSize_ ? screenSize_() : engine::Size{1280, 720}; }
    std::string temporaryCachePath() override { return cachePath; }
    engine::Status writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
    engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) override;
    bool isDevice() override { return false; }
    void log(const std::string& line) override;
    void keepScreenAwake(platform::KeepAwake keep) override;
    // Into the page's polite live region (library_mirror.js).
    void announce(const std::string& line) override;

    void setOnline(bool online) { online_ = online; }
    void setScreenSize(std::function<engine::Size()> size) { screenSize_ = std::move(size); }
    bool quitRequested() const { return quit_; }

    static constexpr const char* cachePath = "/tmp/kestrelmark";

private:
    bool online_ = true;
    bool quit_ = false;
    std::function<engine::Size()> screenSize_;
};

// An RGB picture as PNG bytes, encoded by the browser.
engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image);

}  // namespace web
