// kestrelmark: the desktop app, or with --headless the script driver on the simulated backend.

#include <iostream>

#include "apps/AppOptions.h"
#include "apps/desktop/DesktopProgram.h"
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
    return options.value().headless ? apps::runHeadless(options.value()) : apps::runDesktop(options.value());
}
