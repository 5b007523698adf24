#include "backends/web/PageMirror.h"

#include <nlohmann/json.hpp>

#include "backends/shared/HouseAdvertSdk.h"
#include "backends/web/WebRenderer.h"

extern "C" {
// library_mirror.js
void kmMirrorUpdate(const char* items);
}

namespace web {

PageMirror::PageMirror(const engine::Runtime& runtime, const WebRenderer& renderer,
                       const shared::HouseAdvertSdk& ads)
    : runtime_(runtime), renderer_(renderer), ads_(ads) {}

void PageMirror::follow() {
    // Whatever the mirror shows changed in a frame that drew (a layout, an advert, a look).
    if (renderer_.drawCount() == drawsSeen_) return;
    drawsSeen_ = renderer_.drawCount();
    items_ = shared::mirrorOf(runtime_, ads_.overlayRoot());
    nlohmann::json list = nlohmann::json::array();
    for (const shared::MirrorItem& i : items_) {
        const shared::PixelRect css = renderer_.mapping().canvasToWindow(i.rect);
        const char* role = i.role == shared::MirrorItem::Role::Button  ? "button"
                           : i.role == shared::MirrorItem::Role::Field ? "field"
                                                                       : "text";
        list.push_back({{"id", reinterpret_cast<std::uintptr_t>(i.element)},
                        {"name", i.element->name()},
                        {"role", role},
                        {"label", i.label},
                        {"rect", {css.x, css.y, css.w, css.h}},
                        {"usable", i.usable}});
    }
    std::string text = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text == sent_) return;
    sent_ = std::move(text);
    kmMirrorUpdate(sent_.c_str());
}

std::optional<shared::MirrorItem> PageMirror::item(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    for (const shared::MirrorItem& i : items_)
        if (i.role != shared::MirrorItem::Role::Text && i.element->name() == name) return i;
    return std::nullopt;
}

}  // namespace web
