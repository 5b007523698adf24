#include "app/AppComponents.h"
#include "sharing/shareApp.h"
#include "sharing/shareAppScore.h"
#include "sharing/socialShare.h"

void registerSharingComponents(engine::ComponentRegistry& registry) {
    registry.add<shareApp>("shareApp");
    registry.add<shareAppScore>("shareAppScore");
    registry.add<socialShare>("socialShare");
}
