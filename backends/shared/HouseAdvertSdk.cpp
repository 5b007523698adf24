#include "backends/shared/HouseAdvertSdk.h"

#include <algorithm>
#include <vector>

namespace shared {

namespace {

// The keys that close a shown advert besides the back key: what a clicker or a gamepad sends
// for OK and for points, so that an umpire with nothing else in hand is never stuck.
const char* const closingKeys[] = {"Return", "Keypad Enter", "PageUp", "PageDown", "Pad a", "Pad b"};

std::unique_ptr<engine::Element> advertView() {
    using namespace build;
    const AdvertPlaces wide = advertPlacesOn(engine::canvasShape(engine::Layout::Wide));
    const AdvertPlaces high = advertPlacesOn(engine::canvasShape(engine::Layout::Tall));
    const engine::Rect c = wide.card, t = high.card;
    // Opaque: an advert hides the scene whole, so nothing under it need be drawn or blended.
    auto root = build::root("houseAdvert", {0x07, 0x0e, 0x18, 0xff});
    engine::Element& card = tall(panel(*root, c, look::surface, 16), t);
    // In the middle of a canvas grown to a long screen's shape, its close in the corner.
    card.setAnchors({0.5f, 0.5f, 0.5f, 0.5f});
    engine::Element& badge = panel(card, {24, 24, 64, 36}, look::accent, 8);
    label(badge, {0, 0, 64, 36}, "AD", 20, look::onAccent, engine::Align::Centre, true);
    tall(label(card, {104, 24, c.w - 208, 56}, "Enjoying Kestrelmark?", 44, look::text, engine::Align::Centre,
               true),
         {40, 72, t.w - 80, 104});
    tall(label(card, {80, 88, c.w - 160, 80}, "Rate it on the store and help other umpires find it.", 28,
               look::secondary),
         {56, 184, t.w - 112, 128});
    tall(button(card, "advertAction", wide.action, "RATE NOW", look::accent, look::onAccent), high.action);
    // The ball on the table, under the button: an orange ball over a blue half with its white line.
    const float below = wide.action.y + wide.action.h + 36, tallBelow = high.action.y + high.action.h + 52;
    tall(panel(card, {c.w / 2 - 150, below, 300, 132}, {0x1d, 0x5f, 0xa8, 255}, 16),
         {t.w / 2 - 150, tallBelow, 300, 132});
    tall(panel(card, {c.w / 2 - 3, below, 6, 132}, look::text, 0), {t.w / 2 - 3, tallBelow, 6, 132});
    tall(mark(card, {c.w / 2 + 40, below + 20, 72, 72}, "dot", look::accent),
         {t.w / 2 + 40, tallBelow + 20, 72, 72});
    engine::Element& close =
        button(*root, "advertClose", wide.close, "\xc3\x97", look::raised, look::text, 44);
    tall(close, high.close);
    close.setAnchors({1, 0, 1, 0});
    close.setCornerRadius(wide.close.w / 2);
    return root;
}

}  // namespace

HouseAdvertSdk::HouseAdvertSdk() : view_(advertView()) { arm(false); }

void HouseAdvertSdk::setCanvas(engine::CanvasShape canvas) {
    build::setCanvas(*view_, canvas);
    if (shown_ && changed_) changed_();
}

HouseAdvertSdk::~HouseAdvertSdk() = default;

void HouseAdvertSdk::initialise() { initialised_ = true; }

HouseAdvertSdk::Handle HouseAdvertSdk::createInterstitial(const std::string& placementId) {
    Handle h = next_++;
    adverts_[h].placement = placementId;
    return h;
}

void HouseAdvertSdk::registerHost(Handle advert, const std::string& host) {
    auto it = adverts_.find(advert);
    if (it != adverts_.end()) it->second.host = host;
}

const std::string& HouseAdvertSdk::hostOf(Handle advert) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    auto it = adverts_.find(advert);
    return it == adverts_.end() ? none : it->second.host;
}

