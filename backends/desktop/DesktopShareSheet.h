#pragma once

// The desktop's share sheet: an in-app dialog over the window, as a phone's sheet comes up
// over the app. While it is up the app does not have the input focus (the desktop loop
// tells the app it lost the focus, and that it has it back when the sheet goes).
// Implements: share (the message is copied to the clipboard at once; the dialog shows the
// picture, saves a copy of it to the user's pictures folder or opens it with the desktop's
// viewer; a file that is no picture, the archive's matches.csv, is saved under its own name to
// the documents folder, or opened as what it is), and closing by its button, a tap outside its
// card or the back key.
// Does not: hand the picture to other programs; there is no desktop-wide share service.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backends/shared/TapGesture.h"
#include "platform/ShareSheet.h"

namespace desktop {

class DesktopShareSheet final : public platform::ShareSheet, public shared::ModalOverlay {
public:
    struct Services {
        std::function<void(const std::string&)> copyText;  // to the clipboard
        std::function<void(const std::string&)> openUrl;   // file:// addresses
        std::function<void()> changed;                     // the window must be drawn again
        std::string picturesFolder;
        std::string documentsFolder;  // for a file that is no picture
    };
    static constexpr engine::Rect cardRect{240, 90, 800, 540};
    static constexpr engine::Rect tallCardRect{40, 200, 640, 840};  // in the tall layout

    explicit DesktopShareSheet(Services services);
    ~DesktopShareSheet() override;

    void share(const platform::ShareRequest& request) override;

    bool open() const { return open_; }
    // A tap while the sheet is up (canvas units); every tap goes to the sheet.
    void tap(engine::Point canvasPoint) override;
    bool close();

    // Copies the picture to the pictures folder (another file, under its own name, to the
    // documents folder); the path written, or "" when it failed.
    std::string savePicture();
    void openPicture();

    const platform::ShareRequest& request() const { return request_; }
    const std::string& status() const;

    const engine::Element* overlayRoot() const override { return open_ ? view_.get() : nullptr; }
    const shared::OverlayPicture* picture() const override { return &picture_; }
    void setCanvas(engine::CanvasShape canvas) override;

private:
    void setStatus(const std::string& text);
    void changed();

    Services services_;
    bool open_ = false;
    platform::ShareRequest request_;
    std::unique_ptr<engine::Element> view_;
    engine::Element* card_ = nullptr;
    engine::Element* status_ = nullptr;
    engine::Element* save_ = nullptr;
    engine::Element* openButton_ = nullptr;
    bool pictureShared_ = true;  // what is shared is a picture
    shared::OverlayPicture picture_;
};

// "file://" and the path, with the characters that are not allowed in an address escaped.
std::string fileUrl(const std::string& path);

}  // namespace desktop
