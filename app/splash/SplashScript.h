#pragma once

// The splash scene's controller: shows its four panels one after another, switches on the
// splash sound with the maker's name, then resets the match record and opens "MainMenu".

#include "engine/Component.h"

class SplashScript final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void awake() override;
    void onEnable() override;

private:
    engine::Step waitForPreload();

    // Panels in declared order; they are shown brought, myCompany, myLogo, develop.
    engine::Element* myCompany_ = nullptr;
    engine::Element* myLogo_ = nullptr;
    engine::Element* develop_ = nullptr;
    engine::Element* brought_ = nullptr;
    // The audio source on the controller's own object; it starts hidden and plays when shown.
    engine::Element* splashSound_ = nullptr;
};
