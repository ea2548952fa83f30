#pragma once
// The ladder of seven opponents of the federation.

#include "core/game_state.h"

#include <array>
#include <string_view>

namespace rqpa {

struct RosterEntry {
    std::string_view name;
    float hitPoints;
    float dexterity;
    std::string_view finisher;
};

using Roster = std::array<RosterEntry, 7>;

inline constexpr Roster kRoster{{
    {"Tusk Varga", 12, 18, "LEG DROP"},
    {"Vic Tempest", 13, 17, "POWERBOMB"},
    {"El Torreon", 14, 16, "CLAW"},
    {"Hal Brackman", 16, 14, "BRACKMAN ATTACK"},
    {"The Moth Baron", 18, 12, "TOMBSTONE"},
    {"Cole Vantrel (I-C Champ)", 20, 10, "DDT"},
    {"Glorious Paladin (Heavyweight Champ)", 25, 5, "PRESS SLAM"},
}};

// The level at which the ladder is done and the championship follows.
inline constexpr float kChampionshipLevel = 7;

// The two hidden wrestler names of creation: the first goes straight to the
// championship, the second straight to the champion's bout (and the
// 16-colour defeat keeps it out of the score record).
inline constexpr std::string_view kChampionshipName = "qoxtul";
inline constexpr float kChampionshipPreset = kChampionshipLevel;
inline constexpr std::string_view kChampionBoutName = "bimzek";
inline constexpr float kChampionBoutPreset = 6;

// Copies the roster row of the current level into the opponent; at any
// other level (the championship) the opponent keeps what it held.
void loadOpponent(GameState& state);

// A won bout takes the player one rung up the ladder.
void riseAfterVictory(GameState& state);

} // namespace rqpa
