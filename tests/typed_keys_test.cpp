// What a typed character is to the game: the one rule of every device.

#include "console/typed_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rqpa {
namespace {

Key ch(int byte) { return charKey(static_cast<std::uint8_t>(byte)); }

std::vector<Key> text(std::string_view ascii)
{
    std::vector<Key> keys;
    for (const char c : ascii) {
        keys.push_back(ch(static_cast<unsigned char>(c)));
    }
    return keys;
}

TEST(TypedKeysTest, EachCharacterTypesItsKeys)
{
    struct Case {
        std::string utf8;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"Ann 1,\"", text("Ann 1,\"")},
        {"Jos\xC3\xA9", {ch('J'), ch('o'), ch('s'), ch(0x82)}}, // é
        {"\xC2\xBD\xCE\xB1\xE2\x96\x91", {ch(0xAB), ch(0xE0), ch(0xB0)}}, // ½ α ░
        {"\xE2\x8C\x82", {ch(0x7F)}}, // ⌂ is the byte 127, a character, not Delete
        // Outside the set: the nearest characters, or "?".
        {"\xC5\x81ukasz", text("Lukasz")},
        {"\xE2\x82\xAC", text("?")},
        {"\xE6\x97\xA5x", text("?x")},
        {"\xF0\x9F\x98\x80!", text("?!")},
        // The glyphs of the control bytes must not act as control keys.
        {"\xE2\x86\x90", text("<")},   // ← is byte 27, Escape
        {"\xE2\x97\x98", text("?")},   // ◘ is byte 8, Backspace
        {"\xE2\x99\xAA", text("?")},   // ♪ is byte 13, Enter
        // Control characters are control keys.
        {"\r\n", {Key::Enter, Key::Enter}},
        {"\b\x7F", {Key::Backspace, Key::Backspace}},
        {"\t\x1B\x01", {Key::Tab, Key::Escape, ch(1)}},
        {"\xC2\x85", {}}, // a C1 control types nothing
        // Malformed UTF-8 types nothing, and what follows it still counts.
        {"\xC0\xAE" "Ann", text("Ann")},
        {"a\xFF" "b", text("ab")},
        {"\xED\xA0\x80z", text("z")},
        {"\xC3" "c", text("c")},
        {"\xE2\x96", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typedKeys(c.utf8, Controls::Keys), c.keys) << testing::PrintToString(c.utf8);
    }
}

TEST(TypedKeysTest, ControlsCanBeLeftToTheirOwnEvents)
{
    EXPECT_EQ(typedKeys("\tA\r\b\x1B" "b", Controls::Dropped), text("Ab"));
}

} // namespace
} // namespace rqpa
