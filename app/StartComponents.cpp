#include "app/AppComponents.h"

void registerStartComponents(engine::ComponentRegistry& /*registry*/) {}
