#include "app/sharing/ScreenshotShare.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/BuildSettings.h"
#include "engine/Runtime.h"

namespace app::sharing {

namespace {

// A picture of the screen's size with the drawn screen read into it from the origin. With
// nothing drawn (no renderer) the picture stays blank.
engine::RgbImage captureScreen(engine::Runtime& runtime) {
    engine::Size size = runtime.platform().device.screenSize();
    engine::RgbImage picture(size.width, size.height);
    if (!runtime.renderer()) return picture;
    engine::RgbImage drawn = runtime.readScreen();
    if (drawn.width == picture.width && drawn.height == picture.height) return drawn;
    int width = std::min(drawn.width, picture.width);
    auto rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < std::min(drawn.height, picture.height); ++y)
        std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width * 3,
                    drawn.pixels.data() + static_cast<std::size_t>(y) * drawn.width * 3, rowBytes);
    return picture;
}

}  // namespace

void ScreenshotShare::onEnable() { OnShareButtonClick(); }

void ScreenshotShare::OnShareButtonClick() {
    shareSubject_ = "Kestrelmark App";
    shareMessage_ = std::string("\n") + "Download the app 'Kestrelmark' on play store at " + "\n" +
                    settings::storePageUrl;
    ShareScreenshot();
}

void ScreenshotShare::ShareScreenshot() {
    if (!isProcessing_) start(ShareScreenshotInAnroid());
}

engine::Step ScreenshotShare::ShareScreenshotInAnroid() {
    isProcessing_ = true;
    // The frame in which the panel was shown is drawn first, so that whatever its caller
    // hid in the same step is already gone from the picture.
    co_await engine::endOfFrame();
    std::string path = writeScreenshot();

    runtime().platform().shareSheet.share({path, "Tap the square", shareMessage_});
    co_await engine::seconds(0.5);

    // Inside the editor (a desktop) there is no Android to ask.
    if (runtime().platform().device.isDevice()) shareThroughAndroid(path);
    co_await engine::until([this] { return isFocus_; });
}

std::string ScreenshotShare::writeScreenshot() {
    platform::Device& device = runtime().platform().device;
    std::vector<std::uint8_t> png;
    {
        engine::RgbImage picture = captureScreen(runtime());
        auto encoded = device.encodePng(picture);
        // A picture that cannot be encoded still replaces the file, so that no earlier
        // screenshot goes out in its place.
        if (encoded) png = std::move(encoded.value());
    }  // The picture is released here, before the file is written.
    std::string folder = device.temporaryCachePath();
    // A bare file name would land in whatever folder the process happens to run in.
    if (folder.empty()) {
        device.log("no temporary cache folder: the screenshot is not saved");
        return {};
    }
    std::string path = folder + (folder.back() == '/' ? "" : "/") + "shared img.png";
    // Nothing is reported when the file cannot be written: the share goes on regardless.
    (void)device.writeFile(path, png);
    return path;
}

void ScreenshotShare::shareThroughAndroid(const std::string& path) {
    platform::AndroidBridge& android = runtime().platform().android;
    platform::AndroidIntent intent;
    intent.setAction(android.actionSend());
    // A file:// address of the app's cache cannot be opened by the receiving app on a
    // current Android; the file provider's content:// address, with read permission
    // granted to the receiver, can.
    std::string uri = android.parseUri(android.fileProviderUri(path));
    intent.putExtra(android.extraStream(), uri);
    intent.setType("image/png");
    intent.putExtra(android.extraSubject(), shareSubject_);
    intent.putExtra(android.extraText(), shareMessage_);
    intent.addFlags(android.flagGrantReadUriPermission());
    android.startActivity(android.createChooser(intent, "Share your high score"));
}

void ScreenshotShare::onFocus(bool focused) {
    isFocus_ = focused;
    start(waitForScreenChange());
}

engine::Step ScreenshotShare::waitForScreenChange() {
    co_await engine::seconds(0.1);
    isProcessing_ = false;
    beforeHiding();
    // Hiding the panel ends every step of this component that still waits, the share job
    // and the other closing steps included.
    element().hide();
}

}  // namespace app::sharing
