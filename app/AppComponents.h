#pragma once

#include <memory>

#include "app/AppSession.h"
#include "engine/ComponentRegistry.h"

namespace app {

// Every component class of the app, under the type names the scene files use, sharing one
// session.
void registerAppComponents(engine::ComponentRegistry& registry);

using SessionPtr = std::shared_ptr<Session>;

// Each part's components, registered in its own folder.
void registerStartComponents(engine::ComponentRegistry& registry);  // splash/
void registerArchiveComponents(engine::ComponentRegistry& registry,
                               const SessionPtr& session);                                     // matchresult/
void registerSetupComponents(engine::ComponentRegistry& registry, const SessionPtr& session);  // setup/
void registerScoreboardComponents(engine::ComponentRegistry& registry,
                                  const SessionPtr& session);         // scoreboard/
void registerSharingComponents(engine::ComponentRegistry& registry);  // sharing/
void registerAdsComponents(engine::ComponentRegistry& registry);      // ads/
void registerLiveComponents(engine::ComponentRegistry& registry);     // live/

}  // namespace app
