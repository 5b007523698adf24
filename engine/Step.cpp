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

void Step::resume() {
    // The step may start others, which can move this Step within its component's list:
    // only the handle is used from here on.
    Handle handle = handle_;
    auto& promise = handle.promise();
    promise.waiter = nullptr;
    promise.running = true;
    handle.resume();
    promise.running = false;
}

std::int64_t Step::clockUs(Handle handle) {
    const Component* owner = handle.promise().owner;
    return owner ? owner->runtime().nowUs() : 0;
}

void SecondsWait::await_suspend(Step::Handle handle) noexcept {
    deadlineUs_ = Step::clockUs(handle) + toMicroseconds(seconds_);
    handle.promise().waiter = this;
}

}  // namespace engine
