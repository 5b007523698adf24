// kestrelmark: the desktop app, or with --headless the script driver on the simulated backend,
// or with --export the match archive written out.

#include <iostream>

#include "apps/AppOptions.h"
#include "apps/desktop/DesktopProgram.h"
#include "apps/export/ExportProgram.h"
#include "apps/headless/HeadlessProgram.h"

int main(int argc, char** argv) {
    auto options = apps::parseOptions(argc, argv);
    if (!options) {
        std::cerr << "kestrelmark: " << options.error().message << "\n\n" << apps::usage();
        return 2;
    }
    if (options.value().help) {
        std::cout << apps::usage();
        return 0;
    }
    if (options.value().exportFormat != apps::ExportSetting::None) return apps::runExport(options.value());
    return options.value().headless ? apps::runHeadless(options.value()) : apps::runDesktop(options.value());
}
