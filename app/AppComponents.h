#pragma once

#include "engine/ComponentRegistry.h"

namespace app {

// Every component class of the app, under the type names the scene files use.
void registerAppComponents(engine::ComponentRegistry& registry);

}  // namespace app

void registerStartComponents(engine::ComponentRegistry& registry);       // app/
void registerSetupComponents(engine::ComponentRegistry& registry);       // setup/
void registerScoreboardComponents(engine::ComponentRegistry& registry);  // scoreboard/
void registerSharingComponents(engine::ComponentRegistry& registry);     // sharing/
void registerAdsComponents(engine::ComponentRegistry& registry);         // ads/
void registerLiveComponents(engine::ComponentRegistry& registry);        // app/LiveScores.cpp
