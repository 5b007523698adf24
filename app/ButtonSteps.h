#pragma once

// How a controller's button handlers start their work: the click sound at once, then the
// button's delayed step, which does the work after its wait.

#include <utility>

#include "engine/Component.h"

namespace app {

class ButtonSteps {
public:
    // `clickSound` is the controller's field, bound after the controller is made.
    ButtonSteps(engine::Component& owner, engine::Element*& clickSound) : owner_(owner), clickSound_(clickSound) {}

    void click() const { clickSound_->play(); }

    // Every press: the click, then its own steps, in the order given.
    template <typename... Steps>
    void press(Steps&&... steps) const {
        click();
        (owner_.start(std::forward<Steps>(steps)), ...);
    }

private:
    engine::Component& owner_;
    engine::Element*& clickSound_;
};

}  // namespace app
