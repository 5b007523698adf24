#pragma once

// The whole app as `kestrelmark --headless --date 2026-12-22` runs it: the app's scenes from
// the splash on, the simulated platform, a store in memory, the desktop's offscreen renderer
// and a cache folder of its own, driven by script lines. So a script that a probe writes
// replays the same in the headless driver.

#include <functional>
#include <memory>
#include <string>

#include "backends/sim/EventLog.h"
#include "backends/sim/ScriptDriver.h"
#include "backends/sim/SimPlatform.h"
#include "engine/Runtime.h"

namespace probe {

// Whether the session draws every changed frame, as the driver does, or draws nothing
// (faster, for replaying a script many times over).
enum class Drawing { On, Off };

class Session {
public:
    // Opens `firstScene` (none when empty), as the driver's --scene does; the splash unless told.
    explicit Session(Drawing drawing = Drawing::On, const std::string& firstScene = "Splash");
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one script line, numbered as in a file.
    void runLine(const std::string& line);
    // Runs a whole script as the driver reads a file, until its end or until the app quits.
    void runScript(std::istream& script) { driver_->run(script); }
    void setAfterFrame(std::function<void()> hook) { driver_->setAfterFrame(std::move(hook)); }

    engine::Runtime& runtime() { return *runtime_; }
    sim::SimPlatform& platform() { return platform_; }
    // Every line the driver printed since the last call.
    std::vector<sim::Json> takeOutput();
    bool quit() const { return driver_->quit(); }

    // The headless driver's options that run a script as this session does.
    static const char* replayOptions() { return "--headless --date 2026-12-22"; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    sim::EventLog log_;
    sim::SimPlatform platform_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<sim::ScriptDriver> driver_;
    int lines_ = 0;
};

}  // namespace probe
