#pragma once

// Delayed steps: C++20 coroutines that a component starts and owns, and the awaitables they wait
// on (seconds, the end of the frame, a condition). No threads: the runtime resumes each one in a
// phase of its frame.

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "engine/Compat.h"

namespace engine {

class Component;

// The two points of a frame at which waiting steps may resume: after the per-frame
// updates, and after drawing.
enum class StepPhase { AfterUpdates, EndOfFrame };

inline constexpr std::int64_t neverUs = std::numeric_limits<std::int64_t>::max();

// What a suspended step waits for. Every awaitable of a step is one: it lives in the
// coroutine frame while the step waits on it, and alone decides when the wait is over.
class Waiter {
public:
    virtual bool due(StepPhase phase, std::int64_t nowUs) const = 0;
    // The earliest time at which the wait may be over, for a loop that sleeps between frames;
    // a wait on a condition is looked at again `conditionPollUs` from now.
    virtual std::int64_t wakeUs(std::int64_t nowUs, std::int64_t conditionPollUs) const = 0;

protected:
    ~Waiter() = default;
};

// A delayed step: a coroutine started by a component. It runs at once up to its first
// wait; its component resumes it in the first phase in which the wait says it is over.
// Whoever holds the Step owns the coroutine frame, so dropping the Step destroys the frame.
class [[nodiscard]] Step {
public:
    struct promise_type {
        Component* owner = nullptr;
        const Waiter* waiter = nullptr;
        // The runtime's hold on the button whose tap started the step; 0 when none.
        std::uint64_t hold = 0;
        bool cancelled = false;
        bool running = false;

        Step get_return_object() { return Step(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Step() = default;
    explicit Step(Handle handle) : handle_(handle) {}
    Step(Step&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Step& operator=(Step&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    bool cancelled() const { return handle_ && handle_.promise().cancelled; }
    bool running() const { return handle_ && handle_.promise().running; }
    // Neither finished nor dropped.
    bool live() const { return !done() && !cancelled(); }

    // Whether the step is to resume in this phase: it is live, not on the stack, and its
    // wait is over.
    bool due(StepPhase phase, std::int64_t nowUs) const {
        return live() && !running() && waiter() && waiter()->due(phase, nowUs);
    }
    // When the step's wait may be over; neverUs when it waits for nothing.
    std::int64_t wakeUs(std::int64_t nowUs, std::int64_t conditionPollUs) const {
        return live() && waiter() ? waiter()->wakeUs(nowUs, conditionPollUs) : neverUs;
    }

    void setOwner(Component* owner) { handle_.promise().owner = owner; }
    // The hold the step ends when it first runs after its wait, or goes; 0 once ended.
    std::uint64_t hold() const { return handle_ ? handle_.promise().hold : 0; }
    void setHold(std::uint64_t hold) { handle_.promise().hold = hold; }
    // Runs the step up to its next wait or its end.
    void resume();
    // The step is dropped: it never resumes, and a running one ends at its next wait.
    void cancel() {
        if (handle_) handle_.promise().cancelled = true;
    }

    // The clock of the runtime that runs the step, in microseconds.
    static std::int64_t clockUs(Handle handle);

private:
    const Waiter* waiter() const { return handle_.promise().waiter; }
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// co_await seconds(0.3): over in the first frame whose time is at least now + 0.3 s.
class SecondsWait final : public Waiter {
public:
    explicit SecondsWait(double seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Step::Handle handle) noexcept;
    void await_resume() const noexcept {}

    bool due(StepPhase phase, std::int64_t nowUs) const override {
        return phase == StepPhase::AfterUpdates && nowUs >= deadlineUs_;
    }
    std::int64_t wakeUs(std::int64_t, std::int64_t) const override { return deadlineUs_; }

private:
    double seconds_;
    std::int64_t deadlineUs_ = 0;
};

// co_await endOfFrame(): over after this frame has been drawn.
class EndOfFrameWait final : public Waiter {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(Step::Handle handle) noexcept { handle.promise().waiter = this; }
    void await_resume() const noexcept {}

    bool due(StepPhase phase, std::int64_t) const override { return phase == StepPhase::EndOfFrame; }
    std::int64_t wakeUs(std::int64_t nowUs, std::int64_t) const override { return nowUs; }
};

// co_await until(predicate): over in the first phase after the updates in which the
// predicate holds.
class UntilWait final : public Waiter {
public:
    explicit UntilWait(std::function<bool()> condition) : condition_(std::move(condition)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Step::Handle handle) noexcept { handle.promise().waiter = this; }
    void await_resume() const noexcept {}

    bool due(StepPhase phase, std::int64_t) const override {
        return phase == StepPhase::AfterUpdates && (!condition_ || condition_());
    }
    std::int64_t wakeUs(std::int64_t nowUs, std::int64_t conditionPollUs) const override {
        return nowUs + conditionPollUs;
    }

private:
    std::function<bool()> condition_;
};

inline SecondsWait seconds(double s) { return SecondsWait{s}; }
inline EndOfFrameWait endOfFrame() { return {}; }
inline UntilWait until(std::function<bool()> condition) { return UntilWait{std::move(condition)}; }

// Whole microseconds, so that waits are exact at any frame time.
inline std::int64_t toMicroseconds(double seconds) {
    return static_cast<std::int64_t>(seconds * 1e6 + (seconds >= 0 ? 0.5 : -0.5));
}

}  // namespace engine
