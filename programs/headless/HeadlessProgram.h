#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/Renderer.h"
#include "engine/Result.h"
#include "engine/SettingsStore.h"
#include "platform/LastingStore.h"
#include "platform/LiveFeed.h"
#include "programs/AppOptions.h"
#include "programs/LiveOptions.h"

namespace programs {

// What the script driver draws with, keeps its store in and encodes pictures with. The native
// program gives the desktop's offscreen renderer, SQLite store and PNG codec; a WebAssembly
// build gives what it has, and every piece may be missing.
class HeadlessBackend {
public:
    using Logger = std::function<void(const std::string&)>;
    virtual ~HeadlessBackend() = default;

    // The offscreen renderer at the screen's size, kept by the backend; an error says why
    // nothing is drawn (an empty message: nothing is drawn here, and that is no news).
    virtual engine::Result<engine::Renderer*> renderer(engine::Size size) = 0;
    // The store in the file given with --store; an error says why it cannot be opened.
    virtual engine::Result<std::unique_ptr<engine::SettingsStore>> openStore(const std::string& path,
                                                                             const Logger& log) = 0;
    // The lasting store beside it, once the settings store is open (in memory when it cannot be).
    virtual std::unique_ptr<platform::LastingStore> openLastingStore(const std::string& path,
                                                                     const Logger& log) = 0;
    virtual engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) = 0;
    virtual engine::Status savePng(const engine::RgbImage& image, const std::string& path) = 0;
    // The feed that publishes the live setup's scores, kept by the backend (its mark drawn over
    // the renderer's picture), or why it cannot start; what the broker has not acknowledged is
    // kept in `lasting`, `changed` is told when the mark must be drawn again. finishLiveFeed lets
    // it send what waits before the program ends and returns how much the broker has not
    // acknowledged; `kept` says whether the lasting store outlives the run.
    virtual engine::Result<platform::LiveFeed*> startLiveFeed(const LiveSetup& live,
                                                              platform::LastingStore& lasting,
                                                              const Logger& log,
                                                              std::function<void()> changed) = 0;
    virtual std::size_t finishLiveFeed(bool kept, const Logger& log) = 0;
};

// The script driver: the app on the simulated backend, drawn offscreen by `backend`, run from a
// script (the file --script names, or `input`) until it ends or the app quits, publishing the
// live scores when the options say where (the desktop's config file is not read). The driver's lines go to
// `out`, its complaints to `err`; returns the exit code (0, 1 when the first scene does not load, 2 when the
// script, the store or the live feed cannot be opened, 3 with --live-strict when the broker has not
// acknowledged every message by the end).
int runHeadless(const AppOptions& options, HeadlessBackend& backend, std::istream& input, std::ostream& out,
                std::ostream& err);

// The same with the desktop's pieces, standard input and output: `kestrelmark --headless`.
int runHeadless(const AppOptions& options);

}  // namespace programs
