#include "app/AppComponents.h"
#include "app/MusicPlayer.h"
#include "app/SplashScript.h"

void registerStartComponents(engine::ComponentRegistry& registry) {
    registry.add<SplashScript>("SplashScript");
    registry.add<MusicPlayer>("MusicPlayer");
}
