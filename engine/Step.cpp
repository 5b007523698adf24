#include "engine/Step.h"

#include <cstdio>
#include <exception>

#include "engine/Component.h"
#include "engine/Runtime.h"

namespace engine {

void Step::promise_type::unhandled_exception() {
    // Steps are the app's own code; an exception escaping one is a programmer's mistake.
    std::fputs("kestrelmark: an exception escaped a delayed step\n", stderr);
    std::terminate();
}

std::int64_t stepClockUs(const Step::promise_type& promise) {
    return promise.owner ? promise.owner->runtime().nowUs() : 0;
}

void SecondsWait::await_suspend(Step::Handle handle) const noexcept {
    auto& promise = handle.promise();
    promise.wait = Step::Wait::Time;
    promise.deadlineUs = stepClockUs(promise) + toMicroseconds(seconds);
}

}  // namespace engine
