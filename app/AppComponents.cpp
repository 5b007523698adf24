#include "app/AppComponents.h"

namespace app {

void registerAppComponents(engine::ComponentRegistry& registry) {
    auto session = std::make_shared<Session>();
    registerStartComponents(registry);
    registerArchiveComponents(registry, session);
    registerSetupComponents(registry, session);
    registerScoreboardComponents(registry, session);
    registerSharingComponents(registry);
    registerAdsComponents(registry);
    registerLiveComponents(registry);
}

}  // namespace app
