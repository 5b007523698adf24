#include "backends/desktop/DesktopShareSheet.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "backends/shared/SharedFile.h"

namespace desktop {

namespace {

const char* copiedText = "The message is on the clipboard, ready to paste with the picture.";
const char* copiedWithFileText = "The message is on the clipboard, ready to paste with the file.";

std::string pictureName() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "Kestrelmark %Y-%m-%d %H-%M-%S.png", &local);
    return text;
}

}  // namespace

std::string fileUrl(const std::string& path) {
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

DesktopShareSheet::DesktopShareSheet(Services services) : services_(std::move(services)) {
    using namespace shared::build;
    view_ = shared::build::root("shareSheet", shared::look::veil);
    engine::Rect c = cardRect, t = tallCardRect;
    engine::Element& card = tall(panel(*view_, c, shared::look::surface, 16), t);
    card.setAnchors({0.5f, 0.5f, 0.5f, 0.5f});  // in the middle of a grown canvas
    card_ = &card;
    tall(label(card, {40, 28, c.w - 80, 60}, "Share your score", 44, shared::look::text, engine::Align::Left,
               true),
         {40, 28, t.w - 80, 60});
    engine::Element& frame =
        tall(panel(card, {40, 112, 400, 225}, shared::look::canvas, 12), {40, 112, t.w - 80, 315});
    save_ = &tall(button(card, "sharePictureSave", {472, 112, 288, 96}, "SAVE PICTURE", shared::look::raised,
                         shared::look::text, 28),
                  {40, 459, 272, 112});
    openButton_ = &tall(button(card, "sharePictureOpen", {472, 241, 288, 96}, "OPEN PICTURE",
                               shared::look::raised, shared::look::text, 28),
                        {t.w - 40 - 272, 459, 272, 112});
    status_ = &tall(
        label(card, {40, 361, c.w - 80, 48}, copiedText, 24, shared::look::secondary, engine::Align::Left),
        {40, 595, t.w - 80, 80});
    tall(button(card, "shareDone", {c.w - 40 - 240, 432, 240, 80}, "DONE", shared::look::accent,
                shared::look::onAccent),
         {t.w - 40 - 240, 699, 240, 96});
    picture_.frame = &frame;
}

void DesktopShareSheet::setCanvas(engine::CanvasShape canvas) {
    shared::build::setCanvas(*view_, canvas);
    if (open_) changed();
}

DesktopShareSheet::~DesktopShareSheet() = default;

void DesktopShareSheet::changed() {
    if (services_.changed) services_.changed();
}

const std::string& DesktopShareSheet::status() const { return status_->text(); }

void DesktopShareSheet::setStatus(const std::string& text) {
    status_->setText(text);
    changed();
}

void DesktopShareSheet::share(const platform::ShareRequest& request) {
    request_ = request;
    pictureShared_ = shared::sharedFileOf(request.filePath).picture;
    // Only a picture is shown; another file is named by its buttons.
    picture_.path = pictureShared_ ? request.filePath : std::string();
    ++picture_.generation;
    save_->setText(pictureShared_ ? "SAVE PICTURE" : "SAVE FILE");
    openButton_->setText(pictureShared_ ? "OPEN PICTURE" : "OPEN FILE");
    if (services_.copyText) services_.copyText(request.text);
    status_->setText(pictureShared_ ? copiedText : copiedWithFileText);
    open_ = true;
    changed();
}

bool DesktopShareSheet::close() {
    if (!open_) return false;
    open_ = false;
    changed();
    return true;
}

void DesktopShareSheet::tap(engine::Point p) {
    if (!open_) return;
    const engine::Element* hit = shared::buttonAt(*view_, p);
    if (!hit) {
        if (!card_->worldRect().contains(p)) close();
        return;
    }
    if (hit->name() == "shareDone")
        close();
    else if (hit->name() == "sharePictureSave")
        savePicture();
    else if (hit->name() == "sharePictureOpen")
        openPicture();
}

std::string DesktopShareSheet::savePicture() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string& folder = pictureShared_ ? services_.picturesFolder : services_.documentsFolder;
    fs::create_directories(folder, ec);
    fs::path to =
        fs::path(folder) / (pictureShared_ ? pictureName() : shared::sharedFileOf(request_.filePath).name);
    fs::copy_file(request_.filePath, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        setStatus(std::string(pictureShared_ ? "The picture" : "The file") +
                  " could not be saved: " + ec.message() + ".");
        return {};
    }
    setStatus("Saved to " + to.string());
    return to.string();
}

void DesktopShareSheet::openPicture() {
    if (services_.openUrl) services_.openUrl(fileUrl(request_.filePath));
}

}  // namespace desktop
