#include "engine/SceneLoader.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Component.h"
#include "engine/ElementProperties.h"
#include "engine/Runtime.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// A scene nests a few levels for each level of its tree; far deeper is a damaged or hostile
// file, whose tree would take the builder's recursion and every tree walk past the stack.
constexpr std::size_t maxNesting = 64;

// Builds a JSON document from the parser's events (nlohmann's SAX interface): no
// exceptions, and no container opened past maxNesting.
class BoundedDocument {
public:
    Json root;
    std::string syntaxError;
    bool tooDeep = false;

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(Json::number_integer_t v) { return add(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return add(v); }
    bool string(Json::string_t& v) { return add(std::move(v)); }
    bool binary(Json::binary_t&) { return false; }  // JSON text has none
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
        syntaxError = e.what();
        return false;
    }

private:
    // The open containers keep their places: nothing is added to a parent while a child of
    // it is open.
    Json* place(Json v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        Json& slot = parent[key_];
        slot = std::move(v);
        return &slot;
    }
    bool add(Json v) {
        place(std::move(v));
        return true;
    }
    bool open(Json v) {
        if (open_.size() == maxNesting) {
            tooDeep = true;
            return false;
        }
        open_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    std::vector<Json*> open_;
    std::string key_;
};

// A value as the file has it, cut short when long.
std::string shortly(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return utf8::characterCount(text) <= 40 ? text : std::string(utf8::firstCharacters(text, 37)) + "...";
}

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

struct PendingListeners {
    Element* element;
    std::string where;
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

    // `path` is where the element sits: its nearest named ancestor (or "root") and the child
    // positions below it, as the script driver writes paths.
    std::unique_ptr<Element> element(const Json& entry, const std::string& path) {
        if (!entry.is_object()) {
            fail("element " + path, "is not an object");
            return nullptr;
        }
        const Json* ownName = member(entry, "name");
        std::string where = ownName && ownName->is_string() && !ownName->get_ref<const std::string&>().empty()
                                ? "element '" + ownName->get<std::string>() + "'"
                                : "element " + path;
        Json merged = withStyle(entry, where);

        // The kind and the name first: the element is made of them, and the kind says which
        // other properties it has.
        ElementKind kind = ElementKind::Object;
        const Json* kindValue = valid(merged, "kind");
        if (kindValue) parseKind(kindValue->get_ref<const std::string&>(), kind);
        bool kindKnown = kindValue || !merged.contains("kind");
        const Json* nameValue = valid(merged, "name");
        std::string name = nameValue ? nameValue->get<std::string>() : std::string();
        auto e = std::make_unique<Element>(kind, name);

        for (auto& [key, value] : merged.items()) {
            const ElementProperty* property = findElementProperty(key);
            if (!property) {
                fail(where, "has an unknown property '" + key + "'");
            } else if (kindKnown && !property->kinds.has(kind)) {
                fail(where, "has a property '" + key + "' that a " + kindName(kind) + " does not have");
            } else if (!property->check(value)) {
                fail(where, "has a '" + key + "' (" + shortly(value) + ") that is not " + property->value);
            } else if (property->apply) {
                property->apply(*e, value);
            }
        }

        if (const Json* tall = validFor(merged, "tall", kind)) tallLayout(*e, *tall, where);

        if (const Json* list = validFor(merged, "components", kind))
            for (const Json& c : *list) component(*e, c, where);
        PendingListeners pending{e.get(), where, texts(merged, "onClick", kind),
                                 texts(merged, "onEdit", kind)};
        listeners.push_back(std::move(pending));

        if (const Json* kids = validFor(merged, "children", kind)) {
            std::string base = name.empty() ? path : name;
            std::size_t i = 0;
            for (const Json& k : *kids) {
                auto child = element(k, base + "." + std::to_string(i++));
                if (child) e->addChild(std::move(child));
            }
        }
        return e;
    }

