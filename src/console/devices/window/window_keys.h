#pragma once
// SDL's keyboard events in the game's key codes. Keys that type a character
// come from text input, every other key from its key-down event; no press is
// taken from both.

#include "console/key.h"

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

namespace rqpa {

// The key for a key-down event of a key that types no text: Enter,
// Backspace, Tab, Escape, the arrows, the editing and the function keys.
// None for keys that type text (their text input carries them) and for keys
// the game has no code for (Shift alone, Caps Lock...).
std::optional<Key> keyForKeycode(SDL_Keycode keycode);

// The keys of the characters of a text input event, UTF-8 as SDL gives it,
// by the rule of console/typed_keys.h; control characters are dropped, since
// only key-down events bring those.
std::vector<Key> keysForText(std::string_view utf8);

} // namespace rqpa
