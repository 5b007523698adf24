#pragma once

// The platform bundle: a reference to every service outside the engine, which a composition root
// builds and hands to the runtime. It owns nothing.

#include "platform/AdvertSdk.h"
#include "platform/AndroidBridge.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/LastingStore.h"
#include "platform/LiveFeed.h"
#include "platform/ShareSheet.h"

namespace platform {

// Everything outside the engine that the app may reach, as one bundle of references.
struct Platform {
    Device& device;
    Audio& audio;
    ShareSheet& shareSheet;
    AndroidBridge& android;
    AdvertSdk& ads;
    LastingStore& lasting;
    LiveFeed& live;
};

}  // namespace platform
