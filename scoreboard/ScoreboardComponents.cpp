#include "app/AppComponents.h"
#include "scoreboard/KeepScreenAwake.h"
#include "scoreboard/MatchKeeper.h"
#include "scoreboard/gamePlayManager.h"

void registerScoreboardComponents(engine::ComponentRegistry& registry, const SessionPtr& session) {
    registry.add<gamePlayManager>("gamePlayManager");
    registry.add<KeepScreenAwake>("KeepScreenAwake");
    registry.add("MatchKeeper", [session] { return std::make_unique<MatchKeeper>(session); });
}
