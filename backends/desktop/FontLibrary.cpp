#include "backends/desktop/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

// Opened sizes kept at most; a window being resized asks for a new size every frame.
constexpr std::size_t maxOpenSizes = 24;

struct Match {
    std::string file;
    std::string family;
    bool bold = false;
};

Match matchFont(const char* pattern) {
    Match m;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!wanted) return m;
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, wanted, &result);
    FcPatternDestroy(wanted);
    if (!found) return m;
    FcChar8* file = nullptr;
    FcChar8* familyName = nullptr;
    int weight = 0;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
        m.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetString(found, FC_FAMILY, 0, &familyName) == FcResultMatch && familyName)
        m.family = reinterpret_cast<const char*>(familyName);
    if (FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch) m.bold = weight >= FC_WEIGHT_BOLD;
    FcPatternDestroy(found);
    return m;
}

}  // namespace

FontLibrary::MappedFile::~MappedFile() {
    if (data_) munmap(data_, size_);
}

bool FontLibrary::MappedFile::map(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    void* mapped = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        mapped = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return false;
    data_ = static_cast<unsigned char*>(mapped);
    size_ = static_cast<std::size_t>(st.st_size);
    return true;
}

engine::Result<std::unique_ptr<FontLibrary>> FontLibrary::open() {
    std::unique_ptr<FontLibrary> lib(new FontLibrary());
    if (!FcInit())
        return engine::Error{"no font: fontconfig cannot start, so \"DejaVu Sans\" cannot be found"};
    Match regular = matchFont("DejaVu Sans:style=Book");
    Match bold = matchFont("DejaVu Sans:weight=bold");
    FcFini();
    if (regular.file.empty() || !lib->regularBytes_.map(regular.file))
        return engine::Error{std::string("no font: fontconfig finds no font file for \"") + family +
                             "\" (nor any other font); install the Debian package fonts-dejavu-core"};
    lib->regularFile_ = regular.file;
    if (regular.family != family)
        lib->note_ = std::string("the font \"") + family + "\" is not installed; using \"" + regular.family +
                     "\" (" + regular.file + ")";
    if (bold.bold && bold.file != regular.file && lib->boldBytes_.map(bold.file)) lib->boldFile_ = bold.file;

    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        return engine::Error{std::string("no font: SDL2_ttf cannot start: ") + TTF_GetError()};
    return lib;
}

FontLibrary::~FontLibrary() {
    for (Faces* faces : {&open_, &rightToLeft_}) {
        for (auto& [key, f] : *faces) TTF_CloseFont(f);
        faces->clear();
    }
    if (TTF_WasInit()) TTF_Quit();
}

TTF_Font* FontLibrary::font(int pixelSize, bool bold) { return face(open_, pixelSize, bold); }

TTF_Font* FontLibrary::rightToLeftFont(int pixelSize, bool bold, const char* script) {
    if (!shapes_) return nullptr;
    TTF_Font* f = face(rightToLeft_, pixelSize, bold);
    if (!f) return nullptr;
    // Both only set the face's fields that HarfBuzz reads at its next shaping.
    if (TTF_SetFontDirection(f, TTF_DIRECTION_RTL) != 0 || TTF_SetFontScriptName(f, script) != 0) {
        shapes_ = false;
        return nullptr;
    }
    return f;
}

TTF_Font* FontLibrary::face(Faces& faces, int pixelSize, bool bold) {
    pixelSize = std::max(pixelSize, 1);
    auto key = std::make_pair(pixelSize, bold);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    if (faces.size() >= maxOpenSizes) {
        for (auto& [k, f] : faces) TTF_CloseFont(f);
        faces.clear();
    }
    bool ownBold = bold && !boldBytes_.empty();
    const auto& bytes = ownBold ? boldBytes_ : regularBytes_;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f) return nullptr;
    if (bold && !ownBold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    faces[key] = f;
    return f;
}

}  // namespace desktop
