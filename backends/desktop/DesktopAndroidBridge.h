#pragma once

// The Android bridge on a desktop. The app asks Device::isDevice() before it builds an
// intent, so on a desktop nothing calls this; with --device (running as on a phone) each
// call is answered with the values Android would give and logged, and startActivity only
// logs the chooser it would have opened.

#include <functional>
#include <string>

#include "platform/AndroidBridge.h"

namespace desktop {

class DesktopAndroidBridge final : public platform::AndroidBridge {
public:
    explicit DesktopAndroidBridge(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

    std::string parseUri(const std::string& text) override { return text; }
    std::string fileProviderUri(const std::string& path) override;
    platform::AndroidChooser createChooser(const platform::AndroidIntent& intent,
                                           const std::string& title) override {
        return {intent, title};
    }
    void startActivity(const platform::AndroidChooser& chooser) override;

private:
    std::function<void(const std::string&)> log_;
};

}  // namespace desktop
