#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Runtime.h"

namespace testing_support {

// The element of that name in the runtime's scenes. When there is none the test fails, and goes
// on with a stand-in, so that one missing name does not stop the rest of the test.
inline engine::Element& elementNamed(engine::Runtime& runtime, const std::string& name) {
    engine::Element* e = runtime.find(name);
    if (!e) ADD_FAILURE() << "no element " << name;
    static engine::Element missing(engine::ElementKind::Object, "missing");
    return e ? *e : missing;
}

}  // namespace testing_support
