#pragma once

// The menu's link buttons: rate the app, the maker's other apps, the maker's four social
// pages, and share. Each press plays the click sound at once and acts half a second later:
// it opens the button's web address, or shows the share panel (whose shareApp does the rest).
// Every press has a step of its own; none is refused.

#include <string>

#include "app/ButtonSteps.h"
#include "engine/Component.h"

class socialShare final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;

    void OnRateClick();
    void MoreGamesClick();
    void facebookClick();
    void TwitterClick();
    void instagramClick();
    void GooglePlusClick();
    void shareClick();

private:
    engine::Step waitForRateClick();
    engine::Step waitForMoreGamesClick();
    engine::Step waitForfacebookClick();
    engine::Step waitForTwitterClick();
    engine::Step waitForinstagramClick();
    engine::Step waitForGooglePlusClick();
    engine::Step waitForShareClick();

    engine::Step openAfterWait(std::string url);

    engine::Element* btnClickSound_ = nullptr;
    engine::Element* shareImage_ = nullptr;

    app::ButtonSteps buttons_{*this, btnClickSound_};
};
