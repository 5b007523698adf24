#include "app/AppComponents.h"

void registerSetupComponents(engine::ComponentRegistry& /*registry*/) {}
