#pragma once

// What the two share components have in common. Showing the component's panel starts a
// share: at the end of that frame the whole screen goes into "shared img.png" in the
// temporary cache folder, which is handed with the message to the share sheet and, on a
// device, half a second later to an Android share intent as well. The first focus change
// afterwards (the sheet coming up or going away) closes the share 0.1 s later and hides
// the panel, which ends whatever of the share is still waiting.

#include <string>

#include "engine/Component.h"
namespace app::sharing {

class ScreenshotShare : public engine::Component {
public:
    void onEnable() override;
    void onFocus(bool focused) override;

    void OnShareButtonClick();
    void ShareScreenshot();

    bool isFocus() const { return isFocus_; }
    const std::string& shareSubject() const { return shareSubject_; }
    const std::string& shareMessage() const { return shareMessage_; }
    bool isProcessing() const { return isProcessing_; }

protected:
    // The closing step's own part, run just before the panel is hidden.
    virtual void beforeHiding() {}

private:
    engine::Step ShareScreenshotInAnroid();
    engine::Step waitForScreenChange();
    // Captures the drawn screen into the screenshot file; returns the file's path, or "" when
    // there is no cache folder to put it in.
    std::string writeScreenshot();
    void shareThroughAndroid(const std::string& path);

    bool isFocus_ = false;
    std::string shareSubject_;
    std::string shareMessage_;
    bool isProcessing_ = false;
};

}  // namespace app::sharing
