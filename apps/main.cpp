// kestrelmark: the desktop app, or with --headless the script driver on the simulated backend.

#include "apps/AppOptions.h"
#include "apps/desktop/DesktopProgram.h"
#include "apps/headless/HeadlessProgram.h"

int main(int argc, char** argv) {
    return apps::runWithOptions(argc, argv, [](const apps::AppOptions& options) {
        return options.headless ? apps::runHeadless(options) : apps::runDesktop(options);
    });
}
