// kestrelmark: the desktop app, or with --headless the script driver on the simulated backend,
// or with --export the match archive written out.

#include <iostream>

#include "programs/AppOptions.h"
#include "programs/LiveOptions.h"
#include "programs/desktop/DesktopProgram.h"
#include "programs/export/ExportProgram.h"
#include "programs/headless/HeadlessProgram.h"

int main(int argc, char** argv) {
    return apps::runWithOptions(argc, argv, [](const apps::AppOptions& o) {
        if (o.exportFormat != apps::ExportSetting::None) return apps::runExport(o);
        // The headless driver publishes only when told to; the desktop reads its config file.
        if (o.headless) return apps::runHeadless(o);
        auto live = apps::liveSetup(o, apps::LiveConfigFile::Read, apps::takeLiveEnvironment());
        if (!live) {
            std::cerr << "kestrelmark: " << live.error().message << "\n";
            return 2;
        }
        return apps::runDesktop(o, live.value());
    });
}
