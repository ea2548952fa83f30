#pragma once
// The victory and defeat screens after a bout.

#include "console/console.h"
#include "core/game_state.h"

namespace rqpa {

// Celebrates the player, raises the level and returns after a key.
void runVictory(GameState& state, Console& console);
// Celebrates the opponent, updates the score record and ends the program.
[[noreturn]] void runDefeat(GameState& state, Console& console);

} // namespace rqpa
