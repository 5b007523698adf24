#include "app/splash/MusicPlayer.h"

#include "engine/Runtime.h"

namespace {

engine::Component*& instanceField(engine::Runtime& runtime) {
    return runtime.classField("MusicPlayer.instance");
}

}  // namespace

MusicPlayer* MusicPlayer::instance(engine::Runtime& runtime) {
    return static_cast<MusicPlayer*>(instanceField(runtime));
}

void MusicPlayer::awake() {
    engine::Component*& instance = instanceField(runtime());
    if (instance) {
        runtime().destroy(element());
        return;
    }
    instance = this;
    runtime().keepAcrossLoads(element());
}
