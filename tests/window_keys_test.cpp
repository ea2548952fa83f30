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

// Text input follows the rule of every device (its own table is in
// typed_keys_test.cpp), but brings no control keys: their key-down events do.
TEST(WindowKeysTest, TypedTextGivesItsCharactersAndNoControlKeys)
{
    struct Case {
        std::string utf8;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"y", {'y'}},
        {"\xC3\xA9\xE2\x82\xAC\xC5\x81", {0x82, '?', 'L'}}, // é € Ł
        {"\t\r\b\x1B", {}},
        {"\xC0\xAE", {}}, // an overlong ".": no character at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codes(c.utf8), c.bytes) << testing::PrintToString(c.utf8);
    }
}

} // namespace
} // namespace rqpa
