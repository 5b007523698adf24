// kestrelmark: the desktop app, or with --headless the script driver on the simulated backend,
// or with --export the match archive written out.

#include <iostream>

#include "apps/AppOptions.h"
#include "apps/LiveOptions.h"
#include "apps/desktop/DesktopProgram.h"
#include "apps/export/ExportProgram.h"
#include "apps/headless/HeadlessProgram.h"

int main(int argc, char** argv) {
    auto options = apps::parseOptions(argc, argv);
    if (!options) {
        std::cerr << "kestrelmark: " << options.error().message << "\n\n" << apps::usage();
        return 2;
    }
    const apps::AppOptions& o = options.value();
    if (o.help) {
        std::cout << apps::usage();
        return 0;
    }
    if (o.exportFormat != apps::ExportSetting::None) return apps::runExport(o);
    // The desktop reads its config file; the headless driver publishes only when told to.
    auto live = apps::liveSetup(o, o.headless ? apps::LiveConfigFile::Ignored : apps::LiveConfigFile::Read,
                                apps::takeLiveEnvironment());
    if (!live) {
        std::cerr << "kestrelmark: " << live.error().message << "\n";
        return 2;
    }
    return o.headless ? apps::runHeadless(o, live.value()) : apps::runDesktop(o, live.value());
}
