#pragma once
// The victory and defeat screens after a bout.

#include "console/console.h"
#include "core/game_state.h"

#include <string_view>

namespace rqpa {

// Celebrates the player, raises the level and returns after a key.
void runVictory(GameState& state, Console& console);
// Celebrates the opponent, updates the score record and ends the program.
[[noreturn]] void runDefeat(GameState& state, Console& console);

// Confetti: `count` dots on rows 1..24 and columns 1..`columns`, each in a
// random colour 1 to 15 when `coloured`, in the current colour otherwise.
// Each dot's row, column and colour are rolled in that order before it is
// placed.
void scatterDots(Console& console, int count, int columns, bool coloured);
// The 16-colour winner line at (12, 20): 500 passes, each in a new random
// colour 1 to 15; it keeps the colour of its last pass.
void flashWinner(Console& console, std::string_view name);

} // namespace rqpa
