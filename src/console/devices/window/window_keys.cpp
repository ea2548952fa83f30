#include "console/devices/window/window_keys.h"

#include "console/cp437.h"

namespace rqpa {
namespace {

// One character of UTF-8 from the front of `text`, which it leaves behind;
// none for a malformed sequence, which is skipped.
std::optional<char32_t> takeUtf8(std::string_view& text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    }
    std::size_t length = 0;
    char32_t character = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        character = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        character = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        character = lead & 0x07;
    } else {
        text.remove_prefix(1); // a continuation byte out of place, or no UTF-8 at all
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            text.remove_prefix(i);
            return std::nullopt;
        }
        character = (character << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    text.remove_prefix(length);
    return character;
}

} // namespace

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
    default:
        return std::nullopt;
    }
}

std::vector<Key> keysForText(std::string_view utf8)
{
    std::vector<Key> keys;
    while (!utf8.empty()) {
        const auto character = takeUtf8(utf8);
        if (!character) {
            continue;
        }
        const auto byte = cp437FromUnicode(*character);
        // Bytes below 32 are the control keys' codes (8 Backspace, 13 Enter):
        // a typed glyph of those bytes must not act as one of them.
        if (byte && *byte >= 32) {
            keys.push_back(charKey(*byte));
        }
    }
    return keys;
}

} // namespace rqpa
