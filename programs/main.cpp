// kestrelmark: the desktop app, or with --headless the script driver on the simulated backend,
// or with --export the match archive written out.

#include <iostream>

#include "programs/AppOptions.h"
#include "programs/LiveOptions.h"
#include "programs/desktop/DesktopProgram.h"
#include "programs/export/ExportProgram.h"
#include "programs/headless/HeadlessProgram.h"

int main(int argc, char** argv) {
    return programs::runWithOptions(argc, argv, [](const programs::AppOptions& o) {
        if (o.exportFormat != programs::ExportSetting::None) return programs::runExport(o);
        // The headless driver publishes only when told to; the desktop reads its config file.
        if (o.headless) return programs::runHeadless(o);
        auto live = programs::liveSetup(o, programs::LiveConfigFile::Read, programs::takeLiveEnvironment());
        if (!live) {
            std::cerr << "kestrelmark: " << live.error().message << "\n";
            return 2;
        }
        return programs::runDesktop(o, live.value());
    });
}
