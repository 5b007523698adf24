#include "app/AppComponents.h"
#include "app/ads/InterstitialAdScene.h"

namespace app {

void registerAdsComponents(engine::ComponentRegistry& registry) {
    registry.add<InterstitialAdScene>("InterstitialAdScene");
}

}  // namespace app
