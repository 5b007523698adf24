#include "engine/Damage.h"

#include <limits>

namespace engine {

namespace {

// What merging two rects costs: the area of their union that neither covers (their overlap
// counts against it, since merged it is drawn once instead of twice).
float waste(const Rect& a, const Rect& b) { return united(a, b).area() - a.area() - b.area(); }

// Merging is free up to this much wasted area (a sliver between two neighbours).
constexpr float freeWaste = 64;

}  // namespace

void DamageRegion::add(const Rect& rect) {
    if (whole_ || rect.empty()) return;
    Rect r = rect;
    // Each merge makes r larger, which may make it worth merging with another: start again.
    for (std::size_t i = 0; i < rects_.size();) {
        if (rects_[i].covers(r)) return;
        if (r.covers(rects_[i]) || waste(r, rects_[i]) <= freeWaste) {
            r = united(r, rects_[i]);
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    rects_.push_back(r);
    while (rects_.size() > maxRects) {
        std::size_t bestA = 0, bestB = 1;
        float best = std::numeric_limits<float>::max();
        for (std::size_t a = 0; a < rects_.size(); ++a)
            for (std::size_t b = a + 1; b < rects_.size(); ++b)
                if (float w = waste(rects_[a], rects_[b]); w < best) {
                    best = w;
                    bestA = a;
                    bestB = b;
                }
        Rect merged = united(rects_[bestA], rects_[bestB]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestB));
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestA));
        // Merged, it may now swallow others: added again through the same rules.
        add(merged);
    }
}

void DamageRegion::addWhole() {
    whole_ = true;
    rects_.clear();
}

void DamageRegion::clear() {
    whole_ = false;
    rects_.clear();
}

float DamageRegion::area() const {
    float sum = 0;
    for (const Rect& r : rects_) sum += r.area();
    return sum;
}

bool DamageRegion::meets(const Rect& rect) const {
    if (whole_) return !rect.empty();
    for (const Rect& r : rects_)
        if (r.meets(rect)) return true;
    return false;
}

}  // namespace engine
