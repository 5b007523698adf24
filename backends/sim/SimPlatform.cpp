#include "backends/sim/SimPlatform.h"

#include <fstream>

namespace sim {

void SimDevice::quit() {
    quit_ = true;
    log_.event("quit");
}

void SimDevice::openUrl(const std::string& url) { log_.event("url", {{"url", url}}); }

engine::Status SimDevice::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return engine::Error{"cannot write " + path};
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return engine::Error{"cannot write " + path};
    return engine::success();
}

engine::Result<std::vector<std::uint8_t>> SimDevice::encodePng(const engine::RgbImage& image) {
    if (!encoder_) return engine::Error{"no PNG encoder"};
    return encoder_(image);
}

void SimDevice::log(const std::string& line) { log_.event("log", {{"line", line}}); }

platform::LocalTime SimDevice::localTime() {
    constexpr std::int64_t day = 24 * 3600;
    std::int64_t s = (timeAtStart_.hour * 3600 + timeAtStart_.minute * 60 + timeAtStart_.second +
                      static_cast<std::int64_t>(log_.now())) %
                     day;
    return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)};
}

void SimDevice::keepScreenAwake(platform::KeepAwake keep) {
    bool awake = keep == platform::KeepAwake::Yes;
    if (awake != screenKeptAwake_) ++screenAwakeChanges_;
    screenKeptAwake_ = awake;
}

void SimAudio::play(const std::string& clip, platform::Loop) { log_.event("sound", {{"clip", clip}}); }

void SimAudio::say(const std::string& text) {
    said_.push_back(text);
    log_.event("say", {{"text", text}});
}

void SimShareSheet::share(const platform::ShareRequest& request) {
    requests_.push_back(request);
    log_.event("share", {{"path", request.filePath}, {"subject", request.subject}, {"text", request.text}});
    if (!open_) focusNotices_.push_back(false);
    open_ = true;
}

bool SimShareSheet::close() {
    if (!open_) return false;
    open_ = false;
    focusNotices_.push_back(true);
    return true;
}

std::optional<bool> SimShareSheet::takeFocusNotice() {
    if (focusNotices_.empty()) return std::nullopt;
    bool notice = focusNotices_.front();
    focusNotices_.pop_front();
    return notice;
}

std::string SimAndroidBridge::fileProviderUri(const std::string& path) {
    // The provider serves the cache folder under a fixed name, as a FileProvider's
    // <cache-path> entry does; blanks are percent-encoded as Uri.Builder would.
    std::string rest = path;
    if (!cacheRoot_.empty() && rest.rfind(cacheRoot_, 0) == 0) rest = rest.substr(cacheRoot_.size());
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    std::string encoded;
    for (char c : rest) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return "content://com.kestrelmark.app.fileprovider/cache/" + encoded;
}

void SimAndroidBridge::startActivity(const platform::AndroidChooser& chooser) {
    started_.push_back(chooser);
    Json extras = Json::object();
    for (auto& [k, v] : chooser.intent.extras) extras[k] = v;
    log_.event("intent", {{"action", chooser.intent.action},
                          {"type", chooser.intent.type},
                          {"extras", extras},
                          {"chooser", chooser.title}});
}

void SimAdvertSdk::op(const char* name) { log_.event("ad", {{"op", name}}); }

void SimAdvertSdk::initialise() {
    ++initialised_;
    op("init");
}

SimAdvertSdk::Handle SimAdvertSdk::createInterstitial(const std::string& placementId) {
    lastPlacement_ = placementId;
    Handle h = next_++;
    adverts_[h] = Advert{};
    op("create");
    return h;
}

void SimAdvertSdk::registerHost(Handle advert, const std::string& host) {
    auto it = adverts_.find(advert);
    if (it != adverts_.end()) it->second.host = host;
}

void SimAdvertSdk::setCallbacks(Handle advert, platform::InterstitialCallbacks callbacks) {
    auto it = adverts_.find(advert);
    if (it != adverts_.end()) it->second.callbacks = std::move(callbacks);
}

void SimAdvertSdk::load(Handle advert) {
    auto it = adverts_.find(advert);
    if (it == adverts_.end()) return;
    it->second.loading = true;
    op("load");
}

void SimAdvertSdk::show(Handle advert) {
    op("show");
    auto it = adverts_.find(advert);
    if (it == adverts_.end() || !it->second.loaded || shown_) return;
    it->second.loaded = false;
    shown_ = lastShown_ = advert;
    // The impression is reported once the advert is on screen.
    if (auto cb = it->second.callbacks.impression) cb();
}

void SimAdvertSdk::release(Handle advert) {
    // A released advert that is on screen goes with it.
    if (shown_ == advert) shown_ = 0;
    if (adverts_.erase(advert)) op("release");
}

platform::InterstitialCallbacks SimAdvertSdk::callbacksOf(Handle advert) {
    auto it = adverts_.find(advert);
    return it == adverts_.end() ? platform::InterstitialCallbacks{} : it->second.callbacks;
}

bool SimAdvertSdk::loading() const {
    for (const auto& [handle, advert] : adverts_)
        if (advert.loading) return true;
    return false;
}

bool SimAdvertSdk::fill() {
    // Callbacks may create, load or release adverts: settle the list before calling any.
    std::vector<Handle> done;
    for (auto& [h, a] : adverts_)
        if (a.loading) {
            a.loading = false;
            a.loaded = true;
            done.push_back(h);
        }
    for (Handle h : done)
        if (auto cb = callbacksOf(h).loaded) cb();
    return !done.empty();
}

bool SimAdvertSdk::fail(const std::string& error) {
    std::vector<Handle> done;
    for (auto& [h, a] : adverts_)
        if (a.loading) {
            a.loading = false;
            done.push_back(h);
        }
    for (Handle h : done)
        if (auto cb = callbacksOf(h).failed) cb(error);
    return !done.empty();
}

bool SimAdvertSdk::click() {
    if (!shown_) return false;
    if (auto cb = callbacksOf(shown_).clicked) cb();
    return true;
}

bool SimAdvertSdk::close() {
    if (!shown_) return false;
    auto callbacks = callbacksOf(shown_);
    shown_ = 0;
    if (callbacks.closed) callbacks.closed();
    return true;
}

bool SimAdvertSdk::destroyActivity() {
    Handle h = shown_ ? shown_ : lastShown_;
    if (!h) return false;
    auto callbacks = callbacksOf(h);
    shown_ = 0;
    if (callbacks.activityDestroyed) callbacks.activityDestroyed();
    return true;
}

void SimLiveFeed::publishState(const std::string& json) { sent_.push_back({Sent::Kind::State, json, {}}); }

void SimLiveFeed::publishEvent(const std::string& json) { sent_.push_back({Sent::Kind::Event, json, {}}); }

void SimLiveFeed::publishResult(const std::string& match, const std::string& json) {
    sent_.push_back({Sent::Kind::Result, json, match});
}

void SimLiveFeed::turnOn(std::string table) {
    on_ = true;
    table_ = std::move(table);
    status_.link = platform::LiveLink::Connected;
    status_.connections = 1;
}

}  // namespace sim
