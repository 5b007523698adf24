#include "app/AppComponents.h"
#include "scoreboard/KeepScreenAwake.h"
#include "scoreboard/KeyHelp.h"
#include "scoreboard/MatchKeeper.h"
#include "scoreboard/ScoreFlowChart.h"
#include "scoreboard/ScoreKeys.h"
#include "scoreboard/SideSwap.h"
#include "scoreboard/TableReminders.h"
#include "scoreboard/gamePlayManager.h"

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
