#pragma once
// The championship ending: the player is the new Heavyweight Champion.

#include "console/console.h"
#include "core/game_state.h"

namespace rqpa {

[[noreturn]] void runChampionship(GameState& state, Console& console);

} // namespace rqpa
