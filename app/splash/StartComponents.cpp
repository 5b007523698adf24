#include "app/AppComponents.h"
#include "app/splash/MusicPlayer.h"
#include "app/splash/SplashScript.h"

namespace app {

void registerStartComponents(engine::ComponentRegistry& registry) {
    registry.add<SplashScript>("SplashScript");
    registry.add<MusicPlayer>("MusicPlayer");
}

}  // namespace app
