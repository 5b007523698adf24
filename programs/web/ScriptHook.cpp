// The page's test hook: the headless program, as it runs natively, on a script given as text.
// The page's loader calls it as KestrelmarkPage.runScript(text, options); it prints what the
// native driver prints for the same script and options. It draws with the browser's renderer
// on a canvas of its own, off the page (the app on the page's canvas goes on beside it,
// untouched), so that a `screenshot` line saves the picture (in the module's memory) as the
// native driver saves the desktop renderer's.

#include <emscripten/emscripten.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "backends/web/WebDevice.h"
#include "backends/web/WebRenderer.h"
#include "programs/AppOptions.h"
#include "programs/headless/BareBackend.h"

namespace {

// The headless program's pieces in the page: the browser's renderer off the page and PNG
// through the browser; the store in memory and no live scores, as under Node.
class PagePieces final : public programs::BareBackend {
public:
    engine::Result<engine::Renderer*> renderer(engine::Size size) override {
        renderer_ = web::WebRenderer::offscreen(size);
        return renderer_.get();
    }
    engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) override {
        return web::encodePng(image);
    }
    engine::Status savePng(const engine::RgbImage& image, const std::string& path) override {
        auto png = web::encodePng(image);
        if (!png) return png.error();
        return device_.writeFile(path, png.value());
    }

private:
    std::unique_ptr<web::WebRenderer> renderer_;
    web::WebDevice device_;
};

std::string lastOutput;
int lastCode = 0;

}  // namespace

// Runs `script` with the driver's options, one a line in `args` (such as "--date\n2026-12-22").
// Returns the driver's lines; the exit code that the native driver would give is read with
// kestrelmark_last_exit_code. Bad options give code 2 and the error text as the only line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrelmark_run_script(const char* script, const char* args) {
    // The scenes built into the page come first; a --scenes in `args` replaces them.
    std::vector<std::string> words = {"kestrelmark", "--scenes", "/scenes"};
    std::istringstream lines(args ? args : "");
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) words.push_back(line);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    auto options = programs::parseOptions(static_cast<int>(argv.size()), argv.data());
    if (!options || !options.value().script.empty()) {
        lastCode = 2;
        lastOutput =
            options ? "--script is not available here: the script is given as text" : options.error().message;
        return lastOutput.c_str();
    }
    // The page's files are in memory: a cache folder named by a test is made here, as it
    // exists on the host for the native driver.
    std::error_code ignored;
    if (!options.value().cache.empty()) std::filesystem::create_directories(options.value().cache, ignored);
    std::istringstream in(script ? script : "");
    std::ostringstream out, err;
    PagePieces backend;
    lastCode = programs::runHeadless(options.value(), backend, in, out, err);
    lastOutput = out.str();
    return lastOutput.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int kestrelmark_last_exit_code() { return lastCode; }
