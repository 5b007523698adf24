#include "app/AppComponents.h"
#include "app/scoreboard/KeepScreenAwake.h"
#include "app/scoreboard/KeyHelp.h"
#include "app/scoreboard/MatchKeeper.h"
#include "app/scoreboard/ScoreFlowChart.h"
#include "app/scoreboard/ScoreKeys.h"
#include "app/scoreboard/SideSwap.h"
#include "app/scoreboard/TableReminders.h"
#include "app/scoreboard/gamePlayManager.h"

void registerScoreboardComponents(engine::ComponentRegistry& registry, const SessionPtr& session) {
    registry.add<gamePlayManager>("gamePlayManager");
    registry.add<KeepScreenAwake>("KeepScreenAwake");
    registry.add("MatchKeeper", [session] { return std::make_unique<MatchKeeper>(session); });
    registry.add<ScoreKeys>("ScoreKeys");
    registry.add<KeyHelp>("KeyHelp");
    registry.add<TableReminders>("TableReminders");
    registry.add<SideSwap>("SideSwap");
    registry.add<ScoreFlowChart>("ScoreFlowChart");
}
