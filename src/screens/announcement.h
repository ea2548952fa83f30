#pragma once
// The main-event announcement before every bout.

#include "console/console.h"
#include "core/game_state.h"

#include <string_view>

namespace rqpa {

void runAnnouncement(GameState& state, Console& console);

} // namespace rqpa
