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
constexpr float placeholderFade = 0.55f;  // 4.5 : 1 on the raised surface
constexpr float barShade = 0.6f;          // the bars around the canvas: the scene's background, darker
constexpr Color focusColour{0xff, 0x8a, 0x1f, 255};

Color faded(Color c, float opacity) {
    c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(opacity, 0.0f, 1.0f)));
    return c;
}

Color shaded(Color c, float k) {
    auto s = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * k)); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

// A button that cannot be pressed is drawn faded, with its children, unless it is the chosen
// one of a choice.
bool drawnFaded(const engine::Element& e) {
    return e.kind() == ElementKind::Button && !e.interactable() &&
           e.notInteractableLook() == engine::NotInteractableLook::Faded;
}

PixelRect inset(const PixelRect& r, int dx, int dy) {
    return {r.x + dx, r.y + dy, r.w - 2 * dx, r.h - 2 * dy};
}

}  // namespace

PixelRect placeText(int width, int height, const PixelRect& box, engine::Align align) {
    int x = box.x;
    if (align == engine::Align::Centre)
        x = box.x + (box.w - width) / 2;
    else if (align == engine::Align::Right)
        x = box.x + box.w - width;
    return {x, box.y + (box.h - height) / 2, width, height};
}

ScenePainter::Frame ScenePainter::frameOf(const engine::Element& e, const Frame& parent) {
    // A root's parent is the canvas, grown as the root says.
    engine::Rect placed = e.placedIn(e.parent() ? parent.growth : e.canvasGrowth());
    return {parent.place.child(placed, e.scale()),
            placed,
            {placed.w - e.rect().w, placed.h - e.rect().h},
            parent.opacity};
}

template <typename Visitor>
void ScenePainter::forEachDrawn(const std::vector<const engine::Scene*>& layers, Visitor&& visit) {
    const Overlay* overlay = nullptr;
    auto walk = [&](auto& self, const engine::Element& e, const Frame& parent) -> void {
        if (!e.visible() || e.destroyed()) return;
        Frame frame = frameOf(e, parent);
        visit(e, frame, overlay);
        if (drawnFaded(e)) frame.opacity *= notInteractableFade;
        for (auto& c : e.children()) self(self, *c, frame);
    };
    for (const engine::Scene* scene : layers)
        if (scene) walk(walk, scene->root(), Frame{});
    for (const Overlay* o : overlays_)
        if (const engine::Element* root = o->overlayRoot()) {
            overlay = o;
            walk(walk, *root, Frame{});
        }
}

std::optional<TextRequest> ScenePainter::placeText(const engine::Element& e, const std::string& text,
                                                   const PixelRect& box, float unit, PixelRect& at) {
    if (text.empty() || box.w <= 0) return std::nullopt;
    int pixelSize = static_cast<int>(std::lround(e.fontSize() * unit));
    TextRequest request{
        std::string(shownPart(text, pixelSize, box.w, box.h)), pixelSize, e.bold(), e.align(), box.w, box.h};
    std::optional<engine::Size> size = target_.textSize(request);
    if (!size) return std::nullopt;
    at = shared::placeText(size->width, size->height, box, e.align());
    return request;
}

ScenePainter::Layout ScenePainter::layout(const engine::Element& e, const Frame& frame) {
    Layout l;
    l.box = mapping_.toPixels(frame.place.box(frame.rect));
    if (l.box.empty()) return l;
    l.unit = mapping_.scale() * std::min(frame.place.sx, frame.place.sy);
    l.textUnit = mapping_.scale() * frame.place.sy;
    // A text that grows with its box; paddings and outlines keep their size.
    const float textUnit = l.textUnit * e.textGrowthIn(frame.rect);
    l.radius = e.cornerRadius() * l.unit;
    switch (e.kind()) {
        case ElementKind::Label: l.text = placeText(e, e.text(), l.box, textUnit, l.textAt); break;
        case ElementKind::Button: {
            int pad = static_cast<int>(captionPadding * l.textUnit);
            l.text = placeText(e, e.text(), inset(l.box, pad, 0), textUnit, l.textAt);
            break;
        }
        case ElementKind::TextInput: {
            int pad = static_cast<int>(inputPadding * l.textUnit);
            PixelRect box = inset(l.box, pad, 0);
            bool empty = e.text().empty();
            l.text = placeText(e, empty ? e.placeholder() : e.text(), box, textUnit, l.textAt);
            if (&e != state_.focused) break;
            int line = std::max(1, static_cast<int>(std::lround(3 * l.textUnit)));
            int caretHeight = static_cast<int>(std::lround(e.fontSize() * textUnit * 1.1f));
            int caretX = box.x;
            if (!empty && l.text) {
                caretX = l.textAt.x + l.textAt.w + line / 2;
            } else if (e.align() == engine::Align::Centre) {
                caretX = box.x + box.w / 2;
            } else if (e.align() == engine::Align::Right) {
                caretX = box.x + box.w - line;
            }
            l.caret = {caretX, box.y + (box.h - caretHeight) / 2, line, caretHeight};
            break;
        }
        case ElementKind::Panel:
        case ElementKind::Image:
        case ElementKind::Object:
        case ElementKind::AudioSource: break;
    }
    return l;
}

