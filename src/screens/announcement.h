#pragma once
// The main-event announcement before every bout.

#include "console/console.h"
#include "core/game_state.h"

#include <string_view>

namespace rqpa {

void runAnnouncement(GameState& state, Console& console);

// The 16-colour flashing of one row: 150 passes, each in a new random
// colour 1 to 15, printed over the same place; the row keeps the colour of
// its last pass.
void flashLine(Console& console, int row, int column, std::string_view text);

} // namespace rqpa
