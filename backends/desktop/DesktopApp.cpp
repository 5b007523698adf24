#include "backends/desktop/DesktopApp.h"

#include <cstdio>

namespace desktop {

int runDesktop(const AppOptions&) {
    // FIXME: the desktop window is not built yet.
    std::fputs("kestrelmark: the desktop window is not available in this build; use --headless\n", stderr);
    return 1;
}

}  // namespace desktop
