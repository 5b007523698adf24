#include "app/AppComponents.h"

void registerSharingComponents(engine::ComponentRegistry& /*registry*/) {}