    void fail(const std::string& where, const std::string& what) {
        errors.push_back(file_ + ": " + where + " " + what);
    }

private:
    // The element's values in the tall layout: applied as the wide ones are, then kept aside
    // where they differ, and the wide ones put back.
    void tallLayout(Element& e, const Json& tall, const std::string& where) {
        LayoutValues wide = e.layoutValues();
        for (auto& [key, value] : tall.items()) {
            const ElementProperty* property = findElementProperty(key);
            if (!property) {
                fail(where, "has an unknown property '" + key + "' in 'tall'");
            } else if (!property->perLayout) {
                fail(where, "has a property '" + key + "' in 'tall' that is the same in every layout");
            } else if (!property->kinds.has(e.kind())) {
                fail(where, "has a property '" + key + "' in 'tall' that a " + kindName(e.kind()) +
                                " does not have");
            } else if (!property->check(value)) {
                fail(where,
                     "has a '" + key + "' in 'tall' (" + shortly(value) + ") that is not " + property->value);
            } else {
                property->apply(e, value);
            }
        }
        LayoutValues now = e.layoutValues();
        LayoutValues other;
        if (now.rect != wide.rect) other.rect = now.rect;
        if (now.fontSize != wide.fontSize) other.fontSize = now.fontSize;
        if (now.cornerRadius != wide.cornerRadius) other.cornerRadius = now.cornerRadius;
        if (now.outlineWidth != wide.outlineWidth) other.outlineWidth = now.outlineWidth;
        if (now.align != wide.align) other.align = now.align;
        if (now.anchors != wide.anchors) other.anchors = now.anchors;
        e.setRect(*wide.rect);
        e.setFontSize(*wide.fontSize);
        e.setCornerRadius(*wide.cornerRadius);
        e.setOutlineWidth(*wide.outlineWidth);
        e.setAlign(*wide.align);
        e.setAnchors(*wide.anchors);
        e.setOtherLayoutValues(other);
    }

    // The style's properties, overridden by the element's own.
    Json withStyle(const Json& entry, const std::string& where) {
        const Json* styleName = member(entry, "style");
        if (!styleName || !styleName->is_string()) return entry;  // a wrong type is reported with the rest
        const Json* style = member(styles, styleName->get_ref<const std::string&>().c_str());
        if (!style) {
            fail(where, "has a 'style' (" + shortly(*styleName) + ") that is not one of the scene's styles");
            return entry;
        }
        Json merged = *style;
        for (auto& [k, v] : entry.items()) {
            // The element's tall values join the style's, key by key.
            Json& slot = merged[k];
            if (k == "tall" && slot.is_object() && v.is_object()) {
                for (auto& [tk, tv] : v.items()) slot[tk] = tv;
            } else {
                slot = v;
            }
        }
        return merged;
    }

    // The value of a property when it is there and passes its check; its errors are the loop's.
    static const Json* valid(const Json& entry, const char* key) {
        const Json* v = member(entry, key);
        return v && findElementProperty(key)->check(*v) ? v : nullptr;
    }
    static const Json* validFor(const Json& entry, const char* key, ElementKind kind) {
        return findElementProperty(key)->kinds.has(kind) ? valid(entry, key) : nullptr;
    }

    std::vector<std::string> texts(const Json& entry, const char* key, ElementKind kind) {
        std::vector<std::string> out;
        const Json* v = validFor(entry, key, kind);
        if (!v) return out;
        if (v->is_string())
            out.push_back(v->get<std::string>());
        else
            for (auto& item : *v) out.push_back(item.get<std::string>());
        return out;
    }

