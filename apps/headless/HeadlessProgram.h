#pragma once

#include <optional>

#include "apps/AppOptions.h"
#include "apps/LiveOptions.h"

namespace apps {

// The script driver: the app on the simulated backend, drawn offscreen with the desktop's
// renderer, run from a script until it ends or the app quits; returns the exit code.
int runHeadless(const AppOptions& options, const std::optional<LiveSetup>& live);

}  // namespace apps
