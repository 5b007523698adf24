#pragma once

// Checks of a programmer's invariants, on in every build, NDEBUG or not. A broken one is a bug
// in the code, not a failure of the world outside, so it stops the program at once rather than
// let it run on in a state nobody planned for. Runtime failures (a file, a store, a scene) are
// engine::Result values, never checks.
//
//   KESTRELMARK_CHECK(walking_ == 0, "addChild: a walk is going through this element's children");
//
// prints to standard error, then aborts:
//
//   /src/engine/Element.cpp:35: check failed: walking_ == 0: addChild: a walk is going through ...

#include <cstdio>
#include <cstdlib>

namespace engine {

[[noreturn]] inline void checkFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine

#define KESTRELMARK_CHECK(condition, message)                               \
    do {                                                                    \
        if (!(condition)) [[unlikely]]                                      \
            ::engine::checkFailed(#condition, message, __FILE__, __LINE__); \
    } while (false)
