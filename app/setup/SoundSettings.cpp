#include "app/setup/SoundSettings.h"

#include "app/Preferences.h"
#include "engine/Runtime.h"

namespace app::setup {

namespace {

std::string onOrOff(const char* what, bool on) { return std::string(what) + (on ? ": ON" : ": OFF"); }

}  // namespace

void SoundSettings::bind(engine::Binder& b) {
    b.audio("btnClickSound", btnClickSound_);
    b.element("soundSettings", panel_, engine::ElementKind::Panel);
    b.button("soundEffectsToggle", effects_);
    b.button("soundMusicToggle", music_);
    b.button("callAloudToggle", callAloud_);
}

void SoundSettings::handlers(engine::HandlerTable& t) {
    t.add("soundToggle", [this] { soundToggle(); });
    t.add("soundEffectsToggle", [this] { soundEffectsToggle(); });
    t.add("soundMusicToggle", [this] { soundMusicToggle(); });
    t.add("callAloudToggle", [this] { callAloudToggle(); });
    t.add("soundSettingsClose", [this] { soundSettingsClose(); });
}

void SoundSettings::onEnable() { showChoices(); }

void SoundSettings::showChoices() {
    const app::Preferences p = app::loadPreferences(runtime().platform().lasting);
    effects_->setText(onOrOff("SOUND EFFECTS", p.soundEffects));
    music_->setText(onOrOff("MUSIC", p.music));
    callAloud_->setText(onOrOff("CALL ALOUD", p.callAloud));
}

void SoundSettings::soundToggle() {
    btnClickSound_->play();
    showChoices();
    panel_->setShown(!panel_->shown());
}

void SoundSettings::soundEffectsToggle() { toggle(&app::Preferences::soundEffects); }
void SoundSettings::soundMusicToggle() { toggle(&app::Preferences::music); }
void SoundSettings::callAloudToggle() { toggle(&app::Preferences::callAloud); }

void SoundSettings::toggle(bool app::Preferences::*choice) {
    btnClickSound_->play();
    platform::Platform& platform = runtime().platform();
    app::Preferences p = app::loadPreferences(platform.lasting);
    p.*choice = !(p.*choice);
    app::savePreferences(platform.lasting, p);
    platform.audio.setSound(app::soundOf(p));
    showChoices();
}

void SoundSettings::soundSettingsClose() {
    btnClickSound_->play();
    panel_->hide();
}

}  // namespace app::setup
