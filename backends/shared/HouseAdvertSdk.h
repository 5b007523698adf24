#pragma once

// The house-advert interstitial SDK that a backend without a real advert network ships: the
// app's own adverts, no network.
// Implements: initialise (once), adverts created per placement and registered with a host,
// a load that completes 1.5 s after it was asked for (delivered by poll(), between frames),
// show (a loaded advert covers the window, drawn by the renderer over everything, and
// catches every tap until it is closed; laid out wide or tall as the screen is), impression on
// show, clicked on the first tap of its action button in a showing (which also opens the
// advert's address when one is set; a tap elsewhere on the card does nothing), closed on its
// close button or the back key, release.
// Does not: fail a load (a house advert is always there), or report an activity destroyed
// (a desktop window has no separate advert activity).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "backends/shared/Overlay.h"
#include "platform/AdvertSdk.h"

namespace shared {

class HouseAdvertSdk final : public platform::AdvertSdk, public Overlay {
public:
    static constexpr double loadSeconds = 1.5;
    // Where the parts of a shown advert are, in canvas units.
    static constexpr engine::Rect closeButtonRect{1280 - 24 - 72, 24, 72, 72};
    static constexpr engine::Rect cardRect{200, 96, 880, 528};
    // The same in the tall layout (720 x 1280).
    static constexpr engine::Rect tallCloseButtonRect{720 - 24 - 96, 24, 96, 96};
    static constexpr engine::Rect tallCardRect{40, 168, 640, 880};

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
    void poll(double nowSeconds) override;

    // The user closes the shown advert (its close button, or the back key); false when none is shown.
    bool closeShown();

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

    std::map<Handle, Advert> adverts_;
    Handle next_ = 1;
    Handle shown_ = 0;
    bool clicked_ = false;  // in this showing
    bool initialised_ = false;
    double now_ = 0;
    std::unique_ptr<engine::Element> view_;
    std::function<void()> changed_;
    std::function<void()> clickThrough_;
};

}  // namespace shared
