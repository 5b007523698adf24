#pragma once

#include <iostream>

#include "programs/AppOptions.h"

namespace programs {

// Writes the match archive of the store's file (--store, or the desktop's) to `out`, in the
// format asked for, and what cannot be read to `err`. Returns the exit code: 0 when every
// match was written, 1 when the file cannot be read or a match was left out.
int runExport(const AppOptions& options, std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace programs
