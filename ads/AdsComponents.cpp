#include "app/AppComponents.h"

void registerAdsComponents(engine::ComponentRegistry& /*registry*/) {}
