#pragma once

// The Android bridge: the few Android platform objects the app's share builds an intent with
// (Intent, Uri, createChooser, startActivity). Called only on a device; the desktop, the browser
// and the simulated backend answer it without Android.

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
    void putExtra(std::string key, std::string value) {
        extras.emplace_back(std::move(key), std::move(value));
    }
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

    // The static constants of android.content.Intent, with the values Android gives them; a
    // bridge over JNI may read them from the class instead.
    virtual std::string actionSend() { return "android.intent.action.SEND"; }
    virtual std::string extraStream() { return "android.intent.extra.STREAM"; }
    virtual std::string extraSubject() { return "android.intent.extra.SUBJECT"; }
    virtual std::string extraText() { return "android.intent.extra.TEXT"; }
    virtual std::string flagGrantReadUriPermission() { return "FLAG_GRANT_READ_URI_PERMISSION"; }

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
