#pragma once

// The two sides as a toss names them, written into a controller's two toss labels: in
// singles each side's player, in doubles its first player and partner joined by "+"
// ("ANN+CAT"). Both the setup's toss page and the scoreboard's toss pop-up show them.

#include "engine/Element.h"
#include "engine/SettingsStore.h"

namespace app {

// While `match` holds neither singles nor doubles the labels keep their text.
void showTossSideNames(const engine::SettingsStore& store, engine::Element& tossTeam1,
                       engine::Element& tossTeam2);

}  // namespace app
