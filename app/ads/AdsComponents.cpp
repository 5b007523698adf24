#include "app/AppComponents.h"
#include "app/ads/InterstitialAdScene.h"

void registerAdsComponents(engine::ComponentRegistry& registry) {
    registry.add<InterstitialAdScene>("InterstitialAdScene");
}
