// libFuzzer target: any bytes as a script for the driver, run on the scoreboard of a fresh
// match. However long the script asks to run, an input gets 300 frames (3 s): then the
// app is told to quit, which ends every frame loop of the driver and the script.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/MatchRecord.h"
#include "tests/probe/Session.h"

namespace {

constexpr int frameBudget = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    probe::Session session(probe::Drawing::Off, "");
    app::record::reset(session.runtime().store());
    session.runtime().store().setInt(app::record::key::match, 2);
    session.runtime().store().setInt(app::record::key::Originalserve, 1);
    if (!session.runtime().loadScene("GamePlay").ok()) return 0;
    int frames = 0;
    session.setAfterFrame([&] {
        if (++frames == frameBudget) session.platform().device.quit();
    });
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    session.runScript(script);
    return 0;
}
