#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/ElementProperties.h"
#include "engine/SceneLoader.h"

namespace {

class Plain final : public engine::Component {
public:
    void bind(engine::Binder& b) override { b.optionalElement("target", target_); }

private:
    engine::Element* target_ = nullptr;
};

engine::Result<std::unique_ptr<engine::Scene>> build(const std::string& json) {
    engine::ComponentRegistry registry;
    registry.add<Plain>("Plain");
    return engine::buildScene("Broken", json, "scenes/Broken.json", registry, nullptr);
}

// A well-formed file with one value that is wrong: the message names the file, where the
// element sits and the field (for a child that is not an element, its path is the field).
struct WrongValue {
    const char* name;
    const char* json;
    const char* where;
    const char* field;
    const char* what;
};

void PrintTo(const WrongValue& c, std::ostream* os) { *os << c.name; }

class WrongValueTest : public ::testing::TestWithParam<WrongValue> {};

TEST_P(WrongValueTest, IsALoadErrorNamingTheFileTheElementAndTheField) {
    const WrongValue& c = GetParam();
    auto built = build(c.json);
    ASSERT_FALSE(built.ok());
    const std::string& message = built.error().message;
    EXPECT_EQ(message.rfind(std::string("scenes/Broken.json: ") + c.where + " ", 0), 0u) << message;
    if (*c.field) {
        EXPECT_NE(message.find(std::string("'") + c.field + "'"), std::string::npos) << message;
    }
    EXPECT_NE(message.find(c.what), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WrongValueTest,
    ::testing::Values(
        WrongValue{"nameIsANumber", R"({"root": {"name": "r", "children": [{"name": 5}]}})", "element r.0",
                   "name", "(5) that is not a text"},
        WrongValue{"styleIsANumber", R"({"root": {"name": "r", "style": 5}})", "element 'r'", "style",
                   "that is not a text"},
        WrongValue{"tallIsNotAnObject", R"({"root": {"name": "r", "tall": [1]}})", "element 'r'", "tall",
                   "that is not an object of the properties that may differ per layout"},
        WrongValue{"tallHasAnUnknownProperty", R"({"root": {"name": "r", "tall": {"bogus": 1}}})",
                   "element 'r'", "bogus", "unknown property 'bogus' in 'tall'"},
        WrongValue{"tallHasAPropertyOfEveryLayout",
                   R"({"root": {"name": "r", "kind": "label", "tall": {"text": "x"}}})", "element 'r'",
                   "text", "in 'tall' that is the same in every layout"},
        WrongValue{"tallHasAPropertyOfAnotherKind",
                   R"({"root": {"name": "r", "kind": "panel", "tall": {"size": 20}}})", "element 'r'", "size",
                   "in 'tall' that a panel does not have"},
        WrongValue{"tallHasABadValue", R"({"root": {"name": "r", "tall": {"rect": [0, 0, -1, 5]}}})",
                   "element 'r'", "rect", "in 'tall' ([0,0,-1,5]) that is not [x, y, w, h]"},
        WrongValue{"styleNotAnObject", R"({"styles": {"big": 5}, "root": {"name": "r"}})", "style 'big'",
                   "big", "is not an object"},
        WrongValue{"unknownStyle", R"({"root": {"name": "r", "style": "big"}})", "element 'r'", "style",
                   "(\"big\") that is not one of the scene's styles"},
        WrongValue{"stylesNotAnObject", R"({"styles": [], "root": {"name": "r"}})", "the scene", "styles",
                   "is not an object"},
        WrongValue{"sceneNameIsANumber", R"({"name": 5, "root": {"name": "r"}})", "the scene", "name",
                   "not a text"},
        WrongValue{"shownIsAText", R"({"root": {"name": "r", "shown": "yes"}})", "element 'r'", "shown",
                   "(\"yes\") that is not true or false"},
        WrongValue{"fontSizeBelowRange", R"({"root": {"name": "r", "kind": "label", "size": -3}})",
                   "element 'r'", "size", "not a number from 1 to 1000"},
        WrongValue{"fontSizeHuge", R"({"root": {"name": "r", "kind": "label", "size": 1e300}})",
                   "element 'r'", "size", "not a number from 1 to 1000"},
        WrongValue{"limitPastAnyInteger",
                   R"({"root": {"name": "r", "kind": "input", "limit": 18446744073709551615}})",
                   "element 'r'", "limit", "not a whole number from 0 to 1000000"},
        WrongValue{"limitNotWhole", R"({"root": {"name": "r", "kind": "input", "limit": 2.5}})",
                   "element 'r'", "limit", "not a whole number"},
        WrongValue{"colourComponentOutOfRange",
                   R"({"root": {"name": "r", "kind": "label", "color": [300, 0, 0]}})", "element 'r'",
                   "color", "([300,0,0]) that is not \"#rrggbb\""},
        WrongValue{"colourNotHex", R"({"root": {"name": "r", "kind": "panel", "background": "#12345g"}})",
                   "element 'r'", "background", "not \"#rrggbb\""},
        WrongValue{"rectWithAText", R"({"root": {"name": "r", "rect": [0, 0, "w", 10]}})", "element 'r'",
                   "rect", "not [x, y, w, h]"},
        WrongValue{"rectNegativeWidth", R"({"root": {"name": "r", "rect": [0, 0, -5, 10]}})", "element 'r'",
                   "rect", "w and h from 0 to 10000"},
        WrongValue{"anchorPastOne", R"({"root": {"name": "r", "anchor": [0, 0, 1.5, 1]}})", "element 'r'",
                   "anchor", "([0,0,1.5,1]) that is not [left, top, right, bottom], each from 0 to 1"},
        WrongValue{"anchorLeftPastRight", R"({"root": {"name": "r", "anchor": [1, 0, 0.5, 0]}})",
                   "element 'r'", "anchor", "left no more than right"},
        WrongValue{"tallAnchorTopPastBottom", R"({"root": {"name": "r", "tall": {"anchor": [0, 1, 0, 0]}}})",
                   "element 'r'", "anchor", "in 'tall' ([0,1,0,0]) that is not [left, top, right, bottom]"},
        WrongValue{"growTextBelowOne", R"({"root": {"name": "r", "kind": "label", "growText": 0.5}})",
                   "element 'r'", "growText", "not a number from 1 to 10"},
        WrongValue{"growTextOfAPanel", R"({"root": {"name": "r", "kind": "panel", "growText": 2}})",
                   "element 'r'", "growText", "that a panel does not have"},
        WrongValue{"scaleTooShort", R"({"root": {"name": "r", "scale": [1, 1]}})", "element 'r'", "scale",
                   "not [x, y, z]"},
        WrongValue{"unknownAlign", R"({"root": {"name": "r", "kind": "label", "align": "middle"}})",
                   "element 'r'", "align", "not one of left, center, centre, right"},
        WrongValue{"unknownShape", R"({"root": {"name": "r", "kind": "image", "shape": "star"}})",
                   "element 'r'", "shape", "not one of tick, dot, ring"},
        WrongValue{"unknownKind", R"({"root": {"name": "r", "children": [{"kind": "labl", "name": "x"}]}})",
                   "element 'x'", "kind", "(\"labl\") that is not one of object, panel"},
        WrongValue{"childrenNotAList", R"({"root": {"name": "r", "children": {}}})", "element 'r'",
                   "children", "not a list of elements"},
        WrongValue{"childNotAnObject", R"({"root": {"name": "r", "children": [{"name": "a"}, 5]}})",
                   "element r.1", "", "is not an object"},  // the path is the field
        WrongValue{"listenerNotAText", R"({"root": {"name": "r", "kind": "button", "onClick": [5]}})",
                   "element 'r'", "onClick", "not a text or a list of texts"},
        WrongValue{"componentTypeNotAText", R"({"root": {"name": "r", "components": [{"type": 5}]}})",
                   "element 'r'", "type", "has a component whose 'type' (5) is not a text"},
        WrongValue{"componentFieldNotAName",
                   R"({"root": {"name": "r", "components": [{"type": "Plain", "fields": {"target": 5}}]}})",
                   "element 'r'", "target", "does not name an element"},
        WrongValue{"propertyOfAnotherKind",
                   R"({"root": {"name": "r", "kind": "label", "interactable": false}})", "element 'r'",
                   "interactable", "that a label does not have"},
        WrongValue{
            "styledPropertyOfAnotherKind",
            R"({"styles": {"field": {"placeholder": "NAME"}}, "root": {"name": "r", "kind": "button", "style": "field"}})",
            "element 'r'", "placeholder", "that a button does not have"},
        WrongValue{
            "unnamedElementDeepDown",
            R"({"root": {"name": "r", "children": [{}, {"children": [{"kind": "label", "bold": 1}]}]}})",
            "element r.1.0", "bold", "not true or false"}),
    [](const ::testing::TestParamInfo<WrongValue>& info) { return std::string(info.param.name); });

std::string nested(int elements) {
    std::string open, close;
    for (int i = 0; i < elements; ++i) {
        open += R"({"children": [)";
        close += "]}";
    }
    return R"({"root": )" + open + "{}" + close + "}";
}

TEST(SceneNesting, DeepFilesAreALoadErrorAndNoCrash) {
    EXPECT_TRUE(build(nested(20)).ok()) << "a deep but sensible tree loads";
    std::string objects;
    for (int i = 0; i < 100'000; ++i) objects += R"({"a":)";
    for (const std::string& deep : {nested(100'000), std::string(200'000, '['), objects}) {
        auto built = build(deep);
        ASSERT_FALSE(built.ok());
        EXPECT_EQ(built.error().message,
                  "scenes/Broken.json: nested deeper than 64 levels of objects and lists");
    }
}

TEST(SceneSyntax, BrokenJsonNamesTheFileAndWhere) {
    auto built = build(R"({"root": {"name": )");
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().message.rfind("scenes/Broken.json: not valid JSON: ", 0), 0u)
        << built.error().message;
    EXPECT_NE(built.error().message.find("line 1"), std::string::npos) << built.error().message;
}

// An element's tall values: built wide, the tall ones where the file gives them (a style's tall
// values joined by the element's own), and back again exactly.
TEST(SceneLoaderLayouts, TallValuesStandAsideUntilTheLayoutTurns) {
    auto built = build(R"({
      "styles": {"big": {"kind": "label", "size": 40, "tall": {"size": 60, "align": "left"}}},
      "root": {"kind": "panel", "name": "r", "rect": [0, 0, 1280, 720], "tall": {"rect": [0, 0, 720, 1280]},
               "children": [
        {"style": "big", "name": "title", "rect": [10, 20, 300, 50], "tall": {"rect": [5, 5, 200, 80]}},
        {"kind": "label", "name": "same", "rect": [1, 2, 3, 4], "size": 30}
      ]}})");
    ASSERT_TRUE(built.ok()) << built.error().message;
    engine::Scene& scene = *built.value();
    engine::Element& title = *scene.find("title");
    engine::Element& same = *scene.find("same");
    auto wide = [&] {
        EXPECT_EQ(scene.root().rect(), (engine::Rect{0, 0, 1280, 720}));
        EXPECT_EQ(title.rect(), (engine::Rect{10, 20, 300, 50}));
        EXPECT_EQ(title.fontSize(), 40);
        EXPECT_EQ(title.align(), engine::Align::Centre);
    };
    wide();
    scene.root().walk([](engine::Element& e) { e.setLayout(engine::Layout::Tall); });
    EXPECT_EQ(scene.root().rect(), (engine::Rect{0, 0, 720, 1280}));
    EXPECT_EQ(title.rect(), (engine::Rect{5, 5, 200, 80}));
    EXPECT_EQ(title.fontSize(), 60) << "the style's tall size";
    EXPECT_EQ(title.align(), engine::Align::Left);
    EXPECT_EQ(same.rect(), (engine::Rect{1, 2, 3, 4}));
    EXPECT_EQ(same.fontSize(), 30);
    scene.root().walk([](engine::Element& e) { e.setLayout(engine::Layout::Wide); });
    wide();
}

// Anchors are a layout's value like the rect: the tall ones stand aside until the layout turns.
TEST(SceneLoaderLayouts, AnchorsOfEachLayoutAndTheGrowingText) {
    auto built = build(R"({
      "root": {"kind": "panel", "name": "r", "rect": [0, 0, 1280, 720], "tall": {"rect": [0, 0, 720, 1280]},
               "children": [
        {"kind": "label", "name": "score", "rect": [0, 0, 100, 100], "anchor": [0.5, 0, 0.5, 0],
         "tall": {"anchor": [0, 0, 0, 0.5]}, "growText": 1.5},
        {"kind": "label", "name": "plain", "rect": [0, 0, 10, 10]}
      ]}})");
    ASSERT_TRUE(built.ok()) << built.error().message;
    engine::Scene& scene = *built.value();
    engine::Element& score = *scene.find("score");
    EXPECT_EQ(score.anchors(), (engine::Anchors{0.5f, 0, 0.5f, 0}));
    EXPECT_EQ(score.growText(), 1.5f);
    EXPECT_EQ(scene.find("plain")->anchors(), engine::Anchors{}) << "the default holds to the top left";
    EXPECT_EQ(scene.find("plain")->growText(), 1);
    scene.root().walk([](engine::Element& e) { e.setLayout(engine::Layout::Tall); });
    EXPECT_EQ(score.anchors(), (engine::Anchors{0, 0, 0, 0.5f}));
    EXPECT_EQ(score.growText(), 1.5f) << "the same in both layouts";
    scene.root().walk([](engine::Element& e) { e.setLayout(engine::Layout::Wide); });
    EXPECT_EQ(score.anchors(), (engine::Anchors{0.5f, 0, 0.5f, 0}));
}

// docs/engine.md's table of element properties is the one the declarations make.
TEST(ElementPropertyTable, TheDocsShowTheDeclaredTable) {
    std::ifstream in(std::string(KESTRELMARK_SOURCE_DIR) + "/docs/engine.md");
    ASSERT_TRUE(in) << "docs/engine.md cannot be read";
    std::string line, table;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("| property |", 0) == 0) inTable = true;
        if (inTable && line.rfind("|", 0) != 0) break;
        if (inTable) table += line + "\n";
    }
    EXPECT_TRUE(table == engine::elementPropertyTable()) << "docs/engine.md has\n"
                                                         << table << "where the declarations make\n"
                                                         << engine::elementPropertyTable();
}

}  // namespace
