#pragma once
// The 30 points a new wrestler shares out between hit points and
// dexterity: the one rule of the game that checks what the player types.

#include <optional>

namespace rqpa {

inline constexpr float kSharePoints = 30;
inline constexpr float kMostHitPoints = 24;
inline constexpr float kFewestHitPoints = 10;
// Typed 0 hit points stand for an even split.
inline constexpr float kEvenSplit = 15;

// The hit points a typed share gives, or none when it is refused (creation
// then ends the program). A typed 0 becomes 15 before the lower bound is
// tested, so it is the one value below 10 that passes; any other value
// from 10 to 24 stands as typed, fractions included.
std::optional<float> hitPointsOfShare(float typed);

// The rest of the 30 points.
constexpr float dexterityOfShare(float hitPoints) { return kSharePoints - hitPoints; }

} // namespace rqpa
