#include "app/AppComponents.h"

namespace app {

void registerAppComponents(engine::ComponentRegistry& registry) {
    registerStartComponents(registry);
    registerSetupComponents(registry);
    registerScoreboardComponents(registry);
    registerSharingComponents(registry);
    registerAdsComponents(registry);
    registerLiveComponents(registry);
}

}  // namespace app
