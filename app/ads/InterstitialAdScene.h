#pragma once

// One scene's interstitial advert: loads an advert when its scene opens, shows it when the
// scene's controller asks and one is ready (otherwise starts a new load), and loads the
// next one 10 s after each show. Every SDK event writes one line to the app's log.

#include <string>

#include "engine/Component.h"
#include "platform/AdvertSdk.h"

class InterstitialAdScene final : public engine::Component {
public:
    ~InterstitialAdScene() override;

    void awake() override;

    void LoadInterstitial();
    void ShowInterstitial();

    // State, as the SDK's callbacks leave it.
    platform::AdvertSdk::Handle interstitialAd() const { return interstitialAd_; }
    bool isLoaded() const { return isLoaded_; }
    bool didClose() const { return didClose_; }

private:
    engine::Step waitForLoad();
    void log(const std::string& line);
    void releaseAd(platform::AdvertSdk::Handle& advert);
    platform::AdvertSdk& sdk();

    platform::AdvertSdk::Handle interstitialAd_ = 0;
    // A replaced request that is on screen: released when it closes, not while it is shown.
    platform::AdvertSdk::Handle shownAd_ = 0;
    bool isLoaded_ = false;
    bool didClose_ = false;
};
