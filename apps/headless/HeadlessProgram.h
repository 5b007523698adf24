#pragma once

#include "apps/AppOptions.h"

namespace apps {

// The script driver: the app on the simulated backend, drawn offscreen with the desktop's
// renderer, run from a script until it ends or the app quits; returns the exit code.
int runHeadless(const AppOptions& options);

}  // namespace apps
