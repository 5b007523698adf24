#include "backends/web/WebRenderer.h"

#include <algorithm>
#include <cmath>

#include "backends/shared/ShapeMasks.h"

extern "C" {
// library_canvas.js
int kmCanvasOpen(int width, int height);
void kmCanvasClose(int surface);
void kmCanvasResize(int surface, int width, int height);
void kmCanvasPlay(int surface, const std::int32_t* ops, int count, const char* strings,
                  const std::uint8_t* masks);
void kmCanvasRead(int surface, std::uint8_t* rgb, int width, int height);
int kmTextWidth(const char* text, int length, int pixelSize, int bold);
void kmFontMetrics(int pixelSize, int bold, int* ascent, int* descent);
}

namespace web {

namespace {

// The commands of library_canvas.js, each followed by its words.
enum Op : std::int32_t {
    Clip = 1,        // x y w h (w 0: none)
    Rect = 2,        // x y w h colour
    Rounded = 3,     // x y w h radius colour
    Stroke = 4,      // x y w h radius width colour
    Text = 5,        // x baseline colour size bold offset length (into the strings)
    DefineMask = 6,  // id w h offset (into the mask bytes)
    Mark = 7,        // id x y w h colour
    ForgetMasks = 8,
    Layer = 9,     // x y w h: the picture goes into the layer there (laid over the canvas, from its pixels)
    Flatten = 10,  // the layer goes back into the canvas and hides
};

std::int32_t packed(engine::Color c) {
    return static_cast<std::int32_t>((std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) |
                                     (std::uint32_t{c.b} << 8) | c.a);
}

// Caches are bounded: sizes change when the phone turns, and a clock makes a new text a second.
constexpr std::size_t maxWidths = 4000;
constexpr std::size_t maxLayouts = 400;
constexpr std::size_t maxMasks = 256;

// A part of the screen small enough to have a layer of its own: at most this share of it.
constexpr int layerShare = 32;

}  // namespace

int PageTextMeasure::width(std::string_view text, int pixelSize, bool bold) {
    std::string key = std::to_string(pixelSize) + (bold ? "b" : "r") + std::string(text);
    auto it = widths_.find(key);
    if (it != widths_.end()) return it->second;
    if (widths_.size() >= maxWidths) widths_.clear();
    int w = kmTextWidth(text.data(), static_cast<int>(text.size()), pixelSize, bold ? 1 : 0);
    widths_.emplace(std::move(key), w);
    return w;
}

const PageTextMeasure::Metrics& PageTextMeasure::metrics(int pixelSize, bool bold) {
    auto key = std::make_pair(pixelSize, bold);
    auto it = metrics_.find(key);
    if (it != metrics_.end()) return it->second;
    Metrics m;
    kmFontMetrics(pixelSize, bold ? 1 : 0, &m.ascent, &m.descent);
    return metrics_.emplace(key, m).first->second;
}

int PageTextMeasure::lineHeight(int pixelSize, bool bold) {
    const Metrics& m = metrics(pixelSize, bold);
    return m.ascent + m.descent;
}

int PageTextMeasure::ascent(int pixelSize, bool bold) { return metrics(pixelSize, bold).ascent; }

void PageTextMeasure::forget() {
    widths_.clear();
    metrics_.clear();
}

std::unique_ptr<WebRenderer> WebRenderer::onPage() {
    return std::unique_ptr<WebRenderer>(new WebRenderer(0));
}

std::unique_ptr<WebRenderer> WebRenderer::offscreen(engine::Size size) {
    std::unique_ptr<WebRenderer> r(new WebRenderer(kmCanvasOpen(size.width, size.height)));
    r->mapping_ = shared::CanvasMapping(size, size);
    return r;
}

WebRenderer::~WebRenderer() {
    if (surface_ != 0) kmCanvasClose(surface_);
}

void WebRenderer::resize(engine::Size pixels, engine::Size css) {
    mapping_ = shared::CanvasMapping(pixels, css);
    // The page hides the layer with the canvas's pixels.
    kmCanvasResize(surface_, pixels.width, pixels.height);
    layer_ = lastSmall_ = {};
}

void WebRenderer::fontsChanged() {
    measure_.forget();
    layouts_.clear();
}

engine::Rect WebRenderer::coverage(const engine::Element& element) {
    painter_.setMapping(mapping_);
    return painter_.coverage(element);
}

void WebRenderer::draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion& damage) {
    ++draws_;
    if (damage.whole()) ++wholeDraws_;
    ops_.clear();
    strings_.clear();
    maskBytes_.clear();
    painter_.setMapping(mapping_);
    const std::vector<PixelRect> clips = painter_.paint(layers, damage);
    if (surface_ == 0) {
        std::vector<std::int32_t> head = placeOnLayer(clips, damage.whole());
        ops_.insert(ops_.begin(), head.begin(), head.end());
    }
    kmCanvasPlay(surface_, ops_.data(), static_cast<int>(ops_.size()), strings_.data(), maskBytes_.data());
}

