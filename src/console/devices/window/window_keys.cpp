/*
 * Turns SDL events into a queue of game keys, a status for leaving, and a word to the caller on
 * what the window must do. Each event goes through take, which queues keys or records the leaving
 * itself and returns redraws, lost textures and the full-screen switch for the caller to carry
 * out. Once a leaving status is set, the queue is emptied and stays empty.
 */
#include "console/devices/window/window_keys.h"

#include "console/typed_keys.h"

#include <csignal>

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
    // Letters, digits and the space bar end here too: a key returned for them would be queued a
    // second time by their text input.
    default:
        return std::nullopt;
    }
}

std::vector<Key> keysForText(std::string_view utf8) { return typedKeys(utf8, Controls::Dropped); }

namespace {

// The status of a run the player interrupts, as a shell reports SIGINT.
constexpr int kInterrupted = 128 + SIGINT;

} // namespace

std::optional<Key> WindowEvents::nextKey()
{
    if (keys_.empty() || leaving_) {
        return std::nullopt;
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void WindowEvents::leave(int status)
{
    // The first status stands: after the close button's 0, a later Ctrl-C does not turn it into
    // 130. The test is for a value being present, so 0 counts as leaving.
    if (!leaving_) {
        leaving_ = status;
    }
    // Keys typed ahead are dropped, so hasKey is false from here on and nothing more reaches the
    // game.
    keys_.clear();
}

WindowChange WindowEvents::take(const SDL_Event& event, int signalCaught)
{
    switch (event.type) {
    // A caught signal is told as a shell would tell it: SIGTERM, 15, gives 143.
    case SDL_QUIT:
        // The signal watch's, or the last window gone: the signal, if any,
        // gives the status when the console asks.
        leave(signalCaught != 0 ? 128 + signalCaught : 0);
        return WindowChange::None;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            leave(0);
            return WindowChange::None;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return WindowChange::Redraw;
        default:
            return WindowChange::None;
        }
    case SDL_RENDER_TARGETS_RESET:
        return WindowChange::TargetsLost;
    case SDL_RENDER_DEVICE_RESET:
        return WindowChange::TexturesLost;
    case SDL_KEYDOWN: {
        const SDL_Keycode keycode = event.key.keysym.sym;
        const bool enter = keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER;
        // Tested before the key table, which would queue an Enter. Repeats are swallowed as well,
        // or holding the keys down would flip the window back and forth.
        if (enter && (event.key.keysym.mod & KMOD_ALT) != 0) {
            // Alt+Enter switches between the window and the full screen; it
            // is no Enter for the game.
            return event.key.repeat == 0 ? WindowChange::FullScreen : WindowChange::None;
        }
        // Both letters have no entry in the key table, so the modifier is looked at here.
        // KMOD_CTRL covers the left and the right key.
        if ((keycode == SDLK_c || keycode == SDLK_q) && (event.key.keysym.mod & KMOD_CTRL) != 0) {
            // Ctrl-C and Ctrl-Q end the game as Ctrl-C ends it in a terminal.
            leave(kInterrupted);
            return WindowChange::None;
        }
        // Events may still arrive after the player has left; the test of leaving_ keeps them from
        // refilling the queue.
        if (const auto key = keyForKeycode(keycode); key && !leaving_) {
            keys_.push_back(*key);
        }
        return WindowChange::None;
    }
    case SDL_TEXTINPUT:
        if (!leaving_) {
            // One event can carry several characters, as from an input method; their keys are
            // queued in the order of the text.
            for (const Key key : keysForText(event.text.text)) {
                keys_.push_back(key);
            }
        }
        return WindowChange::None;
    default:
        return WindowChange::None;
    }
}

} // namespace rqpa
