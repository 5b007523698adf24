#include "app/AppComponents.h"
#include "app/sharing/shareApp.h"
#include "app/sharing/shareAppScore.h"
#include "app/sharing/socialShare.h"

namespace app {

void registerSharingComponents(engine::ComponentRegistry& registry) {
    registry.add<shareApp>("shareApp");
    registry.add<shareAppScore>("shareAppScore");
    registry.add<socialShare>("socialShare");
}

}  // namespace app
