// The game's rolls over the console's random source, and its counted pauses.

#include "core/dice.h"

#include "support/test_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace rqpa {
namespace {

using test::FedRandom;
using test::TempFolder;
using test::TestDevice;

// Every n the game rolls: first turn, opponent's move, block, remark, random
// colour, random row, random column in mode 12 and in mode 1.
constexpr std::array<int, 8> kGameRolls{30, 17, 50, 7, 15, 24, 79, 39};

class DiceTest : public ::testing::Test {
protected:
    DiceTest() : console(device, fedOptions()) {}

    ConsoleOptions fedOptions()
    {
        auto source = std::make_unique<FedRandom>();
        random = source.get();
        return ConsoleOptions{folder.path(), std::move(source)};
    }

    float rollOf(float value, int n)
    {
        random->feed(value);
        return roll(console, n);
    }

    TempFolder folder;
    TestDevice device;
    FedRandom* random = nullptr;
    Console console;
};

TEST_F(DiceTest, TheEndsOfTheRandomRangeGiveOneAndN)
{
    const float largest = std::nextafter(1.0f, 0.0f);
    for (const int n : kGameRolls) {
        EXPECT_EQ(rollOf(0.0f, n), 1.0f) << n;
        EXPECT_EQ(rollOf(largest, n), static_cast<float>(n)) << n;
    }
}

// A source that oversteps its range still gives a roll of 1..n.
TEST_F(DiceTest, AValueOutsideTheRangeStillGivesOneToN)
{
    for (const int n : kGameRolls) {
        EXPECT_EQ(rollOf(1.0f, n), static_cast<float>(n)) << n;
        EXPECT_EQ(rollOf(-std::nextafter(0.0f, 1.0f), n), 1.0f) << n;
    }
}

// roll(n) = floor(random x n) + 1: each result k comes from exactly the
// values in [(k - 1) / n, k / n). Checked at both edges of every share.
TEST_F(DiceTest, EachResultTakesItsShareOfTheRange)
{
    for (const int n : kGameRolls) {
        for (int k = 2; k <= n; ++k) {
            // The smallest single-precision value whose product with n
            // reaches k - 1; products of a float and a small whole number are
            // exact in double.
            float lowest = static_cast<float>(static_cast<double>(k - 1) / n);
            while (static_cast<double>(lowest) * n < k - 1) {
                lowest = std::nextafter(lowest, 1.0f);
            }
            while (static_cast<double>(std::nextafter(lowest, 0.0f)) * n >= k - 1) {
                lowest = std::nextafter(lowest, 0.0f);
            }
            EXPECT_EQ(rollOf(lowest, n), static_cast<float>(k)) << n << " " << k;
            EXPECT_EQ(rollOf(std::nextafter(lowest, 0.0f), n), static_cast<float>(k - 1)) << n << " " << k;
        }
    }
}

TEST(DiceSeededTest, EveryValueComesAboutEquallyOften)
{
    TestDevice device;
    TempFolder folder;
    auto source = makeDefaultRandom();
    source->seed(2026);
    Console console(device, ConsoleOptions{folder.path(), std::move(source)});

    constexpr int kSides = 7;
    constexpr int kRolls = 70000;
    std::array<int, kSides + 1> counts{};
    for (int i = 0; i < kRolls; ++i) {
        const float result = roll(console, kSides);
        ASSERT_GE(result, 1.0f);
        ASSERT_LE(result, static_cast<float>(kSides));
        ASSERT_EQ(result, std::floor(result));
        ++counts[static_cast<std::size_t>(result)];
    }
    for (int side = 1; side <= kSides; ++side) {
        // 10000 expected, about 93 standard deviation.
        EXPECT_NEAR(counts[static_cast<std::size_t>(side)], kRolls / kSides, 500) << side;
    }
}

TEST_F(DiceTest, IdleReadsNoKeyAndDrawsNoRoll)
{
    device.type("q");
    idle(console, 10000);
    EXPECT_EQ(random->drawn(), 0u);
    EXPECT_EQ(console.pollKey(), charKey('q'));
}

} // namespace
} // namespace rqpa
