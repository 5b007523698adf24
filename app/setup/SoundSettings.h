#pragma once

// The sound settings, on the first page and on the scoreboard's top bar: the small SOUND button
// (soundToggle) opens a panel (soundSettings) that turns the sound effects, the music and the
// umpire's call said aloud on or off, each with one button that says how it stands; OK closes
// it. A choice counts at once: it is kept in the preferences (app/Preferences) and the sound's
// handed to the audio, which mutes; the music keeps playing, unheard, so nothing here starts or
// stops it. The call aloud is read by the scoreboard's ScoreAnnouncer at every point.

#include "app/Preferences.h"
#include "engine/Component.h"

namespace app::setup {

class SoundSettings final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;
    void onEnable() override;

    void soundToggle();
    void soundEffectsToggle();
    void soundMusicToggle();
    void callAloudToggle();
    void soundSettingsClose();

private:
    void showChoices();
    void toggle(bool app::Preferences::*choice);

    engine::Element* btnClickSound_ = nullptr;
    engine::Element* panel_ = nullptr;
    engine::Element* effects_ = nullptr;
    engine::Element* music_ = nullptr;
    engine::Element* callAloud_ = nullptr;
};

}  // namespace app::setup
