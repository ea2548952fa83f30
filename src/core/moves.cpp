/*
 * Finds a move's name and damage by searching a fixed table; on no match the bout keeps the last
 * named move.
 */
#include "core/moves.h"

#include <array>

namespace rqpa {
namespace {

constexpr std::array<MoveRow, 16> kMoves{{
    {1, "Punch", 1},
    {2, "Punch", 2},
    {3, "Kick", 3},
    {4, "Kick", 4},
    {5, "Head Smash", 5},
    {6, "Head Smash", 6},
    {7, "Trip", 7},
    {8, "Trip", 8},
    {9, "Leg Sweep", 9},
    {10, "Leg Sweep", 10},
    {11, "Clothesline", 11},
    {12, "Clothesline", 12},
    {13, "Shoulder Block", 13},
    {14, "Shoulder Block", 14},
    {15, "Elbow", 15},
    {16, "Elbow", 16},
}};

} // namespace

std::optional<MoveRow> MoveTable::lookup(float number)
{
    for (const MoveRow& row : kMoves) {
        // Whole numbers this small are exact in float, so 3 matches and 3.5 does not.
        if (row.number == number) {
            return row;
        }
    }
    return std::nullopt;
}

} // namespace rqpa
