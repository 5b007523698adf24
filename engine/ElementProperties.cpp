#include "engine/ElementProperties.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace engine {

namespace {

using Json = nlohmann::json;
using K = ElementKind;

constexpr KindSet everyKind = KindSet::all();
constexpr KindSet filled{K::Panel, K::Button, K::TextInput};
constexpr KindSet texts{K::Label, K::Button, K::TextInput};

// Canvas units: far past the 1280 x 720 canvas, but finite.
constexpr int farCanvas = 10000;

std::string range(double lo, double hi) {
    auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return "from " + n(lo) + " to " + n(hi);
}

bool numberIn(const Json& v, double lo, double hi) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    return std::isfinite(d) && d >= lo && d <= hi;
}

bool wholeNumberIn(const Json& v, std::int64_t lo, std::int64_t hi) {
    // Past the range of a signed integer, a JSON number is held unsigned.
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        return hi >= 0 && u <= static_cast<std::uint64_t>(hi) &&
               (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
    }
    if (!v.is_number_integer()) return false;
    std::int64_t i = v.get<std::int64_t>();
    return i >= lo && i <= hi;
}

// Numbers from an array with one for each range, each within its range; nothing when it is not one.
std::optional<std::vector<float>> numbers(const Json& v,
                                          const std::vector<std::pair<double, double>>& ranges) {
    if (!v.is_array() || v.size() != ranges.size()) return std::nullopt;
    std::vector<float> out;
    std::size_t i = 0;
    for (auto [lo, hi] : ranges) {
        if (!numberIn(v[i], lo, hi)) return std::nullopt;
        out.push_back(v[i++].get<float>());
    }
    return out;
}

std::optional<Color> colour(const Json& v) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return std::nullopt;
        auto byte = [&](std::size_t at) {
            return static_cast<std::uint8_t>(std::strtoul(s.substr(at, 2).c_str(), nullptr, 16));
        };
        return Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : std::uint8_t{255}};
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return std::nullopt;
    for (const Json& n : v)
        if (!wholeNumberIn(n, 0, 255)) return std::nullopt;
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(v[i].get<int>()); };
    return Color{at(0), at(1), at(2), v.size() == 4 ? at(3) : std::uint8_t{255}};
}

bool textOrTexts(const Json& v) {
    if (v.is_string()) return true;
    if (!v.is_array()) return false;
    for (const Json& item : v)
        if (!item.is_string()) return false;
    return true;
}

// "one of a, b, c" for the words of a list of (word, meaning) pairs.
template <typename Pairs>
std::string oneOf(const Pairs& words) {
    std::string value = "one of";
    for (std::size_t i = 0; i < words.size(); ++i) value += (i ? ", " : " ") + std::string(words[i].first);
    return value;
}

// The builders of table entries, one per kind of value.

ElementProperty flag(const char* key, KindSet kinds, const char* meaning, void (Element::*set)(bool)) {
    return {key,
            kinds,
            "true or false",
            meaning,
            [](const Json& v) { return v.is_boolean(); },
            [set](Element& e, const Json& v) { (e.*set)(v.get<bool>()); }};
}

ElementProperty number(const char* key, KindSet kinds, double lo, double hi, const char* meaning,
                       void (Element::*set)(float)) {
    return {key,
            kinds,
            "a number " + range(lo, hi),
            meaning,
            [lo, hi](const Json& v) { return numberIn(v, lo, hi); },
            [set](Element& e, const Json& v) { (e.*set)(v.get<float>()); }};
}

ElementProperty wholeNumber(const char* key, KindSet kinds, int lo, int hi, const char* meaning,
                            void (Element::*set)(int)) {
    return {key,
            kinds,
            "a whole number " + range(lo, hi),
            meaning,
            [lo, hi](const Json& v) { return wholeNumberIn(v, lo, hi); },
            [set](Element& e, const Json& v) { (e.*set)(v.get<int>()); }};
}

ElementProperty text(const char* key, KindSet kinds, const char* meaning, void (Element::*set)(std::string)) {
    return {key,
            kinds,
            "a text",
            meaning,
            [](const Json& v) { return v.is_string(); },
            [set](Element& e, const Json& v) { (e.*set)(v.get<std::string>()); }};
}

// One of the words `choices` gives, each with what it applies.
template <typename T>
ElementProperty choice(const char* key, KindSet kinds, const char* meaning,
                       std::vector<std::pair<std::string, T>> choices, void (Element::*set)(T)) {
    std::string value = oneOf(choices);
    auto find = [choices](const Json& v) -> const T* {
        if (!v.is_string()) return nullptr;
        for (auto& [word, applied] : choices)
            if (v.get_ref<const std::string&>() == word) return &applied;
        return nullptr;
    };
    return {key,
            kinds,
            value,
            meaning,
            [find](const Json& v) { return find(v) != nullptr; },
            [find, set](Element& e, const Json& v) { (e.*set)(*find(v)); }};
}

