#include "app/AppComponents.h"
#include "scoreboard/KeepScreenAwake.h"
#include "scoreboard/gamePlayManager.h"

void registerScoreboardComponents(engine::ComponentRegistry& registry) {
    registry.add<gamePlayManager>("gamePlayManager");
    registry.add<KeepScreenAwake>("KeepScreenAwake");
}
