# One set of compile options for every target of the project.
option(KESTRELMARK_WERROR "Treat warnings as errors" OFF)
option(KESTRELMARK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(kestrelmark_options INTERFACE)
target_compile_features(kestrelmark_options INTERFACE cxx_std_20)
target_compile_options(kestrelmark_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O3 warns of overlapping copies inside libstdc++'s own string concatenation
# (GCC bug 105651, fixed in GCC 13), which would fail a warnings-as-errors Release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kestrelmark_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(KESTRELMARK_WERROR)
  target_compile_options(kestrelmark_options INTERFACE -Werror)
endif()
if(KESTRELMARK_SANITIZE)
  target_compile_options(kestrelmark_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                       -fno-sanitize-recover=undefined)
  target_link_options(kestrelmark_options INTERFACE -fsanitize=address,undefined)
endif()

# The version every target is compiled with (app/Version.h), from the project's project(VERSION).
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "the project's version is three numbers, such as 0.2.0, not \"${PROJECT_VERSION}\"")
endif()
target_compile_definitions(kestrelmark_options INTERFACE KESTRELMARK_VERSION="${PROJECT_VERSION}")
