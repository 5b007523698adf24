#pragma once

// The Android bridge in a browser. The app asks Device::isDevice() before it builds an intent,
// and a browser is no device, so nothing calls this; were it called, each call is answered with
// the values Android would give, and startActivity only logs the chooser it would have opened.

#include <functional>
#include <string>

#include "platform/AndroidBridge.h"

namespace web {

class WebAndroidBridge final : public platform::AndroidBridge {
public:
    explicit WebAndroidBridge(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

    std::string parseUri(const std::string& text) override { return text; }
    std::string fileProviderUri(const std::string& path) override { return path; }
    platform::AndroidChooser createChooser(const platform::AndroidIntent& intent,
                                           const std::string& title) override {
        return {intent, title};
    }
    void startActivity(const platform::AndroidChooser& chooser) override {
        if (log_)
            log_("no Android activity in a browser: the chooser \"" + chooser.title + "\" is not opened");
    }

private:
    std::function<void(const std::string&)> log_;
};

}  // namespace web
