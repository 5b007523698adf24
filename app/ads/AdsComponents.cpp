#include "app/ads/InterstitialAdScene.h"
#include "app/AppComponents.h"

void registerAdsComponents(engine::ComponentRegistry& registry) {
    registry.add<InterstitialAdScene>("InterstitialAdScene");
}
