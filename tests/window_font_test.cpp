// The glyphs built into the window from the installed console fonts.

#include "console/devices/picture/console_font.h"

#include "console/cp437.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace rqpa {
namespace {

const GlyphHeight kHeights[] = {GlyphHeight::Sixteen, GlyphHeight::Eight};

std::string picture(const ConsoleFont& font, std::uint8_t byte)
{
    std::string rows;
    for (int y = 0; y < font.height; ++y) {
        for (int x = 0; x < ConsoleFont::kWidth; ++x) {
            rows += font.lit(byte, x, y) ? '#' : '.';
        }
        rows += '\n';
    }
    return rows;
}

bool blank(const ConsoleFont& font, std::uint8_t byte)
{
    for (const std::uint8_t row : font.glyph(byte)) {
        if (row != 0) {
            return false;
        }
    }
    return true;
}

// The columns lit in one row of a glyph, as a bit mask.
std::uint8_t rowBits(const ConsoleFont& font, std::uint8_t byte, int y)
{
    return font.glyph(byte)[static_cast<std::size_t>(y)];
}

TEST(ConsoleFontTest, HasAGlyphOfTheRightSizeForEveryByte)
{
    EXPECT_EQ(consoleFont(GlyphHeight::Sixteen).height, 16);
    EXPECT_EQ(consoleFont(GlyphHeight::Eight).height, 8);
    for (const GlyphHeight height : kHeights) {
        const ConsoleFont font = consoleFont(height);
        EXPECT_EQ(font.bitmaps.size(), 256u * static_cast<std::size_t>(font.height));
        EXPECT_EQ(font.origins.size(), 256u);
    }
}

TEST(ConsoleFontTest, OnlyTheBlanksAreBlank)
{
    for (const GlyphHeight height : kHeights) {
        const ConsoleFont font = consoleFont(height);
        for (int byte = 0; byte < 256; ++byte) {
            const auto b = static_cast<std::uint8_t>(byte);
            const bool shouldBeBlank = byte == 0 || byte == 32 || byte == 255;
            EXPECT_EQ(blank(font, b), shouldBeBlank)
                << "byte " << byte << " in the " << font.height << "-row font:\n" << picture(font, b);
        }
    }
}

// Every character of the set looks different from every other: no font's
// stand-in (a single line for a double one, an arrow for a triangle) and no
// glyph of one character filed under another.
TEST(ConsoleFontTest, EveryCharacterHasAGlyphOfItsOwn)
{
    for (const GlyphHeight height : kHeights) {
        const ConsoleFont font = consoleFont(height);
        // Keyed by the rows as a string: comparing vectors of bytes gets a
        // false overread warning from GCC 12 at -O3.
        std::map<std::string, int> firstByte;
        for (int byte = 1; byte < 255; ++byte) {
            if (byte == 32) {
                continue;
            }
            const auto glyph = font.glyph(static_cast<std::uint8_t>(byte));
            const auto [at, fresh] = firstByte.emplace(std::string(glyph.begin(), glyph.end()), byte);
            EXPECT_TRUE(fresh) << "bytes " << at->second << " and " << byte << " look the same in the "
                               << font.height << "-row font:\n"
                               << picture(font, static_cast<std::uint8_t>(byte));
        }
    }
}

TEST(ConsoleFontTest, EveryGlyphSaysWhereItCameFrom)
{
    for (const GlyphHeight height : kHeights) {
        const ConsoleFont font = consoleFont(height);
        for (int byte = 0; byte < 256; ++byte) {
            const std::string_view origin = font.origin(static_cast<std::uint8_t>(byte));
            EXPECT_FALSE(origin.empty()) << "byte " << byte;
            EXPECT_EQ(origin.find("shared"), std::string_view::npos)
                << "byte " << byte << " is a stand-in: " << origin;
        }
        EXPECT_NE(font.origin('A').find("VGA"), std::string_view::npos) << font.origin('A');
    }
}

// An A: a narrow top, a crossbar across the glyph, and below it two legs at
// the sides with nothing between them.
TEST(ConsoleFontTest, ALooksLikeAnA)
{
    for (const GlyphHeight height : kHeights) {
        const ConsoleFont font = consoleFont(height);
        SCOPED_TRACE(picture(font, 'A'));
        int top = 0;
        while (top < font.height && rowBits(font, 'A', top) == 0) {
            ++top;
        }
        ASSERT_LT(top, font.height);
        EXPECT_EQ(rowBits(font, 'A', top) & 0b1100'0001, 0) << "the top is in the middle";

        int crossbar = top + 1;
        while (crossbar < font.height && (rowBits(font, 'A', crossbar) & 0b1111'1110) != 0b1111'1110) {
            ++crossbar;
        }
        ASSERT_LT(crossbar, font.height) << "no crossbar";
        int legs = 0;
        for (int y = crossbar + 1; y < font.height && rowBits(font, 'A', y) != 0; ++y) {
            const std::uint8_t bits = rowBits(font, 'A', y);
            EXPECT_NE(bits & 0b1000'0000, 0) << "left leg, row " << y;
            EXPECT_NE(bits & 0b0000'0010, 0) << "right leg, row " << y;
            EXPECT_EQ(bits & 0b0011'1000, 0) << "between the legs, row " << y;
            ++legs;
        }
        EXPECT_GE(legs, 2);
    }
}

// The double lines of the box characters are two strokes, the single ones
// one: a vertical line per row, a horizontal one per column.
TEST(ConsoleFontTest, BoxLinesAreSingleOrDoubleAsTheirCharacters)
{
    const auto strokes = [](std::uint8_t bits) {
        int count = 0;
        for (int x = 0; x < 8; ++x) {
            const bool lit = (bits & (0x80 >> x)) != 0;
            const bool before = x > 0 && (bits & (0x80 >> (x - 1))) != 0;
            count += lit && !before ? 1 : 0;
        }
        return count;
    };
    for (const GlyphHeight height : kHeights) {
        const ConsoleFont font = consoleFont(height);
        for (int y = 0; y < font.height; ++y) {
            EXPECT_EQ(strokes(rowBits(font, 0xB3, y)), 1) << "│ row " << y << "\n" << picture(font, 0xB3);
            EXPECT_EQ(strokes(rowBits(font, 0xBA, y)), 2) << "║ row " << y << "\n" << picture(font, 0xBA);
        }
        const auto litRows = [&](std::uint8_t byte) {
            int rows = 0;
            for (int y = 0; y < font.height; ++y) {
                rows += rowBits(font, byte, y) == 0xFF ? 1 : 0;
            }
            return rows;
        };
        const auto runs = [&](std::uint8_t byte) {
            int count = 0;
            for (int y = 0; y < font.height; ++y) {
                const bool full = rowBits(font, byte, y) == 0xFF;
                const bool before = y > 0 && rowBits(font, byte, y - 1) == 0xFF;
                count += full && !before ? 1 : 0;
            }
            return count;
        };
        EXPECT_GE(litRows(0xC4), 1) << picture(font, 0xC4);
        EXPECT_EQ(runs(0xC4), 1) << "─\n" << picture(font, 0xC4);
        EXPECT_EQ(runs(0xCD), 2) << "═\n" << picture(font, 0xCD);
        EXPECT_EQ(litRows(0xDB), font.height) << "█ fills its cell";
    }
}

} // namespace
} // namespace rqpa