void HouseAdvertSdk::setCallbacks(Handle advert, platform::InterstitialCallbacks callbacks) {
    auto it = adverts_.find(advert);
    if (it != adverts_.end()) it->second.callbacks = std::move(callbacks);
}

platform::InterstitialCallbacks HouseAdvertSdk::callbacksOf(Handle advert) const {
    auto it = adverts_.find(advert);
    return it == adverts_.end() ? platform::InterstitialCallbacks{} : it->second.callbacks;
}

void HouseAdvertSdk::load(Handle advert) {
    auto it = adverts_.find(advert);
    // A repeated load while one is pending is ignored, so it cannot push readyAt back.
    if (it == adverts_.end() || it->second.loading) return;
    it->second.loading = true;
    it->second.loaded = false;
    it->second.readyAt = now_ + loadSeconds;
}

void HouseAdvertSdk::poll(double nowSeconds) {
    now_ = nowSeconds;
    if (shown_ && !armed_ && now_ >= shownAt_ + tapGuardSeconds) arm(true);
    // Callbacks may create, load or release adverts: settle the list before calling any.
    std::vector<Handle> ready;
    for (auto& [h, a] : adverts_)
        if (a.loading && a.readyAt <= nowSeconds) {
            a.loading = false;
            a.loaded = true;
            ready.push_back(h);
        }
    for (Handle h : ready)
        if (auto cb = callbacksOf(h).loaded) cb();
}

void HouseAdvertSdk::setShown(Handle advert) {
    if (shown_ == advert) return;
    shown_ = advert;
    clicked_ = false;
    shownAt_ = now_;
    arm(false);
    if (changed_) changed_();
}

void HouseAdvertSdk::arm(bool armed) {
    const bool changed = armed_ != armed;
    armed_ = armed;
    view_->walk([armed](engine::Element& e) {
        if (e.kind() == engine::ElementKind::Button) e.setInteractable(armed);
        return engine::Visit::Continue;
    });
    if (changed && shown_ && changed_) changed_();
}

void HouseAdvertSdk::show(Handle advert) {
    auto it = adverts_.find(advert);
    if (it == adverts_.end() || !it->second.loaded || shown_) return;
    // One load pays for one showing; the advert must be loaded again before it can return.
    it->second.loaded = false;
    setShown(advert);
    if (auto cb = callbacksOf(advert).impression) cb();
}

void HouseAdvertSdk::release(Handle advert) {
    if (!adverts_.erase(advert)) return;
    // Releasing the advert on screen takes it down without calling its closed callback.
    if (shown_ == advert) setShown(0);
}

void HouseAdvertSdk::tap(engine::Point p) {
    // Its buttons take no tap before they are armed (buttonAt finds none).
    if (!shown_) return;
    // The close button is found as the window finds the button it draws pressed.
    const engine::Element* button = buttonAt(*view_, p);
    if (!button) return;
    if (button->name() == "advertClose") {
        closeShown();
    } else if (button->name() == "advertAction" && !clicked_) {
        // One click a showing: a storm of taps on the button opens its page once.
        clicked_ = true;
        if (auto cb = callbacksOf(shown_).clicked) cb();
        if (clickThrough_) clickThrough_();
    }
}

bool HouseAdvertSdk::key(const std::string& name) {
    if (!shown_ || std::find(std::begin(closingKeys), std::end(closingKeys), name) == std::end(closingKeys))
        return false;
    return closeShown();
}

bool HouseAdvertSdk::closeShown() {
    if (!shown_) return false;
    // Copied and hidden before the call, so that closed() may release this advert or show another,
    // which show() refuses while shown_ is set.
    platform::InterstitialCallbacks callbacks = callbacksOf(shown_);
    setShown(0);
    if (callbacks.closed) callbacks.closed();
    return true;
}

}  // namespace shared
