/*
 * Moves the run up the ladder: riseAfterVictory raises the level, and loadOpponent copies in that
 * level's row, replacing hit points the bout has changed.
 */
#include "core/roster.h"

namespace rqpa {

void loadOpponent(GameState& state)
{
    for (std::size_t level = 0; level < kRoster.size(); ++level) {
        if (state.level == static_cast<float>(level)) {
            const RosterEntry& row = kRoster[level];
            state.opponent = {std::string(row.name), row.hitPoints, row.dexterity, std::string(row.finisher)};
            return;
        }
    }
}

void riseAfterVictory(GameState& state) { state.level = state.level + 1; }

} // namespace rqpa
