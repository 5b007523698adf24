#pragma once

// How a controller's button handlers start their work: the click sound at once, then the
// button's delayed step, which does the work after its wait.
//
// A step that moves the match (or its setup) on to its next state does so once, however
// many taps land while it waits: its button starts it through pressOnce with a latch of
// its own, and the step takes that latch on its first line. The latch is then free again
// exactly when the step has done its work or has been dropped.

#include <memory>
#include <utility>

#include "engine/Check.h"
#include "engine/Component.h"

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

class ButtonSteps {
public:
    // `clickSound` is the controller's field, bound after the controller is made.
    ButtonSteps(engine::Component& owner, engine::Element*& clickSound)
        : owner_(owner), clickSound_(clickSound) {}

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
};

}  // namespace app
