#include "app/AppComponents.h"
#include "setup/manager_mainMenu.h"

void registerSetupComponents(engine::ComponentRegistry& registry) {
    registry.add<manager_mainMenu>("manager_mainMenu");
}
