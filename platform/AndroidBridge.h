#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// android.content.Intent as the app builds it through the bridge.
struct AndroidIntent {
    std::string action;
    std::string type;
    std::vector<std::pair<std::string, std::string>> extras;  // in the order put
    std::vector<std::string> flags;

    void setAction(std::string a) { action = std::move(a); }
    void setType(std::string t) { type = std::move(t); }
    void putExtra(std::string key, std::string value) { extras.emplace_back(std::move(key), std::move(value)); }
    void addFlags(std::string flag) { flags.push_back(std::move(flag)); }
};

// Intent.createChooser(intent, title).
struct AndroidChooser {
    AndroidIntent intent;
    std::string title;
};

// The bridge to Android's platform objects and the current activity. Never called on a
// desktop: the callers ask Device::isDevice() first.
class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;

    // The static constants of android.content.Intent.
    virtual std::string actionSend() = 0;
    virtual std::string extraStream() = 0;
    virtual std::string extraSubject() = 0;
    virtual std::string extraText() = 0;
    virtual std::string flagGrantReadUriPermission() = 0;

    // android.net.Uri.parse.
    virtual std::string parseUri(const std::string& text) = 0;
    // The content:// address of a file of the app's cache through its file provider.
    virtual std::string fileProviderUri(const std::string& path) = 0;
    // Intent.createChooser.
    virtual AndroidChooser createChooser(const AndroidIntent& intent, const std::string& title) = 0;
    // The current activity's startActivity.
    virtual void startActivity(const AndroidChooser& chooser) = 0;
};

}  // namespace platform
