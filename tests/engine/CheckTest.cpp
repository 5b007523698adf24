// The engine's invariant checks stay on in every build: these run in the everyday build
// (RelWithDebInfo, NDEBUG defined), where an assert would have been compiled out.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/Element.h"
#include "engine/Result.h"
#include "tests/support/CaseNames.h"

namespace {

struct BrokenInvariant {
    const char* name;
    std::function<void()> breakIt;
    // What standard error says: the file and line of the check, the condition and why.
    const char* says;
};

void PrintTo(const BrokenInvariant& c, std::ostream* os) { *os << c.name; }

class CheckTest : public ::testing::TestWithParam<BrokenInvariant> {};

TEST_P(CheckTest, StopsTheProgramAndNamesTheBrokenInvariant) {
    EXPECT_DEATH(GetParam().breakIt(), GetParam().says);
}

void addDuringAWalk() {
    engine::Element parent(engine::ElementKind::Panel, "parent");
    parent.addChild(std::make_unique<engine::Element>(engine::ElementKind::Label, "child"));
    parent.walk([&parent](engine::Element& e) {
        if (e.name() == "child")
            parent.addChild(std::make_unique<engine::Element>(engine::ElementKind::Label, "late"));
    });
}

void releaseDuringAWalk() {
    engine::Element parent(engine::ElementKind::Panel, "parent");
    parent.addChild(std::make_unique<engine::Element>(engine::ElementKind::Label, "child"));
    parent.walk([&parent](engine::Element& e) {
        if (e.name() == "child") parent.releaseChild(e).reset();
    });
}

void releaseAStranger() {
    engine::Element parent(engine::ElementKind::Panel, "parent");
    engine::Element stranger(engine::ElementKind::Label, "stranger");
    parent.releaseChild(stranger).reset();
}

void addAChildTwice() {
    engine::Element first(engine::ElementKind::Panel, "first");
    engine::Element second(engine::ElementKind::Panel, "second");
    engine::Element& child =
        first.addChild(std::make_unique<engine::Element>(engine::ElementKind::Label, "c"));
    second.addChild(std::unique_ptr<engine::Element>(&child));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, CheckTest,
    ::testing::Values(
        BrokenInvariant{"valueOfAnError",
                        [] {
                            engine::Result<int> failed = engine::Error{"no file"};
                            std::printf("%d\n", failed.value());
                        },
                        R"(engine/Result\.h:[0-9]+: check failed: ok\(\): Result::value\(\) on an error)"},
        BrokenInvariant{"errorOfAValue",
                        [] {
                            engine::Status done = engine::success();
                            std::printf("%s\n", done.error().message.c_str());
                        },
                        R"(engine/Result\.h:[0-9]+: check failed: !ok\(\): Result::error\(\) on a value)"},
        BrokenInvariant{
            "addingDuringAWalk", addDuringAWalk,
            R"(engine/Element\.cpp:[0-9]+: check failed: walking_ == 0: addChild: a walk is going)"},
        BrokenInvariant{"releasingDuringAWalk", releaseDuringAWalk,
                        R"(engine/Element\.cpp:[0-9]+: check failed: walking_ == 0: releaseChild: a walk)"},
        BrokenInvariant{"releasingAnElementThatIsNotAChild", releaseAStranger,
                        "releaseChild: not a child of this element"},
        BrokenInvariant{"addingAChildThatHasAParent", addAChildTwice,
                        "addChild: the child already has a parent"},
        BrokenInvariant{"lettingGoOfAnElementNotHeld",
                        [] {
                            engine::Element button(engine::ElementKind::Button, "go");
                            button.letGo();
                        },
                        "letGo: the element is not held"}),
    [](const ::testing::TestParamInfo<BrokenInvariant>& info) {
        return testing_support::caseName(info.param.name);
    });

}  // namespace