    void component(Element& e, const Json& entry, const std::string& where) {
        const Json* typeValue = entry.is_object() ? member(entry, "type") : nullptr;
        if (!typeValue) {
            fail(where, "has a component without a \"type\"");
            return;
        }
        if (!typeValue->is_string()) {
            fail(where, "has a component whose 'type' (" + shortly(*typeValue) + ") is not a text");
            return;
        }
        std::string type = typeValue->get<std::string>();
        auto made = registry_.create(type);
        if (!made) {
            fail(where, "names a component type '" + type + "' that does not exist");
            return;
        }
        made->setUp(type, runtime_);
        PendingComponent pending{made.get(), {}, file_ + ": component " + type + " on " + where};
        if (const Json* fields = member(entry, "fields")) {
            if (!fields->is_object()) {
                fail(where, "component " + type + ": 'fields' is not an object");
            } else {
                for (auto& [field, target] : fields->items()) {
                    if (target.is_string())
                        pending.fields[field] = target.get<std::string>();
                    else
                        fail(where, "component " + type + ": field '" + field + "' (" + shortly(target) +
                                        ") does not name an element");
                }
            }
        }
        for (auto& [k, v] : entry.items())
            if (k != "type" && k != "fields")
                fail(where, "component " + type + " has an unknown property '" + k + "'");
        e.addComponent(std::move(made));
        components.push_back(std::move(pending));
    }

    const std::string& file_;
    const ComponentRegistry& registry_;
    Runtime* runtime_;
};

// "show:NAME", "hide:NAME" or "Component.handler".
Listener resolveListener(const std::string& text, const Scene& scene,
                         const std::map<std::string, HandlerTable>& tables, std::string& error) {
    Listener listener;
    listener.source = text;
    for (bool show : {true, false}) {
        std::string prefix = show ? "show:" : "hide:";
        if (text.rfind(prefix, 0) != 0) continue;
        Element* target = scene.find(text.substr(prefix.size()));
        if (!target)
            error = "'" + text + "': element '" + text.substr(prefix.size()) + "' is not in the scene";
        else
            listener.call = [target, show] { target->setShown(show); };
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
    if (!handler)
        error = "'" + text + "': component " + type + " has no handler " + text.substr(dot + 1);
    else
        listener.call = *handler;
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

Result<std::unique_ptr<Scene>> buildScene(const std::string& name, const std::string& json,
                                          const std::string& file, const ComponentRegistry& registry,
                                          Runtime* runtime) {
    BoundedDocument parsed;
    Json::sax_parse(json, &parsed);
    if (parsed.tooDeep)
        return Error{file + ": nested deeper than " + std::to_string(maxNesting) +
                     " levels of objects and lists"};
    if (!parsed.syntaxError.empty()) return Error{file + ": not valid JSON: " + parsed.syntaxError};
    const Json& doc = parsed.root;
    const Json* rootEntry = doc.is_object() ? member(doc, "root") : nullptr;
    if (!rootEntry) return Error{file + ": the scene has no \"root\" element"};

    Builder builder(file, registry, runtime);
    if (const Json* styles = member(doc, "styles")) {
        if (!styles->is_object()) {
            builder.fail("the scene", "has 'styles' that is not an object");
        } else {
            for (auto& [styleName, style] : styles->items())
                if (!style.is_object())
                    builder.fail("style '" + styleName + "'", "is not an object");
                else
                    builder.styles[styleName] = style;
        }
    }
    for (auto& [k, v] : doc.items()) {
        if (k == "name" || k == "comment") {
            if (!v.is_string()) builder.fail("the scene", "has a '" + k + "' that is not a text");
        } else if (k != "root" && k != "styles") {
            builder.fail("the scene", "has an unknown property '" + k + "'");
        }
    }

    auto root = builder.element(*rootEntry, "root");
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
        if (!tables.count(pending.component->typeName()))
            pending.component->handlers(tables[pending.component->typeName()]);
    }
    for (auto& pending : builder.listeners) {
        for (auto* list : {&pending.click, &pending.edit}) {
            auto& out =
                list == &pending.click ? pending.element->clickListeners() : pending.element->editListeners();
            for (auto& text : *list) {
                std::string error;
                Listener l = resolveListener(text, *scene, tables, error);
                if (!error.empty())
                    builder.fail(pending.where, (list == &pending.click ? "onClick " : "onEdit ") + error);
                else
                    out.push_back(std::move(l));
            }
        }
    }
    if (!builder.errors.empty()) return Error{joinErrors(builder.errors)};
    return scene;
}

}  // namespace engine
