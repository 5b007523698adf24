#pragma once

// The app's version, as the top CMakeLists.txt's project(VERSION) says: every target is
// compiled with it (cmake/CompileOptions.cmake), the browser's build too.

#ifndef KESTRELMARK_VERSION
#error "KESTRELMARK_VERSION comes from the build: cmake/CompileOptions.cmake defines it for every target"
#endif

namespace app {

inline constexpr const char* version = KESTRELMARK_VERSION;

}  // namespace app
