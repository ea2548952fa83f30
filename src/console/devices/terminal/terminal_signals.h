#pragma once
// The signals that end, stop or resize the game in a terminal. A signal sent
// to end it (console/ending_signals.h: Ctrl-C in another terminal, a
// hang-up, a kill) is only noted, and the device woken through a pipe: the
// device reports it, the console ends the run, and the device gives the
// terminal back in its end. Resizes and the return from a stop are flags
// in the same way. A handler can do very little safely, so what a fault
// (SIGSEGV and its kind) and a stop need is prepared here in advance: the
// terminal settings to restore and the bytes that undo the game's screen.
// Their handlers write those bytes, restore the settings and re-raise the
// signal with its default action. SIGXFSZ, which the program ignores, is
// not handled.

#include <chrono>
#include <string_view>
#include <termios.h>

namespace rqpa {

class TerminalSignals {
public:
    // What the game's screen needs undone.
    enum class Screen {
        Untouched, // nothing to undo
        Inline,    // the start-up screen: end the line the game left open
        Full,      // the full screen: leave it, reset colours, show the cursor
    };

    // Installs the handlers. `terminal` is where `saved` is restored,
    // `output` where the screen is undone, `wake` the pipe a flag writes to.
    // One at a time: signal handlers reach nothing but this.
    TerminalSignals(int terminal, int output, const termios& saved, int wake);
    // Puts back the handlers that were there before.
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Whether the terminal is in raw mode, so that the settings need restoring.
    void setRaw(bool raw);
    void setScreen(Screen screen);

    // The bytes that undo a screen, for the game's own end as for a signal's.
    static std::string_view undo(Screen screen);

    // True once after each resize and each return from a stop.
    bool takeResized();
    bool takeContinued();

    // The first signal sent to end the game since the handlers went in, or
    // 0. A second one that comes while it stands ends the process at once,
    // as a fault does, in case the game cannot get to its end.
    int caught() const;

    // How long the game has been stopped (Ctrl-Z to fg) since the handlers
    // went in: time that the game's clock leaves out.
    std::chrono::nanoseconds stoppedTime() const;
};

} // namespace rqpa
