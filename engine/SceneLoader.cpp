#include "engine/SceneLoader.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Component.h"
#include "engine/Runtime.h"

namespace engine {

namespace {

using Json = nlohmann::json;

const std::set<std::string>& knownProperties() {
    static const std::set<std::string> known = {
        "kind", "name", "style", "shown", "rect", "scale", "background", "radius", "text", "size", "color",
        "align", "bold", "interactable", "outline", "outlineWidth", "enabled", "shape", "limit", "placeholder",
        "clip", "loop", "playOnEnable", "children", "components", "onClick", "onEdit", "comment"};
    return known;
}

struct PendingListeners {
    Element* element;
    std::vector<std::string> click;
    std::vector<std::string> edit;
};

struct PendingComponent {
    Component* component;
    std::map<std::string, std::string> fields;
    std::string where;
};

class Builder {
public:
    Builder(const std::string& file, const ComponentRegistry& registry, Runtime* runtime)
        : file_(file), registry_(registry), runtime_(runtime) {}

    std::vector<std::string> errors;
    std::vector<PendingListeners> listeners;
    std::vector<PendingComponent> components;
    Json styles = Json::object();

    std::unique_ptr<Element> element(const Json& spec, const std::string& path) {
        if (!spec.is_object()) {
            fail(path, "is not an object");
            return nullptr;
        }
        Json merged = spec;
        if (spec.contains("style")) {
            const Json& styleName = spec["style"];
            if (!styleName.is_string() || !styles.contains(styleName.get<std::string>())) {
                fail(path, "names an unknown style " + styleName.dump());
            } else {
                merged = styles[styleName.get<std::string>()];
                for (auto& [k, v] : spec.items()) merged[k] = v;
            }
        }
        std::string name = merged.value("name", std::string());
        std::string where = name.empty() ? path : "element '" + name + "'";
        for (auto& [k, v] : merged.items())
            if (!knownProperties().count(k)) fail(where, "has an unknown property '" + k + "'");

        auto kind = parseKind(merged.value("kind", std::string("object")), where);
        auto e = std::make_unique<Element>(kind, name);
        e->attachTo(nullptr);
        apply(*e, merged, where);

        if (merged.contains("components")) {
            const Json& list = merged["components"];
            if (!list.is_array()) fail(where, "'components' is not a list");
            else
                for (const Json& c : list) component(*e, c, where);
        }
        PendingListeners pending{e.get(), strings(merged, "onClick", where), strings(merged, "onEdit", where)};
        if (!pending.click.empty() && kind != ElementKind::Button)
            fail(where, "has onClick but is a " + std::string(kindName(kind)) + ", not a button");
        if (!pending.edit.empty() && kind != ElementKind::TextInput)
            fail(where, "has onEdit but is a " + std::string(kindName(kind)) + ", not a text input");
        listeners.push_back(std::move(pending));

        if (merged.contains("children")) {
            const Json& kids = merged["children"];
            if (!kids.is_array()) {
                fail(where, "'children' is not a list");
            } else {
                std::size_t i = 0;
                for (const Json& k : kids) {
                    auto child = element(k, (name.empty() ? path : name) + "." + std::to_string(i++));
                    if (child) e->addChild(std::move(child));
                }
            }
        }
        return e;
    }

    void fail(const std::string& where, const std::string& what) { errors.push_back(file_ + ": " + where + " " + what); }

private:
    ElementKind parseKind(const std::string& kind, const std::string& where) {
        static const std::map<std::string, ElementKind> kinds = {
            {"object", ElementKind::Object}, {"panel", ElementKind::Panel},     {"label", ElementKind::Label},
            {"button", ElementKind::Button}, {"image", ElementKind::Image},     {"input", ElementKind::TextInput},
            {"audio", ElementKind::AudioSource}};
        auto it = kinds.find(kind);
        if (it != kinds.end()) return it->second;
        fail(where, "has an unknown kind '" + kind + "'");
        return ElementKind::Object;
    }

