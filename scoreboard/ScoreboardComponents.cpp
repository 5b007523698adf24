#include "app/AppComponents.h"
#include "scoreboard/gamePlayManager.h"

void registerScoreboardComponents(engine::ComponentRegistry& registry) {
    registry.add<gamePlayManager>("gamePlayManager");
}
