#pragma once
// The introduction and the creation of the player's wrestler.

#include "console/console.h"
#include "core/game_state.h"

namespace rqpa {

// Returns when the wrestler is accepted; ends the program for a share of
// points out of range.
void runCreation(GameState& state, Console& console);

} // namespace rqpa
