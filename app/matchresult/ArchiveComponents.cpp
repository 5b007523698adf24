#include "app/AppComponents.h"
#include "app/matchresult/MatchResultView.h"

namespace app {

void registerArchiveComponents(engine::ComponentRegistry& registry, const SessionPtr& session) {
    registry.add("MatchResultView",
                 [session] { return std::make_unique<matchresult::MatchResultView>(session); });
}

}  // namespace app
