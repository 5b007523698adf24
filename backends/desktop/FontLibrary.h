#pragma once

// The app's typeface: DejaVu Sans, regular and bold, found through fontconfig and opened
// with SDL2_ttf at whatever pixel sizes the renderer asks for.
// Implements: the fontconfig match (another family when DejaVu Sans is not installed, with
// a note saying so), a clear error naming the missing font when fontconfig finds no font
// file at all, a synthetic bold when there is no bold face, a small cache of opened sizes, and
// faces of their own for right-to-left runs, which HarfBuzz (in SDL2_ttf) shapes from the right
// in their script (DejaVu Sans has Arabic and Hebrew, with Arabic's joining forms).
// Does not: fall back per glyph to other fonts (DejaVu covers Latin, Greek, Cyrillic, Arabic
// and Hebrew).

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
    // The face for a run of right-to-left text in `script` (ISO 15924: "Arab", "Hebr", ...),
    // shaped from the right: a face of its own, so that the left-to-right faces are never
    // touched. Null when SDL2_ttf was built without HarfBuzz (the run is then drawn as written).
    TTF_Font* rightToLeftFont(int pixelSize, bool bold, const char* script);

    const std::string& regularFile() const { return regularFile_; }
    const std::string& boldFile() const { return boldFile_; }
    // Set when fontconfig gave another family than DejaVu Sans.
    const std::string& note() const { return note_; }

private:
    // A font file mapped read-only, so that the app's memory holds only the pages FreeType
    // reads of it rather than the whole file.
    class MappedFile {
    public:
        MappedFile() = default;
        ~MappedFile();
        MappedFile(const MappedFile&) = delete;
        MappedFile& operator=(const MappedFile&) = delete;
        // False, and nothing mapped, when the file cannot be read or is empty.
        bool map(const std::string& path);
        const unsigned char* data() const { return data_; }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }

    private:
        unsigned char* data_ = nullptr;
        std::size_t size_ = 0;
    };

    FontLibrary() = default;
    using Faces = std::map<std::pair<int, bool>, TTF_Font*>;
    TTF_Font* face(Faces& faces, int pixelSize, bool bold);

    std::string regularFile_;
    std::string boldFile_;  // empty: bold is synthesised from the regular face
    std::string note_;
    MappedFile regularBytes_;
    MappedFile boldBytes_;
    Faces open_;
    Faces rightToLeft_;
    bool shapes_ = true;  // false once SDL2_ttf says it cannot shape
};

}  // namespace desktop
