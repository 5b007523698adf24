#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/Compat.h"

namespace engine {

class Component;

// A delayed step: a coroutine started by a component. It runs at once up to its first
// wait; the runtime resumes it when the wait is over. Whoever holds the Step owns the
// coroutine frame, so dropping the Step destroys the frame.
class [[nodiscard]] Step {
public:
    enum class Wait { None, Time, EndOfFrame, Until };

    struct promise_type {
        Component* owner = nullptr;
        Wait wait = Wait::None;
        std::int64_t deadlineUs = 0;
        std::function<bool()> condition;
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

    Handle handle() const { return handle_; }
    bool done() const { return !handle_ || handle_.done(); }
    bool cancelled() const { return handle_ && handle_.promise().cancelled; }
    bool running() const { return handle_ && handle_.promise().running; }
    Wait waitKind() const { return handle_ ? handle_.promise().wait : Wait::None; }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

std::int64_t stepClockUs(const Step::promise_type& promise);

// co_await seconds(0.3): ends in the first frame whose time is at least now + 0.3 s.
struct SecondsWait {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Step::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

// co_await endOfFrame(): ends after this frame has been drawn.
struct EndOfFrameWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Step::Handle handle) const noexcept {
        handle.promise().wait = Step::Wait::EndOfFrame;
    }
    void await_resume() const noexcept {}
};

// co_await until(predicate): ends in the first step phase in which the predicate holds.
struct UntilWait {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Step::Handle handle) noexcept {
        handle.promise().wait = Step::Wait::Until;
        handle.promise().condition = std::move(condition);
    }
    void await_resume() const noexcept {}
};

inline SecondsWait seconds(double s) { return SecondsWait{s}; }
inline EndOfFrameWait endOfFrame() { return {}; }
inline UntilWait until(std::function<bool()> condition) { return UntilWait{std::move(condition)}; }

// Whole microseconds, so that waits are exact at any frame time.
inline std::int64_t toMicroseconds(double seconds) {
    return static_cast<std::int64_t>(seconds * 1e6 + (seconds >= 0 ? 0.5 : -0.5));
}

}  // namespace engine