    std::optional<Color> colour(const Json& v, const std::string& where, const char* property) {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                auto byte = [&](std::size_t at) {
                    return static_cast<std::uint8_t>(std::strtoul(s.substr(at, 2).c_str(), nullptr, 16));
                };
                return Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : std::uint8_t{255}};
            }
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            bool good = true;
            for (auto& n : v) good = good && n.is_number_integer() && n.get<int>() >= 0 && n.get<int>() <= 255;
            if (good)
                return Color{v[0].get<std::uint8_t>(), v[1].get<std::uint8_t>(), v[2].get<std::uint8_t>(),
                             v.size() == 4 ? v[3].get<std::uint8_t>() : std::uint8_t{255}};
        }
        fail(where, std::string("has a '") + property + "' that is not a colour (\"#rrggbb\", \"#rrggbbaa\" or [r,g,b,a])");
        return std::nullopt;
    }

    template <typename T>
    bool typed(const Json& spec, const char* key, const std::string& where, T& out) {
        if (!spec.contains(key)) return false;
        try {
            out = spec[key].get<T>();
            return true;
        } catch (const Json::exception&) {
            fail(where, std::string("has a '") + key + "' of the wrong type");
            return false;
        }
    }

    void apply(Element& e, const Json& spec, const std::string& where) {
        bool b = false;
        float f = 0;
        int i = 0;
        std::string s;
        std::vector<float> v;
        if (typed(spec, "shown", where, b)) e.setShown(b);
        if (typed(spec, "rect", where, v)) {
            if (v.size() == 4) e.setRect({v[0], v[1], v[2], v[3]});
            else fail(where, "has a 'rect' that is not [x, y, w, h]");
        }
        if (typed(spec, "scale", where, v)) {
            if (v.size() == 3) e.setScale({v[0], v[1], v[2]});
            else fail(where, "has a 'scale' that is not [x, y, z]");
        }
        if (spec.contains("background")) e.setBackground(colour(spec["background"], where, "background"));
        if (typed(spec, "radius", where, f)) e.setCornerRadius(f);
        if (typed(spec, "text", where, s)) e.setText(s);
        if (typed(spec, "size", where, f)) e.setFontSize(f);
        if (spec.contains("color"))
            if (auto c = colour(spec["color"], where, "color")) e.setTextColor(*c);
        if (typed(spec, "align", where, s)) {
            if (s == "left") e.setAlign(Align::Left);
            else if (s == "center" || s == "centre") e.setAlign(Align::Centre);
            else if (s == "right") e.setAlign(Align::Right);
            else fail(where, "has an unknown align '" + s + "'");
        }
        if (typed(spec, "bold", where, b)) e.setBold(b);
        if (typed(spec, "interactable", where, b)) e.setInteractable(b);
        if (spec.contains("outline"))
            if (auto c = colour(spec["outline"], where, "outline")) e.setOutline(*c);
        if (typed(spec, "outlineWidth", where, f)) e.setOutlineWidth(f);
        if (typed(spec, "enabled", where, b)) e.setMarkDrawn(b);
        if (typed(spec, "shape", where, s)) e.setShape(s);
        if (typed(spec, "limit", where, i)) e.setCharacterLimit(i);
        if (typed(spec, "placeholder", where, s)) e.setPlaceholder(s);
        if (typed(spec, "clip", where, s)) e.setClip(s);
        if (typed(spec, "loop", where, b)) e.setLoop(b);
        if (typed(spec, "playOnEnable", where, b)) e.setPlayWhenEnabled(b);
    }

    void component(Element& e, const Json& spec, const std::string& where) {
        if (!spec.is_object() || !spec.contains("type") || !spec["type"].is_string()) {
            fail(where, "has a component without a \"type\"");
            return;
        }
        std::string type = spec["type"].get<std::string>();
        auto made = registry_.create(type);
        if (!made) {
            fail(where, "names a component type '" + type + "' that does not exist");
            return;
        }
        made->setUp(type, runtime_);
        PendingComponent pending{made.get(), {}, file_ + ": component " + type + " on " + where};
        if (spec.contains("fields")) {
            const Json& fields = spec["fields"];
            if (!fields.is_object()) {
                fail(where, "component " + type + ": 'fields' is not an object");
            } else {
                for (auto& [field, target] : fields.items()) {
                    if (target.is_string()) pending.fields[field] = target.get<std::string>();
                    else fail(where, "component " + type + ": field '" + field + "' does not name an element");
                }
            }
        }
        for (auto& [k, v] : spec.items())
            if (k != "type" && k != "fields") fail(where, "component " + type + " has an unknown property '" + k + "'");
        e.addComponent(std::move(made));
        components.push_back(std::move(pending));
    }

    std::vector<std::string> strings(const Json& spec, const char* key, const std::string& where) {
        std::vector<std::string> out;
        if (!spec.contains(key)) return out;
        const Json& v = spec[key];
        if (v.is_string()) {
            out.push_back(v.get<std::string>());
        } else if (v.is_array()) {
            for (auto& item : v) {
                if (item.is_string()) out.push_back(item.get<std::string>());
                else fail(where, std::string("has a '") + key + "' entry that is not a string");
            }
        } else {
            fail(where, std::string("has a '") + key + "' that is neither a string nor a list");
        }
        return out;
    }

    const std::string& file_;
    const ComponentRegistry& registry_;
    Runtime* runtime_;
};

