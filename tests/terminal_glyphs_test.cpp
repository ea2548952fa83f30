// Glyphs as the terminal's character set takes them, and the one rule for
// a character that cannot be had as it is, on the way in and on the way out.

#include "console/cp437.h"
#include "console/devices/terminal/terminal_glyphs.h"
#include "console/typed_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rqpa {
namespace {

TEST(TerminalGlyphsTest, ALocaleSpeaksUtf8ByItsName)
{
    const std::pair<const char*, bool> cases[] = {
        {"en_US.UTF-8", true}, {"C.utf8", true}, {"de_DE.Utf-8@euro", true}, {"C", false},
        {"POSIX", false},      {"", false},      {"en_US.ISO-8859-1", false},
    };
    for (const auto& [name, utf8] : cases) {
        EXPECT_EQ(localeIsUtf8(name), utf8) << name;
    }
}

// A terminal without UTF-8 shows a glyph as the character that typing the
// glyph gives, where typing it cannot give its own byte: the glyphs of the
// control bytes and the characters the set lacks. The set's other glyphs
// type their bytes and show their nearest ASCII.
TEST(TerminalGlyphsTest, WhatIsTypedAndWhatIsShownFollowOneRule)
{
    struct Case {
        char32_t character;
        char ascii;
        std::optional<std::uint8_t> byte; // the set's byte, where it types as itself
    };
    const Case cases[] = {
        {U'A', 'A', 'A'},
        {U'~', '~', '~'},
        // The glyphs of the control bytes.
        {U'\u2190', '<', std::nullopt}, // byte 27, Escape
        {U'\u2192', '>', std::nullopt},
        {U'\u2191', '^', std::nullopt},
        {U'\u2193', 'v', std::nullopt},
        {U'\u25BA', '>', std::nullopt},
        {U'\u25C4', '<', std::nullopt},
        {U'\u25B2', '^', std::nullopt},
        {U'\u25BC', 'v', std::nullopt},
        {U'\u2022', '*', std::nullopt}, // byte 7
        {U'\u263A', '?', std::nullopt}, // the smiley has no nearest
        {U'\u25D8', '?', std::nullopt}, // byte 8, Backspace
        {U'\u266A', '?', std::nullopt}, // byte 13, Enter
        // Characters the set lacks.
        {U'\u0141', 'L', std::nullopt},
        {U'\u0151', 'o', std::nullopt},
        {U'\u201C', '"', std::nullopt},
        {U'\u20AC', '?', std::nullopt},
        {U'\u4E2D', '?', std::nullopt},
        {U'\U0001F600', '?', std::nullopt},
        // The set's own glyphs above ASCII.
        {U'\u00E9', 'e', 0x82},
        {U'\u00C7', 'C', 0x80},
        {U'\u00F1', 'n', 0xA4},
        {U'\u00AB', '<', 0xAE},
        {U'\u2261', '=', 0xF0},
        {U'\u2302', '?', 0x7F}, // the house
        {U'\u2500', '-', 0xC4},
        {U'\u2551', '|', 0xBA},
        {U'\u2554', '+', 0xC9},
        {U'\u2591', '#', 0xB0},
        {U'\u2588', '#', 0xDB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.character));
        EXPECT_EQ(nearestAscii(c.character), c.ascii);
        std::string shown;
        appendGlyph(shown, c.character, TerminalStyle{false});
        EXPECT_EQ(shown, std::string(1, c.ascii));
        std::string utf8;
        appendUtf8(utf8, c.character);
        const std::vector<Key> typed = typedKeys(utf8, Controls::Keys);
        ASSERT_EQ(typed.size(), 1u);
        EXPECT_EQ(typed[0], charKey(c.byte.value_or(static_cast<std::uint8_t>(c.ascii))));
        std::string asUtf8;
        appendGlyph(asUtf8, c.character, TerminalStyle{true});
        EXPECT_EQ(asUtf8, utf8) << "a UTF-8 terminal shows the glyph itself";
    }
}

// On a terminal without UTF-8 no byte of the set shows as anything but
// printable ASCII, and a byte whose glyph types as a control key's code
// shows as what typing that glyph gives.
TEST(TerminalGlyphsTest, EveryByteShowsAsPrintableAsciiAndAsItsGlyphTypes)
{
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        std::string shown;
        appendGlyph(shown, glyph, TerminalStyle{false});
        ASSERT_EQ(shown.size(), 1u) << byte;
        EXPECT_TRUE(shown[0] >= 0x20 && shown[0] < 0x7F) << byte;
        if (byte > 0 && byte < 32) {
            std::string utf8;
            appendUtf8(utf8, glyph);
            EXPECT_EQ(typedKeys(utf8, Controls::Keys),
                      std::vector<Key>{charKey(static_cast<std::uint8_t>(shown[0]))})
                << byte;
        }
    }
}

} // namespace
} // namespace rqpa