const char* colourValue = "\"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a], each from 0 to 255";

ElementProperty colourProperty(const char* key, KindSet kinds, const char* meaning,
                               void (*set)(Element&, Color)) {
    return {key,
            kinds,
            colourValue,
            meaning,
            [](const Json& v) { return colour(v).has_value(); },
            [set](Element& e, const Json& v) { set(e, *colour(v)); }};
}

// Numbers from an array, each within its range and passing `fits` (when given), applied together.
ElementProperty numbersProperty(const char* key, std::string value, const char* meaning,
                                std::vector<std::pair<double, double>> ranges,
                                void (*set)(Element&, const std::vector<float>&),
                                bool (*fits)(const std::vector<float>&) = nullptr) {
    return {key,
            everyKind,
            std::move(value),
            meaning,
            [ranges, fits](const Json& v) {
                auto n = numbers(v, ranges);
                return n.has_value() && (!fits || fits(*n));
            },
            [ranges, set](Element& e, const Json& v) { set(e, *numbers(v, ranges)); }};
}

// A property that the loader reads itself: only its value is checked here.
ElementProperty structural(const char* key, KindSet kinds, std::string value, const char* meaning,
                           bool (*check)(const Json&)) {
    return {key, kinds, std::move(value), meaning, check, nullptr};
}

// A property that may differ between the layouts.
ElementProperty perLayout(ElementProperty property) {
    property.perLayout = true;
    return property;
}

bool isText(const Json& v) { return v.is_string(); }
bool isList(const Json& v) { return v.is_array(); }

const std::vector<std::pair<const char*, ElementKind>>& kindNames() {
    static const std::vector<std::pair<const char*, ElementKind>> names = {
        {"object", K::Object}, {"panel", K::Panel},     {"label", K::Label},      {"button", K::Button},
        {"image", K::Image},   {"input", K::TextInput}, {"audio", K::AudioSource}};
    return names;
}

const char* listenerValue = "a text or a list of texts";

