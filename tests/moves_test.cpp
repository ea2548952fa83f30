// The move table: which numbers name a move, and what each does.

#include "core/moves.h"

#include "support/shown_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string_view>

namespace rqpa {
namespace {

TEST(MovesTest, SixteenMovesTwoNumbersToANameDamageIsTheNumber)
{
    std::set<std::string_view> names;
    for (int number = 1; number <= 16; ++number) {
        const auto row = MoveTable::lookup(static_cast<float>(number));
        ASSERT_TRUE(row.has_value()) << number;
        EXPECT_EQ(row->number, static_cast<float>(number));
        EXPECT_EQ(row->damage, static_cast<float>(number));
        EXPECT_FALSE(row->name.empty()) << number;
        names.insert(row->name);
        if (number % 2 == 0) {
            EXPECT_EQ(row->name, MoveTable::lookup(static_cast<float>(number - 1))->name) << number;
        }
    }
    EXPECT_EQ(names.size(), 8u) << "each pair of numbers has a name of its own";
}

// The menu the player reads names what each number does: "1 or 2: Punch"
// looks up Punch for both numbers, and "17: FINISHING MOVE" is the
// finishing move.
TEST(MovesTest, TheMenuOnTheScreenNamesEachMove)
{
    int named = 0;
    for (const test::ShownRow& row : test::moveMenuRows()) {
        int first = 0;
        int second = 0;
        char name[32] = {};
        if (std::sscanf(row.text.c_str(), "%d or %d: %31[^\n]", &first, &second, name) == 3) {
            for (const int number : {first, second}) {
                const auto move = MoveTable::lookup(static_cast<float>(number));
                ASSERT_TRUE(move.has_value()) << row.text;
                EXPECT_EQ(move->name, std::string_view(name)) << row.text;
                ++named;
            }
        } else if (std::sscanf(row.text.c_str(), "%d: FINISHING MOVE", &first) == 1) {
            EXPECT_EQ(static_cast<float>(first), MoveTable::finishingMove);
        }
    }
    EXPECT_EQ(named, 16);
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
