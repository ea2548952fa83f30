#pragma once
// The game's own key codes. A key is one press: a character of the console's
// character set (code page 437, values 32..255), one of the control keys that
// keep their byte value, or a made-up code above 255 for the keys that have
// no character. Devices translate native keys into these and nothing else.

#include <cstdint>
#include <optional>

namespace rqpa {

enum class Key : int {
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Escape = 27,
    Space = 32,
    // Keys without a character start above the byte range.
    Up = 0x100,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// The key for a character byte of the console's character set.
constexpr Key charKey(std::uint8_t byte) { return static_cast<Key>(byte); }

// The character a key types into line input, if it types one: printable
// bytes 32..255. Control keys and made-up keys type nothing.
constexpr std::optional<std::uint8_t> typedChar(Key key)
{
    const int code = static_cast<int>(key);
    if (code >= 32 && code <= 255) {
        return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

} // namespace rqpa
