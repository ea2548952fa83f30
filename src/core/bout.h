#pragma once
// One bout between the player's wrestler and the opponent of the level.

#include "console/console.h"
#include "core/game_state.h"
#include "core/phase.h"

namespace rqpa {

class BoutEngine {
public:
    explicit BoutEngine(Console& console) : console_(console) {}

    // The whole bout; Phase::Victory or Phase::Defeat after the key that
    // follows the finishing narration.
    Phase run(GameState& state);

private:
    Console& console_;
};

} // namespace rqpa
