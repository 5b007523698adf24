#pragma once

// The house-advert interstitial SDK that a backend without a real advert network ships: the
// app's own adverts, no network.
// Implements: initialise (once), adverts created per placement and registered with a host,
// a load that completes 1.5 s after it was asked for (delivered by poll(), between frames),
// show (a loaded advert covers the window, drawn by the renderer over everything, and
// catches every tap until it is closed; laid out wide or tall as the screen is, placed from
// the canvas's edges and centre, its buttons away from where the app puts its OK and READY),
// impression on show, clicked on the first tap of its action button in a showing (which also
// opens the advert's address when one is set; a tap elsewhere on the card does nothing),
// closed on its close button, the back key, or a key a clicker or a gamepad sends for OK
// (Enter, PageUp, PageDown, the gamepad's A and B), release. For its first 0.6 s a showing
// takes no tap: its buttons are drawn faded, so that a tap meant for the app just as it comes
// up does nothing.
// Does not: fail a load (a house advert is always there), or report an activity destroyed
// (a desktop window has no separate advert activity).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "backends/shared/Overlay.h"
#include "platform/AdvertSdk.h"

namespace shared {

// Where the parts of a shown advert are on a canvas of that shape, in canvas units: the card
// in the middle, its action button in the card's upper half (the app's OK and READY sit in
// the lower middle of every page), the close button in the top right corner, a finger's
// size on the smallest phone.
struct AdvertPlaces {
    engine::Rect card;
    engine::Rect action;  // within the card
    engine::Rect close;
};

constexpr AdvertPlaces advertPlacesOn(engine::CanvasShape canvas) {
    const bool tall = canvas.height > canvas.width;
    const float w = tall ? 640 : 880, h = tall ? 800 : 480;
    const engine::Rect card{(canvas.width - w) / 2, (canvas.height - h) / 2, w, h};
    const engine::Rect action =
        tall ? engine::Rect{w / 2 - 200, 336, 400, 112} : engine::Rect{w / 2 - 180, 184, 360, 88};
    constexpr float closeSize = 96, margin = 24;
    return {card, action, {canvas.width - margin - closeSize, margin, closeSize, closeSize}};
}

class HouseAdvertSdk final : public platform::AdvertSdk, public Overlay {
public:
    static constexpr double loadSeconds = 1.5;
    // How long a showing takes no tap.
    static constexpr double tapGuardSeconds = 0.6;
    // Where the parts of a shown advert are on the wide canvas.
    static constexpr engine::Rect closeButtonRect =
        advertPlacesOn(engine::canvasShape(engine::Layout::Wide)).close;
    static constexpr engine::Rect cardRect = advertPlacesOn(engine::canvasShape(engine::Layout::Wide)).card;

    HouseAdvertSdk();
    ~HouseAdvertSdk() override;

    // Heard whenever the advert appears or goes, so that the window is drawn again.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    // Called after the clicked callback when the card is tapped.
    void setClickThrough(std::function<void()> open) { clickThrough_ = std::move(open); }

    void initialise() override;
    Handle createInterstitial(const std::string& placementId) override;
    void registerHost(Handle advert, const std::string& host) override;
    void setCallbacks(Handle advert, platform::InterstitialCallbacks callbacks) override;
    void load(Handle advert) override;
    void show(Handle advert) override;
    void release(Handle advert) override;
    bool covering() override { return shown_ != 0; }
    void tap(engine::Point canvasPoint) override;
    bool key(const std::string& name) override;
    void poll(double nowSeconds) override;

    // The user closes the shown advert (its close button, or the back key); false when none is shown.
    bool closeShown();
    // Whether the shown advert's buttons take taps yet.
    bool takesTaps() const { return shown_ && armed_; }

    const engine::Element* overlayRoot() const override { return shown_ ? view_.get() : nullptr; }
    void setCanvas(engine::CanvasShape canvas) override;

    bool initialised() const { return initialised_; }
    std::size_t liveCount() const { return adverts_.size(); }
    const std::string& hostOf(Handle advert) const;

private:
    struct Advert {
        std::string placement;
        std::string host;
        platform::InterstitialCallbacks callbacks;
        bool loading = false;
        bool loaded = false;
        double readyAt = 0;
    };
    platform::InterstitialCallbacks callbacksOf(Handle advert) const;
    void setShown(Handle advert);
    void arm(bool armed);

    std::map<Handle, Advert> adverts_;
    Handle next_ = 1;
    Handle shown_ = 0;
    bool clicked_ = false;  // in this showing
    bool armed_ = false;    // its buttons take taps
    double shownAt_ = 0;
    bool initialised_ = false;
    double now_ = 0;
    std::unique_ptr<engine::Element> view_;
    std::function<void()> changed_;
    std::function<void()> clickThrough_;
};

}  // namespace shared
