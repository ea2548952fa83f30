// The console's character set: the glyph of every byte, the way back from a
// typed character, and the strict UTF-8 decoder every device reads with.

#include "console/cp437.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace rqpa {
namespace {

// The glyphs the screen shows for the control bytes, which the C library's
// code page 437 maps to control codes instead.
TEST(Cp437Test, ControlBytesShowTheirGlyphs)
{
    const std::u32string low =
        U" \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
        U"\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC";
    for (int byte = 0; byte < 32; ++byte) {
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(byte)), low[static_cast<std::size_t>(byte)]) << byte;
    }
    EXPECT_EQ(cp437ToUnicode(127), U'\u2302'); // the house
}

TEST(Cp437Test, HighBytesShowTheirGlyphs)
{
    const std::pair<int, char32_t> samples[] = {
        {128, U'\u00C7'}, {130, U'\u00E9'}, {155, U'\u00A2'}, {158, U'\u20A7'}, {159, U'\u0192'},
        {169, U'\u2310'}, {176, U'\u2591'}, {179, U'\u2502'}, {201, U'\u2554'}, {219, U'\u2588'},
        {224, U'\u03B1'}, {225, U'\u00DF'}, {227, U'\u03C0'}, {249, U'\u2219'}, {250, U'\u00B7'},
        {254, U'\u25A0'}, {255, U' '},
    };
    for (const auto& [byte, glyph] : samples) {
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(byte)), glyph) << byte;
    }
}

// Every byte but the two blanks (0 and 255, shown as a space) has a glyph
// of its own, and that glyph leads back to the byte.
TEST(Cp437Test, EveryByteRoundTrips)
{
    std::set<char32_t> glyphs;
    for (int byte = 1; byte < 255; ++byte) {
        const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(glyphs.insert(glyph).second) << "byte " << byte << " shares its glyph";
        EXPECT_EQ(cp437FromUnicode(glyph), byte) << byte;
        if (byte >= 32 && byte < 127) {
            EXPECT_EQ(glyph, static_cast<char32_t>(byte)) << "ASCII is itself";
        }
    }
    EXPECT_EQ(cp437FromUnicode(U' '), 32);
}

TEST(Cp437Test, CharactersTheSetLacksHaveNoByte)
{
    for (const char32_t c : {U'\0', U'\u0001', U'\u007F', U'\u0085', U'\u20AC', U'\u0141', U'\u4E2D', U'\U0001F600'}) {
        EXPECT_EQ(cp437FromUnicode(c), std::nullopt) << static_cast<int>(c);
    }
}

// What leaves for a terminal holds no control byte: every byte is a glyph.
TEST(Cp437Test, Utf8OfEveryByteHoldsNoControlCode)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const std::string utf8 = cp437ToUtf8(all);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b >= 32 && b != 127) << "control byte " << int(b);
    }
    // And it decodes back to the same glyphs.
    std::u32string decoded;
    for (std::string_view rest = utf8; !rest.empty();) {
        const Utf8Step step = decodeUtf8(rest);
        ASSERT_EQ(step.kind, Utf8Step::Kind::Character);
        decoded.push_back(step.character);
        rest.remove_prefix(step.length);
    }
    ASSERT_EQ(decoded.size(), 256u);
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(decoded[static_cast<std::size_t>(byte)], cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    }
}

