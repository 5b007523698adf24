#pragma once

// How a controller's button handlers start their work: the click sound at once, then the
// button's delayed step, which does the work after its wait.
//
// A step that moves the match (or its setup) on to its next state does so once, however
// many taps land while it waits: its button starts it through pressOnce with a latch, and
// the step takes that latch on its first line. The latch is then free again exactly when
// the step has done its work or has been dropped. Buttons that are one choice (the two
// answers of a confirmation, the buttons that change a page) share one latch, so the first
// tap among them decides and the others do nothing until its step has run.
//
// A controller's steps wait through wait(): once the controller has been left (leave(),
// by the step that leaves its scene), no step of it runs again; they go with the scene.

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/Check.h"
#include "engine/Component.h"
#include "engine/Step.h"

namespace app {

class StepLatch {
public:
    // Whether a step that holds this latch is waiting (or running).
    bool waiting() const { return !holder_.expired(); }

    // The step keeps the token in its coroutine frame, so the latch is held as long as the
    // frame lives. A frame can outlive the controller that owns the latch (a component's
    // steps are destroyed after its own members), so only the latch watches the token.
    using Hold = std::shared_ptr<void>;
    [[nodiscard]] Hold hold() {
        auto token = std::make_shared<char>();
        holder_ = token;
        return token;
    }

private:
    std::weak_ptr<void> holder_;
};

// co_await steps.wait(s): over as engine::seconds(s) is, unless the controller has been left
// meanwhile: then never, and the step is dropped with its scene without running again.
class StepWait final : public engine::Waiter {
public:
    StepWait(double seconds, std::shared_ptr<const bool> left) : seconds_(seconds), left_(std::move(left)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(engine::Step::Handle handle) noexcept {
        seconds_.await_suspend(handle);
        handle.promise().waiter = this;
    }
    void await_resume() const noexcept {}

    bool due(engine::StepPhase phase, std::int64_t nowUs) const override {
        return !*left_ && seconds_.due(phase, nowUs);
    }
    std::int64_t wakeUs(std::int64_t nowUs, std::int64_t conditionPollUs) const override {
        return *left_ ? engine::neverUs : seconds_.wakeUs(nowUs, conditionPollUs);
    }

private:
    engine::SecondsWait seconds_;
    // Shared with the controller's ButtonSteps: a step's frame may outlive the controller.
    std::shared_ptr<const bool> left_;
};

class ButtonSteps {
public:
    // `clickSound` is the controller's field, bound after the controller is made.
    ButtonSteps(engine::Component& owner, engine::Element*& clickSound)
        : owner_(owner), clickSound_(clickSound) {}

    // The wait of every step of the controller.
    StepWait wait(double seconds) const { return StepWait(seconds, left_); }
    // The controller's scene is being left: no step of it that waits runs again.
    void leave() { *left_ = true; }

    void click() const { clickSound_->play(); }

    // Every press: the click, then its own steps, in the order given.
    template <typename... Steps>
    void press(Steps&&... steps) const {
        click();
        (owner_.start(std::forward<Steps>(steps)), ...);
    }

    // The click at every press; the steps only while no step holding `latch` waits.
    template <typename... Steps>
    void pressOnce(const StepLatch& latch, Steps&&... steps) const {
        click();
        if (latch.waiting()) return;
        (owner_.start(std::forward<Steps>(steps)), ...);
        KESTRELMARK_CHECK(latch.waiting() || !owner_.active(), "pressOnce: the step takes its latch at once");
    }

private:
    engine::Component& owner_;
    engine::Element*& clickSound_;
    std::shared_ptr<bool> left_ = std::make_shared<bool>(false);
};

}  // namespace app
