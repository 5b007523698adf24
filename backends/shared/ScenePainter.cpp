#include "backends/shared/ScenePainter.h"

#include <algorithm>
#include <cmath>

#include "engine/Scene.h"

namespace shared {

namespace {

using engine::Color;
using engine::ElementKind;

// The look of states that scenes do not colour themselves.
constexpr float pressedShade = 0.78f;        // a held button's background, darkened
constexpr float notInteractableFade = 0.4f;  // a button that cannot be pressed, and its children
constexpr float defaultOutlineWidth = 4;     // canvas units, when a scene gives an outline colour only
constexpr float captionPadding = 8;
constexpr float inputPadding = 16;
constexpr float placeholderFade = 0.5f;
constexpr float barShade = 0.6f;  // the bars around the canvas: the scene's background, darker
constexpr Color focusColour{0xff, 0x8a, 0x1f, 255};

Color faded(Color c, float opacity) {
    c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(opacity, 0.0f, 1.0f)));
    return c;
}

Color shaded(Color c, float k) {
    auto s = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * k)); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

PixelRect inset(const PixelRect& r, int dx, int dy) {
    return {r.x + dx, r.y + dy, r.w - 2 * dx, r.h - 2 * dy};
}

class Painter {
public:
    Painter(const CanvasMapping& mapping, const PaintState& state, PaintTarget& target)
        : mapping_(mapping), state_(state), target_(target) {}

    void tree(const engine::Element& e, engine::Placement parent, float opacity,
              const OverlayPicture* picture) {
        if (!e.visible() || e.destroyed()) return;
        engine::Placement place = parent.child(e.rect(), e.scale());
        element(e, place, opacity);
        if (picture && picture->frame == &e)
            target_.picture(*picture, inset(mapping_.toPixels(e.worldRect()), 4, 4));
        if (e.kind() == ElementKind::Button && !e.interactable()) opacity *= notInteractableFade;
        for (auto& c : e.children()) tree(*c, place, opacity, picture);
    }

private:
    void element(const engine::Element& e, const engine::Placement& place, float opacity) {
        PixelRect px = mapping_.toPixels(place.box(e.rect()));
        if (px.w <= 0 || px.h <= 0) return;
        float unit = mapping_.scale() * std::min(place.sx, place.sy);
        float textUnit = mapping_.scale() * place.sy;
        float radius = e.cornerRadius() * unit;
        switch (e.kind()) {
            case ElementKind::Panel:
                if (e.background()) target_.fillRounded(px, radius, faded(*e.background(), opacity));
                break;
            case ElementKind::Label: text(e, e.text(), px, textUnit, e.textColor(), opacity); break;
            case ElementKind::Button: button(e, px, radius, textUnit, opacity); break;
            case ElementKind::TextInput: input(e, px, radius, textUnit, opacity); break;
            case ElementKind::Image:
                if (e.markDrawn()) target_.mark(e.shape(), px, faded(e.textColor(), opacity));
                break;
            case ElementKind::Object:
            case ElementKind::AudioSource: break;
        }
    }

    void button(const engine::Element& e, const PixelRect& px, float radius, float unit, float opacity) {
        if (!e.interactable()) opacity *= notInteractableFade;
        bool pressed = &e == state_.pressed && e.interactable();
        if (e.background()) {
            Color bg = *e.background();
            target_.fillRounded(px, radius, faded(pressed ? shaded(bg, pressedShade) : bg, opacity));
        } else if (pressed) {
            target_.fillRounded(px, radius, faded({255, 255, 255, 40}, opacity));
        }
        if (e.outline().a > 0) {
            float width = (e.outlineWidth() > 0 ? e.outlineWidth() : defaultOutlineWidth) * unit;
            target_.strokeRounded(px, radius, std::max(1, static_cast<int>(std::lround(width))),
                                  faded(e.outline(), opacity));
        }
        int pad = static_cast<int>(captionPadding * unit);
        text(e, e.text(), inset(px, pad, 0), unit, e.textColor(), opacity);
    }

    void input(const engine::Element& e, const PixelRect& px, float radius, float unit, float opacity) {
        bool focused = &e == state_.focused;
        int line = std::max(1, static_cast<int>(std::lround(3 * unit)));
        if (e.background()) {
            target_.fillRounded(px, radius, faded(*e.background(), opacity));
            if (focused) target_.strokeRounded(px, radius, line, faded(focusColour, opacity));
        } else {
            // A field without a background of its own is drawn as a line under its text.
            Color rule = focused ? focusColour : faded(e.textColor(), 0.45f);
            target_.fillRect({px.x, px.y + px.h - line, px.w, line}, faded(rule, opacity));
        }
        int pad = static_cast<int>(inputPadding * unit);
        PixelRect box = inset(px, pad, 0);
        bool empty = e.text().empty();
        std::optional<PixelRect> placed =
            empty ? text(e, e.placeholder(), box, unit, e.textColor(), opacity * placeholderFade)
                  : text(e, e.text(), box, unit, e.textColor(), opacity);
        if (!focused) return;
        int caretHeight = static_cast<int>(std::lround(e.fontSize() * unit * 1.1f));
        int caretX = box.x;
        if (!empty && placed) {
            caretX = placed->x + placed->w + line / 2;
        } else if (e.align() == engine::Align::Centre) {
            caretX = box.x + box.w / 2;
        } else if (e.align() == engine::Align::Right) {
            caretX = box.x + box.w - line;
        }
        target_.fillRect({caretX, box.y + (box.h - caretHeight) / 2, line, caretHeight},
                         faded(e.textColor(), opacity));
    }

    std::optional<PixelRect> text(const engine::Element& e, const std::string& text, const PixelRect& box,
                                  float unit, Color colour, float opacity) {
        if (text.empty() || box.w <= 0) return std::nullopt;
        Color c = faded(colour, opacity);
        TextRequest request{
            text, static_cast<int>(std::lround(e.fontSize() * unit)), e.bold(), e.align(), box.w, box.h};
        return target_.text(request, box, c);
    }

    const CanvasMapping& mapping_;
    const PaintState& state_;
    PaintTarget& target_;
};

}  // namespace

PixelRect placeText(int width, int height, const PixelRect& box, engine::Align align) {
    int x = box.x;
    if (align == engine::Align::Centre)
        x = box.x + (box.w - width) / 2;
    else if (align == engine::Align::Right)
        x = box.x + box.w - width;
    return {x, box.y + (box.h - height) / 2, width, height};
}

void paintScenes(const std::vector<const engine::Scene*>& layers, const std::vector<const Overlay*>& overlays,
                 const CanvasMapping& mapping, const PaintState& state, PaintTarget& target) {
    Color bars{0, 0, 0, 255};
    if (!layers.empty() && layers.front() && layers.front()->root().background())
        bars = shaded(*layers.front()->root().background(), barShade);
    bars.a = 255;
    target.clear(bars);
    target.fillRect(mapping.canvasPixels(), {0, 0, 0, 255});
    Painter painter(mapping, state, target);
    for (const engine::Scene* scene : layers)
        if (scene) painter.tree(scene->root(), {}, 1, nullptr);
    for (const Overlay* overlay : overlays)
        if (const engine::Element* root = overlay->overlayRoot())
            painter.tree(*root, {}, 1, overlay->picture());
}

}  // namespace shared
