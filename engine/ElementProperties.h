#pragma once

// Every property that an element may have in a scene file, declared once: the kinds that
// have it, what its value looks like, what it means, and how a value is checked (type and
// range) and applied. The scene loader reads elements through this table alone, and the
// property table of docs/engine.md is the one elementPropertyTable() writes.

#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Element.h"

namespace engine {

// A set of element kinds.
class KindSet {
public:
    constexpr KindSet(std::initializer_list<ElementKind> kinds) {
        for (ElementKind k : kinds) bits_ |= bit(k);
    }
    static constexpr KindSet all() {
        return {ElementKind::Object, ElementKind::Panel,     ElementKind::Label,      ElementKind::Button,
                ElementKind::Image,  ElementKind::TextInput, ElementKind::AudioSource};
    }
    constexpr bool has(ElementKind kind) const { return (bits_ & bit(kind)) != 0; }
    // "all", or the kinds' names as scene files write them ("panel, button, input").
    std::string names() const;

private:
    static constexpr unsigned bit(ElementKind kind) { return 1u << static_cast<unsigned>(kind); }
    unsigned bits_ = 0;
};

struct ElementProperty {
    std::string key;
    KindSet kinds;
    // What a value looks like ("a number from 1 to 1000"): the docs' value column, and the
    // end of the error for a value that is not one.
    std::string value;
    std::string meaning;
    // Whether a value is what `value` says, its type looked at before anything is read.
    std::function<bool(const nlohmann::json&)> check;
    // Applies a value that passed the check. Null for the properties that give the tree its
    // shape (kind, name, style, children, components, listeners, comment): the loader reads
    // those itself, once they passed their check.
    std::function<void(Element&, const nlohmann::json&)> apply;
    // Whether the property may take another value in the tall layout (an element's "tall"
    // block), as the places and sizes of things do.
    bool perLayout = false;
};

// In the order of the docs' table.
const std::vector<ElementProperty>& elementProperties();
const ElementProperty* findElementProperty(std::string_view key);
// The docs' table in Markdown, one row per property, ending with a line break.
std::string elementPropertyTable();

// The kind a scene file names ("input" is a text input), false when it names none.
bool parseKind(std::string_view name, ElementKind& kind);

}  // namespace engine
