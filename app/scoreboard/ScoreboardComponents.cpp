#include "app/AppComponents.h"
#include "app/scoreboard/KeepScreenAwake.h"
#include "app/scoreboard/KeyHelp.h"
#include "app/scoreboard/MatchKeeper.h"
#include "app/scoreboard/ScoreAnnouncer.h"
#include "app/scoreboard/ScoreFlowChart.h"
#include "app/scoreboard/ScoreKeys.h"
#include "app/scoreboard/SideSwap.h"
#include "app/scoreboard/TableReminders.h"
#include "app/scoreboard/gamePlayManager.h"

namespace app {

void registerScoreboardComponents(engine::ComponentRegistry& registry, const SessionPtr& session) {
    registry.add<gamePlayManager>("gamePlayManager");
    registry.add<scoreboard::KeepScreenAwake>("KeepScreenAwake");
    registry.add("MatchKeeper", [session] { return std::make_unique<scoreboard::MatchKeeper>(session); });
    registry.add<scoreboard::ScoreKeys>("ScoreKeys");
    registry.add<scoreboard::KeyHelp>("KeyHelp");
    registry.add<scoreboard::TableReminders>("TableReminders");
    registry.add<scoreboard::SideSwap>("SideSwap");
    registry.add<scoreboard::ScoreFlowChart>("ScoreFlowChart");
    registry.add<scoreboard::ScoreAnnouncer>("ScoreAnnouncer");
}

}  // namespace app
