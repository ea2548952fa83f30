#pragma once
// The window's events: SDL's keyboard events in the game's key codes, the
// player's ways out, and what the window itself asks. Keys that type a
// character come from text input, every other key from its key-down event;
// no press is taken from both.

#include "console/key.h"

#include <SDL.h>

#include <deque>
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

// What an event asks of the window beyond keys.
enum class WindowChange {
    None,
    Redraw,       // shown, exposed or resized: drawn again for its size
    TargetsLost,  // the render targets lost what they held
    TexturesLost, // every texture is gone
    FullScreen,   // Alt+Enter: to the full screen, or back
};

// The keys of the window's events until the console takes them, and the
// player's leaving: the close button (status 0), Ctrl-C or Ctrl-Q in the
// window (130, as Ctrl-C in a terminal), a quitting signal (128 + its
// number, which `signalCaught` gives once it has come, else 0).
class WindowEvents {
public:
    WindowChange take(const SDL_Event& event, int signalCaught);
    bool hasKey() const { return !keys_.empty(); }
    // The oldest key not yet taken; none once the player is leaving.
    std::optional<Key> nextKey();
    std::optional<int> leaving() const { return leaving_; }
    // The player has left: no more keys, and the console is told.
    void leave(int status);

private:
    std::deque<Key> keys_;
    std::optional<int> leaving_;
};

} // namespace rqpa
