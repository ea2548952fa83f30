// The move table: which numbers name a move, and what each does.

#include "core/moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace rqpa {
namespace {

TEST(MovesTest, SixteenMovesTwoNumbersToANameDamageIsTheNumber)
{
    struct Case {
        float number;
        std::string_view name;
    };
    const Case cases[] = {
        {1, "Punch"},         {2, "Punch"},           {3, "Kick"},           {4, "Kick"},
        {5, "Head Smash"},    {6, "Head Smash"},      {7, "Trip"},           {8, "Trip"},
        {9, "Leg Sweep"},     {10, "Leg Sweep"},      {11, "Clothesline"},   {12, "Clothesline"},
        {13, "Shoulder Block"}, {14, "Shoulder Block"}, {15, "Elbow"},       {16, "Elbow"},
    };
    for (const Case& c : cases) {
        const auto row = MoveTable::lookup(c.number);
        ASSERT_TRUE(row.has_value()) << c.number;
        EXPECT_EQ(row->name, c.name) << c.number;
        EXPECT_EQ(row->damage, c.number) << c.number;
        EXPECT_EQ(row->number, c.number) << c.number;
    }
}

TEST(MovesTest, FinishingMoveIsSeventeenAndHasNoRow)
{
    EXPECT_EQ(MoveTable::finishingMove, 17.0f);
    EXPECT_FALSE(MoveTable::lookup(MoveTable::finishingMove).has_value());
}

// Only a number exactly equal to a row's number matches it.
TEST(MovesTest, EveryOtherNumberMatchesNoRow)
{
    const float others[] = {
        0.0f,
        -0.5f,
        -3.0f,
        -16.0f,
        17.0f,
        18.0f,
        100.0f,
        2.5f,
        0.5f,
        std::nextafter(1.0f, 0.0f),
        std::nextafter(1.0f, 2.0f),
        std::nextafter(16.0f, 0.0f),
        std::nextafter(16.0f, 17.0f),
        1e30f,
        std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    for (const float number : others) {
        EXPECT_FALSE(MoveTable::lookup(number).has_value()) << number;
    }
}

} // namespace
} // namespace rqpa
