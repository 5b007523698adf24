#pragma once

// The result screen's share component, on the panel that the result screen's share button
// shows. The scoreboard hides the screen's main-menu and share buttons so that they stay
// out of the picture; this component shows them again when the share closes.

#include "app/sharing/ScreenshotShare.h"

// Starts a result screen's share: shows the panel that carries its shareAppScore and hides
// the screen's two buttons in one step, so that the frame the share captures lacks them.
namespace app::sharing {
void startResultShare(engine::Element& panel, engine::Element& mainMenuBtn, engine::Element& shareBtn);
}

class shareAppScore final : public app::sharing::ScreenshotShare {
public:
    void bind(engine::Binder& b) override;

protected:
    void beforeHiding() override;

private:
    engine::Element* mainMenuBtn_ = nullptr;
    engine::Element* shareBtn_ = nullptr;
};
