#pragma once
// The title: the display question, then the framed title with the record.

#include "console/console.h"
#include "core/game_state.h"

namespace rqpa {

void runTitle(GameState& state, Console& console);
// Asks until the answer is exactly "y" or "n".
DisplayKind askDisplayKind(Console& console);
// The three nested outlines of a presentation; the championship draws them too.
void drawFrames(Console& console, DisplayKind kind);

} // namespace rqpa