TEST(Cp437Test, StrictUtf8Decoding)
{
    using Kind = Utf8Step::Kind;
    struct Case {
        std::string bytes;
        Kind kind;
        char32_t character; // for Character
        std::size_t length;
    };
    const Case cases[] = {
        {"A", Kind::Character, U'A', 1},
        {"\x7F", Kind::Character, 0x7F, 1},
        {"\xC2\x80", Kind::Character, 0x80, 2},
        {"\xC3\xA9x", Kind::Character, U'\u00E9', 2},
        {"\xDF\xBF", Kind::Character, 0x7FF, 2},
        {"\xE0\xA0\x80", Kind::Character, 0x800, 3},
        {"\xE2\x82\xAC", Kind::Character, U'\u20AC', 3},
        {"\xED\x9F\xBF", Kind::Character, 0xD7FF, 3},
        {"\xEE\x80\x80", Kind::Character, 0xE000, 3},
        {"\xEF\xBF\xBF", Kind::Character, 0xFFFF, 3},
        {"\xF0\x90\x80\x80", Kind::Character, 0x10000, 4},
        {"\xF0\x9F\x98\x80", Kind::Character, U'\U0001F600', 4},
        {"\xF4\x8F\xBF\xBF", Kind::Character, 0x10FFFF, 4},
        // Overlong forms: "." in two bytes, "/" in three and four.
        {"\xC0\xAE", Kind::Malformed, 0, 1},
        {"\xC1\xBF", Kind::Malformed, 0, 1},
        {"\xE0\x80\xAF", Kind::Malformed, 0, 1},
        {"\xE0\x9F\xBF", Kind::Malformed, 0, 1},
        {"\xF0\x80\x80\xAF", Kind::Malformed, 0, 1},
        {"\xF0\x8F\xBF\xBF", Kind::Malformed, 0, 1},
        // Surrogates, and beyond U+10FFFF.
        {"\xED\xA0\x80", Kind::Malformed, 0, 1},
        {"\xED\xBF\xBF", Kind::Malformed, 0, 1},
        {"\xF4\x90\x80\x80", Kind::Malformed, 0, 1},
        {"\xF5\x80\x80\x80", Kind::Malformed, 0, 1},
        {"\xFF", Kind::Malformed, 0, 1},
        // Stray continuation bytes.
        {"\x80", Kind::Malformed, 0, 1},
        {"\xBFx", Kind::Malformed, 0, 1},
        // A character cut short by a byte that cannot continue it: the valid
        // start is skipped and the next byte read anew.
        {"\xC3(", Kind::Malformed, 0, 1},
        {"\xE2\x82(", Kind::Malformed, 0, 2},
        {"\xF0\x9F\x98(", Kind::Malformed, 0, 3},
        {"\xE2\xC3\xA9", Kind::Malformed, 0, 1},
        // The text ends inside a character.
        {"\xC3", Kind::Incomplete, 0, 1},
        {"\xE2\x82", Kind::Incomplete, 0, 2},
        {"\xF0\x9F\x98", Kind::Incomplete, 0, 3},
        {"\xF4\x8F", Kind::Incomplete, 0, 2},
    };
    for (const Case& c : cases) {
        const Utf8Step step = decodeUtf8(c.bytes);
        EXPECT_EQ(step.kind, c.kind) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.length, c.length) << testing::PrintToString(c.bytes);
        if (c.kind == Kind::Character) {
            EXPECT_EQ(step.character, c.character) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(Cp437Test, NearestAsciiOfEveryKindOfCharacter)
{
    // One character stays one character: a nearest form of several
    // characters ("EUR", "OE") is no nearest character.
    const std::pair<char32_t, char> cases[] = {
        {U'a', 'a'},        {U'\u0000', '?'},     {U'\u001B', '?'},      {U'\u007F', '?'},
        {U'\u0141', 'L'},   {U'\u0142', 'l'},     {U'\u015B', 's'},      {U'\u0151', 'o'},
        {U'\u0219', 's'},   {U'\u201C', '"'},     {U'\u20AC', '?'},      {U'\u0152', '?'},
        {U'\u4E2D', '?'},   {U'\u2603', '?'},     {U'\U0001F600', '?'},  {U'\u263A', '?'},
        {U'\u2190', '<'},   {U'\u25B2', '^'},     {U'\u00E9', 'e'},      {U'\u00D1', 'N'},
        {U'\u2502', '|'},   {U'\u2550', '-'},     {U'\u253C', '+'},      {U'\u2593', '#'},
    };
    for (const auto& [character, nearest] : cases) {
        EXPECT_EQ(nearestAscii(character), nearest) << static_cast<int>(character);
    }
}

} // namespace
} // namespace rqpa