std::vector<std::int32_t> WebRenderer::placeOnLayer(const std::vector<PixelRect>& clips, bool whole) {
    PixelRect drawn;
    for (const PixelRect& clip : clips) drawn = shared::united(drawn, clip);
    const engine::Size screen = mapping_.pixels();
    const bool small = !whole && !drawn.empty() &&
                       static_cast<long long>(drawn.w) * drawn.h * layerShare <=
                           static_cast<long long>(screen.width) * screen.height;
    std::vector<std::int32_t> head;
    if (!layer_.empty() && !whole && layer_.covers(drawn)) {
        head = {Layer, layer_.x, layer_.y, layer_.w, layer_.h};
    } else {
        if (!layer_.empty()) head.push_back(Flatten);
        layer_ = {};
        if (small && drawn == lastSmall_) {
            layer_ = drawn;
            head.insert(head.end(), {Layer, layer_.x, layer_.y, layer_.w, layer_.h});
        }
    }
    lastSmall_ = small ? drawn : PixelRect{};
    return head;
}

void WebRenderer::clip(const PixelRect* r) {
    if (r)
        put({Clip, r->x, r->y, r->w, r->h});
    else
        put({Clip, 0, 0, 0, 0});
}

void WebRenderer::fillRect(const PixelRect& r, engine::Color c) {
    if (r.w <= 0 || r.h <= 0 || c.a == 0) return;
    put({Rect, r.x, r.y, r.w, r.h, packed(c)});
}

void WebRenderer::fillRounded(const PixelRect& r, float radius, engine::Color c) {
    int rad = std::min({static_cast<int>(std::lround(radius)), r.w / 2, r.h / 2});
    if (rad < 1) return fillRect(r, c);
    if (c.a == 0) return;
    put({Rounded, r.x, r.y, r.w, r.h, rad, packed(c)});
}

void WebRenderer::strokeRounded(const PixelRect& r, float radius, int width, engine::Color c) {
    width = std::min({width, r.w / 2, r.h / 2});
    if (width < 1 || c.a == 0) return;
    int rad = std::max(std::min({static_cast<int>(std::lround(radius)), r.w / 2, r.h / 2}), width);
    put({Stroke, r.x, r.y, r.w, r.h, rad, width, packed(c)});
}

const shared::TextLayout& WebRenderer::layOut(const shared::TextRequest& request) {
    auto it = layouts_.find(request);
    if (it != layouts_.end()) return it->second;
    if (layouts_.size() >= maxLayouts) layouts_.clear();
    return layouts_.emplace(request, shared::layOutText(request, measure_)).first->second;
}

std::optional<engine::Size> WebRenderer::textSize(const shared::TextRequest& request) {
    if (request.text.empty() || request.pixelSize <= 0) return std::nullopt;
    const shared::TextLayout& layout = layOut(request);
    if (layout.lines.empty()) return std::nullopt;
    return engine::Size{layout.width, layout.height};
}

void WebRenderer::drawText(const shared::TextRequest& request, const PixelRect& at, engine::Color c) {
    if (c.a == 0) return;
    const shared::TextLayout& layout = layOut(request);
    int ascent = measure_.ascent(layout.pixelSize, request.bold);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const std::string& line = layout.lines[i];
        if (line.empty()) continue;
        PixelRect lineAt = shared::placeText(
            layout.widths[i], layout.lineHeight,
            {at.x, at.y + static_cast<int>(i) * layout.lineHeight, at.w, layout.lineHeight}, request.align);
        put({Text, lineAt.x, lineAt.y + ascent, packed(c), layout.pixelSize, request.bold ? 1 : 0,
             static_cast<std::int32_t>(strings_.size()), static_cast<std::int32_t>(line.size())});
        strings_ += line;
    }
}

int WebRenderer::maskId(const std::string& shape, int width, int height) {
    auto key = std::make_tuple(shape, width, height);
    auto it = masks_.find(key);
    if (it != masks_.end()) return it->second;
    if (masks_.size() >= maxMasks) {
        masks_.clear();
        put({ForgetMasks});
    }
    shared::Mask mask = shared::markMask(shape, width, height);
    int id = nextMask_++;
    put({DefineMask, id, mask.width, mask.height, static_cast<std::int32_t>(maskBytes_.size())});
    maskBytes_.insert(maskBytes_.end(), mask.coverage.begin(), mask.coverage.end());
    masks_.emplace(key, id);
    return id;
}

void WebRenderer::mark(const std::string& shape, const PixelRect& r, engine::Color c) {
    if (r.w <= 0 || r.h <= 0 || c.a == 0) return;
    put({Mark, maskId(shape, r.w, r.h), r.x, r.y, r.w, r.h, packed(c)});
}

engine::RgbImage WebRenderer::readScreen() {
    engine::Size size = mapping_.pixels();
    engine::RgbImage image(size.width, size.height);
    kmCanvasRead(surface_, image.pixels.data(), size.width, size.height);
    return image;
}

}  // namespace web
