#pragma once

// Small builders for element trees made in code (a backend's overlay, a chart drawn from a
// match), in canvas units relative to the parent. A child joins its parent's scene, if the
// parent has one; the builders make unnamed elements, except the buttons, which are named.
// `tall` gives an element its rect in the tall layout.

#include <memory>
#include <string>

#include "engine/Element.h"

namespace engine::build {

Element& panel(Element& parent, Rect rect, Color background, float radius);
Element& label(Element& parent, Rect rect, const std::string& text, float size, Color colour,
               Align align = Align::Centre, bool bold = false);
Element& button(Element& parent, const std::string& name, Rect rect, const std::string& text,
                Color background, Color textColour, float size = 32);
Element& mark(Element& parent, Rect rect, const std::string& shape, Color colour);
// A full-canvas panel with the given veil as background, in either layout: the root of an
// overlay.
std::unique_ptr<Element> root(const std::string& name, Color veil);
Element& tall(Element& e, Rect rect);
// Lays out a tree as the scenes are laid out on a canvas of that shape: every element in the
// canvas's layout, the root covering the canvas.
void setCanvas(Element& root, CanvasShape canvas);

}  // namespace engine::build
