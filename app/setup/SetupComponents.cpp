#include "app/AppComponents.h"
#include "app/setup/MatchesPage.h"
#include "app/setup/ResumeOffer.h"
#include "app/setup/SoundSettings.h"
#include "app/setup/VersionLabel.h"
#include "app/setup/manager_mainMenu.h"

namespace app {

void registerSetupComponents(engine::ComponentRegistry& registry, const SessionPtr& session) {
    registry.add<manager_mainMenu>("manager_mainMenu");
    // On the scoreboard too.
    registry.add<setup::SoundSettings>("SoundSettings");
    registry.add("ResumeOffer", [session] { return std::make_unique<setup::ResumeOffer>(session); });
    registry.add("MatchesPage", [session] { return std::make_unique<setup::MatchesPage>(session); });
    registry.add<setup::VersionLabel>("VersionLabel");
}

}  // namespace app