// "show:NAME", "hide:NAME" or "Component.handler".
Listener resolveListener(const std::string& text, const Scene& scene, const std::map<std::string, HandlerTable>& tables,
                         std::string& error) {
    Listener listener;
    listener.source = text;
    for (bool show : {true, false}) {
        std::string prefix = show ? "show:" : "hide:";
        if (text.rfind(prefix, 0) != 0) continue;
        Element* target = scene.find(text.substr(prefix.size()));
        if (!target) error = "'" + text + "': element '" + text.substr(prefix.size()) + "' is not in the scene";
        else listener.call = [target, show] { target->setShown(show); };
        return listener;
    }
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) {
        error = "'" + text + "' is neither show:NAME, hide:NAME nor Component.handler";
        return listener;
    }
    std::string type = text.substr(0, dot);
    auto table = tables.find(type);
    if (table == tables.end()) {
        error = "'" + text + "': the scene has no component " + type;
        return listener;
    }
    const std::function<void()>* handler = table->second.find(text.substr(dot + 1));
    if (!handler) error = "'" + text + "': component " + type + " has no handler " + text.substr(dot + 1);
    else listener.call = *handler;
    return listener;
}

std::string joinErrors(const std::vector<std::string>& errors) {
    std::string out;
    std::size_t shown = 0;
    for (auto& e : errors) {
        if (shown == 8) {
            out += "\n(and " + std::to_string(errors.size() - shown) + " more)";
            break;
        }
        out += (shown++ ? "\n" : "") + e;
    }
    return out;
}

}  // namespace

Result<std::unique_ptr<Scene>> buildScene(const std::string& name, const std::string& json, const std::string& file,
                                          const ComponentRegistry& registry, Runtime* runtime) {
    Json doc;
    try {
        doc = Json::parse(json);
    } catch (const Json::parse_error& e) {
        return Error{file + ": not valid JSON: " + e.what()};
    }
    if (!doc.is_object() || !doc.contains("root")) return Error{file + ": the scene has no \"root\" element"};

    Builder builder(file, registry, runtime);
    if (doc.contains("styles")) {
        if (doc["styles"].is_object()) builder.styles = doc["styles"];
        else builder.fail("the scene", "has 'styles' that is not an object");
    }
    for (auto& [k, v] : doc.items())
        if (k != "root" && k != "styles" && k != "name" && k != "comment")
            builder.fail("the scene", "has an unknown property '" + k + "'");

    auto root = builder.element(doc["root"], "root");
    auto scene = std::make_unique<Scene>(name, runtime);
    if (!root) return Error{joinErrors(builder.errors)};

    // Names that code reaches must be unique, or a field would bind to whichever came first.
    std::set<std::string> seen;
    for (auto& pending : builder.listeners) {
        const std::string& n = pending.element->name();
        if (!n.empty() && !seen.insert(n).second) builder.fail("element '" + n + "'", "is named twice");
    }
    scene->setRoot(std::move(root));

    std::map<std::string, HandlerTable> tables;
    for (auto& pending : builder.components) {
        Binder binder(*scene, pending.fields, pending.where);
        pending.component->bind(binder);
        for (auto& e : binder.errors()) builder.errors.push_back(e);
        // The first component of a type in scene order is the one its listeners call.
        if (!tables.count(pending.component->typeName())) pending.component->handlers(tables[pending.component->typeName()]);
    }
    for (auto& pending : builder.listeners) {
        std::string where = pending.element->name().empty() ? "an unnamed element" : "element '" + pending.element->name() + "'";
        for (auto* list : {&pending.click, &pending.edit}) {
            auto& out = list == &pending.click ? pending.element->clickListeners() : pending.element->editListeners();
            for (auto& text : *list) {
                std::string error;
                Listener l = resolveListener(text, *scene, tables, error);
                if (!error.empty()) builder.fail(where, (list == &pending.click ? "onClick " : "onEdit ") + error);
                else out.push_back(std::move(l));
            }
        }
    }
    if (!builder.errors.empty()) return Error{joinErrors(builder.errors)};
    return scene;
}

}  // namespace engine
