#include "app/AppComponents.h"

void registerScoreboardComponents(engine::ComponentRegistry& /*registry*/) {}
