// SDL's key and text events in the game's key codes.

#include "console/devices/window/window_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rqpa {
namespace {

TEST(WindowKeysTest, KeysWithoutTextComeFromTheirKeyDownEvent)
{
    struct Case {
        SDL_Keycode keycode;
        Key key;
    };
    const Case cases[] = {
        {SDLK_RETURN, Key::Enter},      {SDLK_KP_ENTER, Key::Enter},      {SDLK_BACKSPACE, Key::Backspace},
        {SDLK_TAB, Key::Tab},           {SDLK_ESCAPE, Key::Escape},       {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},         {SDLK_LEFT, Key::Left},           {SDLK_RIGHT, Key::Right},
        {SDLK_HOME, Key::Home},         {SDLK_END, Key::End},             {SDLK_PAGEUP, Key::PageUp},
        {SDLK_PAGEDOWN, Key::PageDown}, {SDLK_INSERT, Key::Insert},       {SDLK_DELETE, Key::Delete},
        {SDLK_F1, Key::F1},             {SDLK_F10, Key::F10},             {SDLK_F12, Key::F12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyForKeycode(c.keycode), c.key) << SDL_GetKeyName(c.keycode);
    }
}

// Their text input brings the keys that type; modifiers alone are no keys.
TEST(WindowKeysTest, KeysThatTypeOrModifyGiveNothingOnKeyDown)
{
    for (const SDL_Keycode keycode : {SDLK_a, SDLK_z, SDLK_0, SDLK_SPACE, SDLK_KP_5, SDLK_MINUS, SDLK_LSHIFT,
                                      SDLK_RCTRL, SDLK_LALT, SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR}) {
        EXPECT_EQ(keyForKeycode(keycode), std::nullopt) << SDL_GetKeyName(keycode);
    }
}

std::vector<int> codes(std::string_view utf8)
{
    std::vector<int> result;
    for (const Key key : keysForText(utf8)) {
        result.push_back(static_cast<int>(key));
    }
    return result;
}

TEST(WindowKeysTest, TypedTextInTheCharacterSet)
{
    struct Case {
        std::string utf8;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"y", {'y'}},
        {"Abc 1,\"", {'A', 'b', 'c', ' ', '1', ',', '"'}},
        {"\xC3\xA9", {0x82}},                     // é
        {"\xC3\x84\xC3\xB1", {0x8E, 0xA4}},       // Ä ñ
        {"\xC2\xBD\xCE\xB1", {0xAB, 0xE0}},       // ½ α
        {"\xE2\x96\x91\xE2\x95\x94", {0xB0, 0xC9}}, // ░ ╔
        {"\xE2\x8C\x82", {0x7F}},                 // ⌂
        // Not in the set: dropped.
        {"\xE2\x82\xAC", {}},                     // €
        {"\xE6\x97\xA5x", {'x'}},                 // a CJK character, then x
        {"\xF0\x9F\x98\x80!", {'!'}},             // an emoji, then !
        // The glyphs of the control bytes must not act as control keys.
        {"\xE2\x97\x98\xE2\x99\xAA\xE2\x98\xBA", {}}, // ◘ (8) ♪ (13) ☺ (1)
        // Malformed UTF-8 is skipped, and what follows it still counts.
        {"a\xFF" "b", {'a', 'b'}},
        {"\xC3" "c", {'c'}},
        {"\x80\xBFz", {'z'}},
        {"\xE2\x96", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codes(c.utf8), c.bytes) << c.utf8;
    }
}

} // namespace
} // namespace rqpa
