#pragma once
// The state a run leaves at its defeat, as the score record's tests give it
// to ScoreFile::update: how far the player got, and the names of both; and
// the records those tests start from and end with.

#include "console/note_and_time.h"
#include "core/game_state.h"

#include <string>
#include <string_view>
#include <utility>

namespace rqpa::test {

// A stored record longer than the new one: a rewrite in place must cut it.
inline constexpr std::string_view kLongOldRecord =
    "Brick Hollander the Third\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n";
// The record a defeat at level 3 of "Smith, John" by Hal Brackman leaves on
// kNewRecordDay.
inline constexpr std::string_view kNewRecord = "\"Smith, John\"\r\nHal Brackman\r\n03-09-2027\r\n 3 \r\n";
inline constexpr LocalTime kNewRecordDay{2027, 3, 9, 21, 5, 0, 0};

inline GameState defeat(float level, std::string player, std::string opponent)
{
    GameState state;
    state.level = level;
    state.player.name = std::move(player);
    state.opponent.name = std::move(opponent);
    return state;
}

} // namespace rqpa::test
