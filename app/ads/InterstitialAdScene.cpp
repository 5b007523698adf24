#include "app/ads/InterstitialAdScene.h"

#include "app/BuildSettings.h"
#include "engine/Runtime.h"

InterstitialAdScene::~InterstitialAdScene() {
    // The scene ends: the requests this component holds go with it, or the SDK would keep
    // one object per load for the rest of the run.
    releaseAd(interstitialAd_);
    releaseAd(shownAd_);
}

platform::AdvertSdk& InterstitialAdScene::sdk() { return runtime().platform().ads; }

void InterstitialAdScene::log(const std::string& line) { runtime().platform().device.log(line); }

void InterstitialAdScene::releaseAd(platform::AdvertSdk::Handle& advert) {
    if (advert) sdk().release(advert);
    advert = 0;
}

void InterstitialAdScene::awake() {
    sdk().initialise();
    LoadInterstitial();
}

void InterstitialAdScene::LoadInterstitial() {
    // The request being replaced is released, unless it is the advert on screen, which
    // goes when it is closed.
    if (interstitialAd_ && interstitialAd_ == shownAd_) interstitialAd_ = 0;
    releaseAd(interstitialAd_);

    platform::AdvertSdk::Handle advert = sdk().createInterstitial(settings::interstitialPlacementId);
    interstitialAd_ = advert;
    sdk().registerHost(advert, element().name());

    platform::InterstitialCallbacks callbacks;
    callbacks.loaded = [this] {
        log("Interstitial ad loaded.");
        isLoaded_ = true;
        didClose_ = false;
    };
    callbacks.failed = [this](const std::string& error) {
        log("Interstitial ad failed to load with error: " + error);
    };
    callbacks.impression = [this] { log("Interstitial ad logged impression."); };
    callbacks.clicked = [this] { log("Interstitial ad clicked."); };
    callbacks.closed = [this, advert] {
        log("Interstitial ad did close.");
        didClose_ = true;
        // The advert that closed is the one released, whichever request the field holds now.
        if (shownAd_ == advert) shownAd_ = 0;
        platform::AdvertSdk::Handle closed = advert;
        if (interstitialAd_ == advert) interstitialAd_ = 0;
        releaseAd(closed);
    };
    callbacks.activityDestroyed = [this] {
        if (!didClose_) {
            log("Interstitial activity destroyed without being closed first.");
            log("Game should resume.");
        }
    };
    sdk().setCallbacks(advert, std::move(callbacks));
    sdk().load(advert);
}

void InterstitialAdScene::ShowInterstitial() {
    if (isLoaded_ && interstitialAd_) {
        sdk().show(interstitialAd_);
        shownAd_ = interstitialAd_;
        isLoaded_ = false;
        start(waitForLoad());
    } else {
        LoadInterstitial();
    }
}

engine::Step InterstitialAdScene::waitForLoad() {
    co_await engine::seconds(10);
    LoadInterstitial();
}