std::vector<ElementProperty> declare() {
    const std::pair<double, double> place{-farCanvas, farCanvas}, extent{0, farCanvas}, factor{0, 100},
        share{0, 1};
    return {
        structural("kind", everyKind, oneOf(kindNames()),
                   "what the element is (default `object`); `input` is a text input",
                   [](const Json& v) {
                       ElementKind k;
                       return v.is_string() && parseKind(v.get_ref<const std::string&>(), k);
                   }),
        structural("name", everyKind, "a text",
                   "unique in the scene; code, listeners and the driver reach elements by it", isText),
        structural("style", everyKind, "a text",
                   "a name from `styles`: its properties first, the element's own override them", isText),
        flag("shown", everyKind, "own flag (default true); visible = shown and every ancestor shown",
             &Element::setShown),
        perLayout(numbersProperty(
            "rect",
            "[x, y, w, h]: x and y " + range(-farCanvas, farCanvas) + ", w and h " + range(0, farCanvas),
            "in canvas units, relative to the parent, on the layout's designed shape (1280 × 720, in `tall` "
            "720 × 1280)",
            {place, place, extent, extent},
            [](Element& e, const std::vector<float>& n) {
                e.setRect({n[0], n[1], n[2], n[3]});
            })),
        perLayout(numbersProperty(
            "anchor",
            "[left, top, right, bottom], each " + range(0, 1) +
                ", left no more than right and top no more than bottom",
            "on a canvas larger than its layout's designed shape (a long screen's), the share of the "
            "parent's growth that moves each edge of the rect: [0, 0, 0, 0] (the default) keeps the element "
            "where its rect puts it from the parent's top left, [0, 0, 1, 1] grows it with the parent, [0, "
            "1, "
            "1, 1] keeps it along the bottom across the whole width, [0.5, 0, 0.5, 0] keeps it centred "
            "across; "
            "a scene's root covers the canvas whatever it says",
            {share, share, share, share},
            [](Element& e, const std::vector<float>& n) {
                e.setAnchors({n[0], n[1], n[2], n[3]});
            },
            [](const std::vector<float>& n) { return n[0] <= n[2] && n[1] <= n[3]; })),
        numbersProperty("scale", "[x, y, z], each " + range(0, 100),
                        "about the element's centre (drawing and hit-testing)", {factor, factor, factor},
                        [](Element& e, const std::vector<float>& n) {
                            e.setScale({n[0], n[1], n[2]});
                        }),
        colourProperty("background", filled, "fill colour; a panel with a background catches taps",
                       [](Element& e, Color c) { e.setBackground(c); }),
        perLayout(
            number("radius", filled, 0, 1000, "corner radius in canvas units", &Element::setCornerRadius)),
        text("text", texts, "the text; a button's caption", &Element::setText),
        perLayout(number("size", texts, 1, 1000, "font size in canvas units", &Element::setFontSize)),
        colourProperty("color", {K::Label, K::Button, K::Image, K::TextInput},
                       "text colour; an image's mark colour", [](Element& e, Color c) { e.setTextColor(c); }),
        perLayout(choice<Align>("align", texts, "how the text lines up (default centre)",
                                {{"left", Align::Left},
                                 {"center", Align::Centre},
                                 {"centre", Align::Centre},
                                 {"right", Align::Right}},
                                &Element::setAlign)),
        flag("bold", texts, "bold text", &Element::setBold),
        number(
            "growText", texts, 1, 10,
            "how far the text grows as its anchors make the box larger than its rect: its size times the "
            "placed width or height over the rect's, the larger, up to this factor (default 1: it keeps its "
            "size); a text too wide for the box is made smaller as any is",
            &Element::setGrowText),
        flag("interactable", {K::Button},
             "taps press it (default true); when false it catches taps, does nothing and is drawn faded "
             "(see `notInteractableLook`)",
             &Element::setInteractable),
        choice<NotInteractableLook>(
            "notInteractableLook", {K::Button},
            "how it is drawn while not interactable: `faded` (the default), or `chosen`, full and pressed "
            "in, "
            "as the chosen one of a choice",
            {{"faded", NotInteractableLook::Faded}, {"chosen", NotInteractableLook::Chosen}},
            &Element::setNotInteractableLook),
        colourProperty("outline", {K::Button}, "outline colour (none while fully transparent)",
                       [](Element& e, Color c) { e.setOutline(c); }),
        perLayout(number("outlineWidth", {K::Button}, 0, 100,
                         "outline width in canvas units (0: the default width)", &Element::setOutlineWidth)),
        flag("enabled", {K::Image}, "a selection mark: drawn only while enabled (default true)",
             &Element::setMarkDrawn),
        choice<std::string>("shape", {K::Image}, "the mark's shape (default `tick`)",
                            {{"tick", "tick"}, {"dot", "dot"}, {"ring", "ring"}}, &Element::setShape),
        wholeNumber("limit", {K::TextInput}, 0, 1000000, "character limit (0: none)",
                    &Element::setCharacterLimit),
        text("placeholder", {K::TextInput}, "the grey text shown while the input is empty",
             &Element::setPlaceholder),
        text("clip", {K::AudioSource}, "clip name (`click`, `timeout`, `splash`, `music`)",
             &Element::setClip),
        flag("loop", {K::AudioSource}, "the clip loops", &Element::setLoop),
        flag("playOnEnable", {K::AudioSource}, "plays when it becomes visible", &Element::setPlayWhenEnabled),
        structural("children", everyKind, "a list of elements",
                   "child elements, drawn over their parent, later ones over earlier ones", isList),
        structural("components", everyKind, "a list of {\"type\": T, \"fields\": {field: element name}}",
                   "components attached to the element; unmapped fields name the element of their own name",
                   isList),
        structural("onClick", {K::Button}, listenerValue,
                   "what a tap calls: \"Component.handler\", \"show:NAME\" or \"hide:NAME\"", textOrTexts),
        structural("onEdit", {K::TextInput}, listenerValue, "the same, run after every edit", textOrTexts),
        structural(
            "tall", everyKind, "an object of the properties that may differ per layout",
            "the element's values on a tall (portrait) screen, where the canvas is 720 wide and 1280 "
            "to 1760 high: any of the properties marked so here; the others are the same in both layouts",
            [](const Json& v) { return v.is_object(); }),
        structural("comment", everyKind, "a text", "ignored", isText),
    };
}

}  // namespace

std::string KindSet::names() const {
    if (bits_ == everyKind.bits_) return "all";
    std::string out;
    for (auto& [name, kind] : kindNames())
        if (has(kind)) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

bool parseKind(std::string_view name, ElementKind& kind) {
    for (auto& [word, k] : kindNames()) {
        if (name != word) continue;
        kind = k;
        return true;
    }
    return false;
}

const std::vector<ElementProperty>& elementProperties() {
    static const std::vector<ElementProperty> table = declare();
    return table;
}

const ElementProperty* findElementProperty(std::string_view key) {
    for (const ElementProperty& p : elementProperties())
        if (p.key == key) return &p;
    return nullptr;
}

std::string elementPropertyTable() {
    std::string out = "| property | kinds | value | meaning |\n|---|---|---|---|\n";
    for (const ElementProperty& p : elementProperties())
        out += "| `" + p.key + "` | " + p.kinds.names() + " | " + p.value + " | " + p.meaning +
               (p.perLayout ? " (may differ in `tall`)" : "") + " |\n";
    return out;
}

}  // namespace engine
