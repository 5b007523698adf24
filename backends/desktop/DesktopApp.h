#pragma once

#include "backends/AppOptions.h"

namespace desktop {

// Runs the app in a real window until it quits; returns the process exit code.
int runDesktop(const AppOptions& options);

}  // namespace desktop
