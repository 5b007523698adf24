#pragma once

// The interstitial advert SDK as the app calls it: create, register, load, show, release, and
// its callbacks. An interface only: the house adverts (backends/shared) and the recording SDK
// (backends/sim) implement it.

#include <functional>
#include <string>

#include "engine/Geometry.h"

namespace platform {

// The callbacks of one interstitial advert object, delivered on the main thread between frames.
struct InterstitialCallbacks {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> closed;
    std::function<void()> activityDestroyed;
};

// The interstitial advertising SDK. Advert objects are named by handles; 0 is no object.
class AdvertSdk {
public:
    using Handle = int;
    virtual ~AdvertSdk() = default;

    // Ignored when already initialised.
    virtual void initialise() = 0;
    virtual Handle createInterstitial(const std::string& placementId) = 0;
    // Registers the advert with a host object of the scene (by the host's name).
    virtual void registerHost(Handle advert, const std::string& host) = 0;
    virtual void setCallbacks(Handle advert, InterstitialCallbacks callbacks) = 0;
    virtual void load(Handle advert) = 0;
    virtual void show(Handle advert) = 0;
    virtual void release(Handle advert) = 0;

    // A shown advert covers the screen and catches every tap.
    virtual bool covering() = 0;
    // A tap on the screen (canvas units) while the advert covers it: its close button or its body.
    virtual void tap(engine::Point) {}
    // A key pressed while the advert covers the screen (the engine's key names); true when the
    // advert took it (a key that closes it).
    virtual bool key(const std::string& /*name*/) { return false; }
    // Delivers callbacks that are due (the desktop SDK's timers); called once per frame.
    virtual void poll(double /*nowSeconds*/) {}
};

}  // namespace platform
