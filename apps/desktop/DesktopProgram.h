#pragma once

#include "apps/AppOptions.h"

namespace apps {

// The app in a real window until it quits; returns the process exit code.
int runDesktop(const AppOptions& options);

}  // namespace apps
