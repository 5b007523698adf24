#pragma once

#include <optional>

#include "programs/AppOptions.h"
#include "programs/LiveOptions.h"

namespace programs {

// The app in a real window until it quits; returns the process exit code.
int runDesktop(const AppOptions& options, const std::optional<LiveSetup>& live);

}  // namespace programs
