#pragma once

// The live feed a program publishes through: libmosquitto's for a live setup.

#include <functional>
#include <memory>
#include <string>

#include "backends/mqtt/MosquittoFeed.h"
#include "engine/Result.h"
#include "platform/LastingStore.h"
#include "programs/LiveOptions.h"

namespace programs {

// How long a program waits at its end for the broker to take what is still waiting: the
// headless driver, whose last states a test reads, and the desktop, whose window has closed.
inline constexpr int headlessDrainMs = 5000;
inline constexpr int desktopDrainMs = 2000;

// Starts connecting at once; what the broker has not acknowledged is kept in `lasting`, `log`
// takes the feed's lines, `changed` is told when its mark must be drawn again.
engine::Result<std::unique_ptr<mqtt::MosquittoFeed>> startLiveFeed(
    const LiveSetup& setup, platform::LastingStore& lasting, std::function<void(const std::string&)> log,
    std::function<void()> changed);

// Whether the lasting store outlives the program, for what the end of a run says.
enum class LastingKept { InFile, InMemory };

// Lets the feed send what waits (at most `boundMs`), then says in the log what was not
// acknowledged, and whether the next start sends it; returns how many.
std::size_t finishLiveFeed(mqtt::MosquittoFeed& feed, int boundMs, LastingKept kept,
                           const std::function<void(const std::string&)>& log);

}  // namespace programs
