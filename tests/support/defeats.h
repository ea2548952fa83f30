#pragma once
// The state a run leaves at its defeat, as the score record's tests give it
// to ScoreFile::update: how far the player got, and the names of both.

#include "core/game_state.h"

#include <string>
#include <utility>

namespace rqpa::test {

inline GameState defeat(float level, std::string player, std::string opponent)
{
    GameState state;
    state.level = level;
    state.player.name = std::move(player);
    state.opponent.name = std::move(opponent);
    return state;
}

} // namespace rqpa::test
