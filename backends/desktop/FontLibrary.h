#pragma once

// The app's typeface: DejaVu Sans, regular and bold, found through fontconfig and opened
// with SDL2_ttf at whatever pixel sizes the renderer asks for.
// Implements: the fontconfig match (another family when DejaVu Sans is not installed, with
// a note saying so), a clear error naming the missing font when fontconfig finds no font
// file at all, a synthetic bold when there is no bold face, and a small cache of opened sizes.
// Does not: fall back per glyph to other fonts (DejaVu covers Latin, Greek and Cyrillic).

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Result.h"

typedef struct _TTF_Font TTF_Font;

namespace desktop {

class FontLibrary {
public:
    static constexpr const char* family = "DejaVu Sans";

    // Finds the font files and initialises SDL2_ttf.
    static engine::Result<std::unique_ptr<FontLibrary>> open();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face at `pixelSize` pixels to the em; null only when the file cannot be read.
    TTF_Font* font(int pixelSize, bool bold);

    const std::string& regularFile() const { return regularFile_; }
    const std::string& boldFile() const { return boldFile_; }
    // Set when fontconfig gave another family than DejaVu Sans.
    const std::string& note() const { return note_; }

private:
    FontLibrary() = default;

    std::string regularFile_;
    std::string boldFile_;  // empty: bold is synthesised from the regular face
    std::string note_;
    std::vector<unsigned char> regularBytes_;
    std::vector<unsigned char> boldBytes_;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
};

}  // namespace desktop