PixelRect ScenePainter::extent(const engine::Element& e, const Frame& frame) {
    Layout l = layout(e, frame);
    if (l.box.empty()) return {};
    switch (e.kind()) {
        case ElementKind::Panel: return e.background() ? l.box : PixelRect{};
        case ElementKind::Label: return l.text ? l.textAt : PixelRect{};
        // A button is drawn over its box when held, whatever else it has.
        case ElementKind::Button: return united(l.box, l.text ? l.textAt : PixelRect{});
        case ElementKind::TextInput: return united(united(l.box, l.text ? l.textAt : PixelRect{}), l.caret);
        case ElementKind::Image: return e.markDrawn() ? l.box : PixelRect{};
        case ElementKind::Object:
        case ElementKind::AudioSource: break;
    }
    return {};
}

engine::Rect ScenePainter::coverage(const engine::Element& element) {
    const engine::Element* parent = element.parent();
    Frame around{
        parent ? parent->placement() : engine::Placement{}, {}, parent ? parent->growth() : engine::Growth{}};
    PixelRect px = extent(element, frameOf(element, around));
    // A root's background also colours the bars around the canvas.
    if (!element.parent() && element.background())
        px = united(px, {0, 0, mapping_.pixels().width, mapping_.pixels().height});
    return px.empty() ? engine::Rect{} : mapping_.pixelsToCanvas(px);
}

bool ScenePainter::occludes(const engine::Element& e, const Frame& frame, const PixelRect& area) const {
    if (e.kind() != ElementKind::Panel || !e.background() || faded(*e.background(), frame.opacity).a != 255)
        return false;
    PixelRect px = mapping_.toPixels(frame.place.box(frame.rect));
    if (px.empty()) return false;
    // As a rounded fill rounds its radius: below one pixel it fills a plain rect.
    float unit = mapping_.scale() * std::min(frame.place.sx, frame.place.sy);
    int rad = std::min({static_cast<int>(std::lround(e.cornerRadius() * unit)), px.w / 2, px.h / 2});
    return rad < 1 && px.covers(area);
}

PixelRect ScenePainter::pictureRect(const OverlayPicture& picture) {
    if (!picture.frame || !picture.frame->visible()) return {};
    std::optional<engine::Size> size = target_.pictureSize(picture);
    if (!size || size->width <= 0 || size->height <= 0) return {};
    PixelRect frame = inset(mapping_.toPixels(picture.frame->worldRect()), 4, 4);
    float k = std::min(static_cast<float>(frame.w) / size->width, static_cast<float>(frame.h) / size->height);
    int w = static_cast<int>(size->width * k), h = static_cast<int>(size->height * k);
    return {frame.x + (frame.w - w) / 2, frame.y + (frame.h - h) / 2, w, h};
}

std::vector<PixelRect> ScenePainter::paint(const std::vector<const engine::Scene*>& layers,
                                           const engine::DamageRegion& damage) {
    const PixelRect screen{0, 0, mapping_.pixels().width, mapping_.pixels().height};
    std::vector<PixelRect> clips;
    if (damage.whole()) {
        clips.push_back(screen);
    } else {
        for (const engine::Rect& r : damage.rects())
            if (PixelRect px = intersection(mapping_.toPixelsAround(r), screen); !px.empty())
                clips.push_back(px);
        // A picture is scaled to its frame, and a clipped copy could round its scaling
        // differently: where any of it is drawn again, all of it is.
        for (const Overlay* overlay : overlays_)
            if (overlay->overlayRoot() && overlay->picture())
                if (PixelRect shown = intersection(pictureRect(*overlay->picture()), screen); !shown.empty())
                    for (PixelRect& clip : clips)
                        if (clip.meets(shown)) clip = united(clip, shown);
    }
    for (const PixelRect& clip : clips) paintRegion(layers, clip, damage.whole());
    target_.clip(nullptr);
    return clips;
}

