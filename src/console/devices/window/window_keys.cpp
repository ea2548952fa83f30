/*
 * Turns SDL's keyboard input into the game's keys along two separate paths. A key-down event's
 * keycode goes through a fixed table, while the UTF-8 of a text event is handed to the shared
 * typed-key rule. Neither function keeps state between events.
 */
#include "console/devices/window/window_keys.h"

#include "console/typed_keys.h"

namespace rqpa {

std::optional<Key> keyForKeycode(SDL_Keycode keycode)
{
    switch (keycode) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_F1:
        return Key::F1;
    case SDLK_F2:
        return Key::F2;
    case SDLK_F3:
        return Key::F3;
    case SDLK_F4:
        return Key::F4;
    case SDLK_F5:
        return Key::F5;
    case SDLK_F6:
        return Key::F6;
    case SDLK_F7:
        return Key::F7;
    case SDLK_F8:
        return Key::F8;
    case SDLK_F9:
        return Key::F9;
    case SDLK_F10:
        return Key::F10;
    case SDLK_F11:
        return Key::F11;
    case SDLK_F12:
        return Key::F12;
    // Letters, digits and the space bar end here: adding one of them to the table would make a
    // single press arrive twice, once as a keycode and once as text.
    default:
        return std::nullopt;
    }
}

std::vector<Key> keysForText(std::string_view utf8) { return typedKeys(utf8, Controls::Dropped); }

} // namespace rqpa
