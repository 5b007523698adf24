#pragma once

// What a backend draws over the scene on its own: the house advert and the share
// sheet. An overlay is a small tree of engine elements that belongs to no scene, so the
// renderer draws it with the same code as the scenes, on top of them, and the backend
// hit-tests taps against it before the scene sees them.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/Element.h"
#include "engine/ElementBuilders.h"

namespace engine {
class Runtime;
}

namespace shared {

// A picture file shown inside one element of an overlay (the share sheet's preview).
struct OverlayPicture {
    const engine::Element* frame = nullptr;
    std::string path;
    std::uint64_t generation = 0;  // changes whenever the file is replaced
};

class Overlay {
public:
    virtual ~Overlay() = default;
    // The tree to draw, or null while the overlay is not up.
    virtual const engine::Element* overlayRoot() const = 0;
    virtual const OverlayPicture* picture() const { return nullptr; }
    // Lays the overlay out on the canvas of the screen's shape, as the runtime lays out the scenes.
    virtual void setCanvas(engine::CanvasShape /*canvas*/) {}
};

// Lays out the runtime's scenes and the backend's overlays on the canvas for a screen of that
// size (engine::canvasFor).
void fitLayout(engine::Size screen, engine::Runtime& runtime, std::initializer_list<Overlay*> overlays);

// The topmost visible, interactable button of `root` under the canvas point, or null.
const engine::Element* buttonAt(const engine::Element& root, engine::Point canvasPoint);

// The engine's builders make the overlays' trees.
namespace build = engine::build;

// Colours of the app's look (docs/look.md) that the overlays use.
namespace look {
inline constexpr engine::Color canvas{0x0e, 0x1a, 0x2b, 255};
inline constexpr engine::Color surface{0x16, 0x26, 0x3d, 255};
inline constexpr engine::Color raised{0x1f, 0x35, 0x52, 255};
inline constexpr engine::Color accent{0xff, 0x8a, 0x1f, 255};
inline constexpr engine::Color onAccent{0x1a, 0x12, 0x07, 255};
inline constexpr engine::Color text{0xff, 0xff, 0xff, 255};
inline constexpr engine::Color secondary{0xa9, 0xb8, 0xcc, 255};
inline constexpr engine::Color veil{0x00, 0x00, 0x00, 0xb0};
}  // namespace look

}  // namespace shared
