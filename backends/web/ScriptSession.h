#pragma once

// One run of the script driver on the simulated backend, as the wasm builds of the core use it:
// the Node driver (NodeMain.cpp) and the page's test hook (PageMain.cpp). It takes the headless
// driver's options and prints what the native driver prints, line for line.
// Implements: --script, --scene, --frame, --date, --size, --cache, --device, --scenes; an
// in-memory store.
// Does not: draw (no renderer: `screenshot` says that nothing is drawn, and a shared picture is
// an empty file), encode PNG, or open an SQLite store (--store is refused).
// FIXME: temporary; the browser app's composition root takes its place once the web renderer
// exists, and the headless root beside main may then build for Node as it is.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Device.h"

namespace web {

struct ScriptOptions {
    std::string script;  // file of script lines; empty: the caller's stream
    std::string scene;   // the first scene instead of the splash
    std::string cache;   // temporary cache folder; empty: a new one under /tmp
    std::string scenes;  // folder of scene files
    std::int64_t frameMs = 10;
    platform::LocalDate date;
    bool dateGiven = false;
    engine::Size size{1280, 720};
    bool device = false;
};

// Reads the options (without the program's name); returns an error text, or "" when they are good.
std::string parseScriptOptions(const std::vector<std::string>& args, ScriptOptions& options);

// Runs the script from `script` and prints the driver's lines to `out`. Returns the exit code
// of the native driver: 0 when the script ran, 1 when the first scene did not load.
int runScript(const ScriptOptions& options, std::istream& script, std::ostream& out);

}  // namespace web
