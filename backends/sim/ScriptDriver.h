#pragma once

// The script driver: runs the app on the simulated backend from a script of lines
// (frames, waits, taps, typing, keys, focus, network, store, loads, adverts, share sheet,
// dumps, screenshots) and prints one JSON object per line.

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "backends/sim/EventLog.h"
#include "backends/sim/SimPlatform.h"
#include "engine/Runtime.h"

namespace sim {

// Saves an RGB picture as a PNG file; given by whoever owns a PNG encoder.
using PngWriter = std::function<engine::Status(const engine::RgbImage&, const std::string& path)>;

class ScriptDriver {
public:
    ScriptDriver(engine::Runtime& runtime, SimPlatform& platform, EventLog& log, std::int64_t frameUs);

    void setPngWriter(PngWriter writer) { pngWriter_ = std::move(writer); }
    // Runs after every frame: a program that paces the frames to the wall clock waits there,
    // a tool that checks the app between frames looks there.
    void setAfterFrame(std::function<void()> afterFrame) { afterFrame_ = std::move(afterFrame); }

    // Runs every line; returns false when the app quit before the end. Before the frames of
    // a line, it reads on to the next line that surely runs a frame (no further), and tells the
    // runtime whether a screenshot line comes first: a picture that nothing reads need not
    // be drawn (Runtime::Drawing::WhenRead).
    bool run(std::istream& script);
    // One line, numbered for error messages.
    void runLine(const std::string& line, int number);
    void runFrames(std::int64_t count);
    bool quit() const { return platform_.device.quitRequested(); }

    Json dump(const std::vector<std::string>& names) const;

private:
    void frame();
    bool readLine(std::string& line);
    bool nextLine(std::string& line);
    bool screenshotAhead();
    void tap(const std::string& name, int number);
    // A key line's rest; false when it names no key.
    bool key(const std::string& what);
    Json describe(const engine::Element& e) const;

    engine::Runtime& runtime_;
    SimPlatform& platform_;
    EventLog& log_;
    std::int64_t frameUs_;
    bool releaseBackAfterFrame_ = false;
    std::vector<std::string> releaseAfterFrame_;
    PngWriter pngWriter_;
    std::function<void()> afterFrame_;
    std::istream* script_ = nullptr;
    std::deque<std::string> ahead_;  // lines read ahead, not yet run
    int number_ = 0;                 // lines read so far
};

}  // namespace sim
