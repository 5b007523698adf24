#pragma once

// The Android bridge where there is no Android: on a desktop and in a browser.
// Implements: the values Android would give (a parsed address is the text itself, a chooser
// holds its intent and title), a file's own address standing in for the file provider's,
// and a startActivity that opens nothing and logs the chooser it would have opened.
// Does not: reach any activity. The app asks Device::isDevice() before it builds an intent,
// so only a desktop run as on a device (--device) calls it; a browser is never a device.

#include <functional>
#include <string>

#include "platform/AndroidBridge.h"

namespace shared {

class StandInAndroidBridge final : public platform::AndroidBridge {
public:
    using Log = std::function<void(const std::string&)>;
    using FileAddress = std::function<std::string(const std::string& path)>;

    // `where` names the place in the log line ("on a desktop"); `fileAddress` gives a file's
    // address in place of the file provider's (the path itself when none is given).
    StandInAndroidBridge(std::string where, Log log, FileAddress fileAddress = {})
        : where_(std::move(where)), log_(std::move(log)), fileAddress_(std::move(fileAddress)) {}

    std::string parseUri(const std::string& text) override { return text; }
    std::string fileProviderUri(const std::string& path) override;
    platform::AndroidChooser createChooser(const platform::AndroidIntent& intent,
                                           const std::string& title) override {
        return {intent, title};
    }
    void startActivity(const platform::AndroidChooser& chooser) override;

private:
    std::string where_;
    Log log_;
    FileAddress fileAddress_;
};

}  // namespace shared