void ScenePainter::paintRegion(const std::vector<const engine::Scene*>& layers, const PixelRect& clip,
                               bool whole) {
    target_.clip(&clip);
    // Drawing starts at the last opaque panel that covers the whole rect; without one, over
    // the bars, and the canvas's black unless an opaque panel covers the canvas's part.
    const PixelRect canvas = mapping_.canvasPixels();
    const PixelRect canvasPart = intersection(clip, canvas);
    int index = 0, from = -1;
    bool canvasCovered = canvasPart.empty();
    forEachDrawn(layers, [&](const engine::Element& e, const Frame& frame, const Overlay*) {
        if (occludes(e, frame, clip))
            from = index;
        else if (!canvasCovered && occludes(e, frame, canvasPart))
            canvasCovered = true;
        ++index;
    });
    if (from < 0) {
        Color bars{0, 0, 0, 255};
        if (!layers.empty() && layers.front() && layers.front()->root().background())
            bars = shaded(*layers.front()->root().background(), barShade);
        bars.a = 255;
        const engine::Size size = mapping_.pixels();
        target_.fillRect({0, 0, size.width, canvas.y}, bars);
        target_.fillRect({0, canvas.y + canvas.h, size.width, size.height - canvas.y - canvas.h}, bars);
        target_.fillRect({0, canvas.y, canvas.x, canvas.h}, bars);
        target_.fillRect({canvas.x + canvas.w, canvas.y, size.width - canvas.x - canvas.w, canvas.h}, bars);
        if (!canvasCovered) target_.fillRect(canvas, {0, 0, 0, 255});
    }
    index = 0;
    forEachDrawn(layers, [&](const engine::Element& e, const Frame& frame, const Overlay* overlay) {
        if (index++ < from) return;
        const OverlayPicture* picture = overlay ? overlay->picture() : nullptr;
        if (picture && picture->frame != &e) picture = nullptr;
        // The layers' elements were measured as the runtime marked them; an overlay's are
        // measured here.
        if (whole || (overlay ? extent(e, frame) : mapping_.toPixelsAround(e.drawnBounds())).meets(clip))
            drawElement(e, frame);
        if (picture) {
            PixelRect at = pictureRect(*picture);
            if (!at.empty() && (whole || at.meets(clip))) target_.drawPicture(*picture, at);
        }
    });
}

void ScenePainter::drawElement(const engine::Element& e, const Frame& frame) {
    Layout l = layout(e, frame);
    if (l.box.empty()) return;
    float opacity = frame.opacity;
    switch (e.kind()) {
        case ElementKind::Panel:
            if (e.background()) target_.fillRounded(l.box, l.radius, faded(*e.background(), opacity));
            break;
        case ElementKind::Label:
            if (l.text) target_.drawText(*l.text, l.textAt, faded(e.textColor(), opacity));
            break;
        case ElementKind::Button: drawButton(e, l, opacity); break;
        case ElementKind::TextInput: drawInput(e, l, opacity); break;
        case ElementKind::Image:
            if (e.markDrawn()) target_.mark(e.shape(), l.box, faded(e.textColor(), opacity));
            break;
        case ElementKind::Object:
        case ElementKind::AudioSource: break;
    }
}

void ScenePainter::drawButton(const engine::Element& e, const Layout& l, float opacity) {
    if (drawnFaded(e)) opacity *= notInteractableFade;
    // Pressed while the pointer holds it and on, after the tap, until the step it started runs;
    // the chosen one of a choice stays pressed in.
    bool pressed = e.interactable() ? &e == state_.pressed || e.held()
                                    : e.notInteractableLook() == engine::NotInteractableLook::Chosen;
    if (e.background()) {
        Color bg = *e.background();
        target_.fillRounded(l.box, l.radius, faded(pressed ? shaded(bg, pressedShade) : bg, opacity));
    } else if (pressed) {
        target_.fillRounded(l.box, l.radius, faded({255, 255, 255, 40}, opacity));
    }
    if (e.outline().a > 0) {
        float width = (e.outlineWidth() > 0 ? e.outlineWidth() : defaultOutlineWidth) * l.textUnit;
        target_.strokeRounded(l.box, l.radius, std::max(1, static_cast<int>(std::lround(width))),
                              faded(e.outline(), opacity));
    }
    if (l.text) target_.drawText(*l.text, l.textAt, faded(e.textColor(), opacity));
}

void ScenePainter::drawInput(const engine::Element& e, const Layout& l, float opacity) {
    bool focused = &e == state_.focused;
    int line = std::max(1, static_cast<int>(std::lround(3 * l.textUnit)));
    if (e.background()) {
        target_.fillRounded(l.box, l.radius, faded(*e.background(), opacity));
        if (focused) target_.strokeRounded(l.box, l.radius, line, faded(focusColour, opacity));
    } else {
        // A field without a background of its own is drawn as a line under its text.
        Color rule = focused ? focusColour : faded(e.textColor(), 0.45f);
        target_.fillRect({l.box.x, l.box.y + l.box.h - line, l.box.w, line}, faded(rule, opacity));
    }
    if (l.text)
        target_.drawText(*l.text, l.textAt,
                         faded(e.textColor(), e.text().empty() ? opacity * placeholderFade : opacity));
    if (focused) target_.fillRect(l.caret, faded(e.textColor(), opacity));
}

}  // namespace shared
