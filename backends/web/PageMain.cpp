// The page's wasm in this first stage: the core on the simulated backend behind one test hook,
// so that a browser runs the same scripts as the native driver and prints the same lines.
// The page's loader (web/kestrelmark.js) calls it as `runScript(text, options)`.
// FIXME: the browser app's composition root (drawing, input, sound, store) replaces the main
// part of this file; the hook stays for the tests.

#include <emscripten/emscripten.h>

#include <filesystem>
#include <sstream>
#include <system_error>
#include <string>
#include <vector>

#include "backends/web/ScriptSession.h"

namespace {

std::string lastOutput;
int lastCode = 0;

}  // namespace

// Runs `script` with the driver's options, one a line in `args` (such as "--date\n2026-12-22").
// Returns the driver's lines; the exit code that the native driver would give is read with
// kestrelmark_last_exit_code. Bad options give code 2 and the error text as the only line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrelmark_run_script(const char* script, const char* args) {
    std::vector<std::string> list;
    std::istringstream lines(args ? args : "");
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) list.push_back(line);
    web::ScriptOptions options;
    options.scenes = "/scenes";
    std::string error = web::parseScriptOptions(list, options);
    if (!error.empty() || !options.script.empty()) {
        lastCode = 2;
        lastOutput = error.empty() ? std::string("--script is not available here: the script is given as text") : error;
        return lastOutput.c_str();
    }
    // The page's files are in memory: a cache folder named by a test is made here, as it
    // exists on the host for the native driver.
    std::error_code ignored;
    if (!options.cache.empty()) std::filesystem::create_directories(options.cache, ignored);
    std::istringstream in(script ? script : "");
    std::ostringstream out;
    lastCode = web::runScript(options, in, out);
    lastOutput = out.str();
    return lastOutput.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int kestrelmark_last_exit_code() { return lastCode; }
