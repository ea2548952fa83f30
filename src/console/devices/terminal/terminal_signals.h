#pragma once
// Giving the terminal back when a signal ends or stops the game. A signal
// handler can do very little safely, so everything it needs is prepared
// here in advance: the terminal settings to restore and the bytes that undo
// the game's screen. A handler writes those bytes, restores the settings
// and re-raises the signal with its default action. Every signal whose
// default ends the process is handled so (console/ending_signals.h), but
// SIGXFSZ, which the program ignores. Resizes and the return
// from a stop only raise a flag and wake the device through a pipe.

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

    // Gives the terminal back now, as a handler would: undoes the screen,
    // restores the settings. Afterwards there is nothing left to undo.
    void restoreNow();

    // The bytes that undo a screen, for the game's own end as for a signal's.
    static std::string_view undo(Screen screen);

    // True once after each resize and each return from a stop.
    bool takeResized();
    bool takeContinued();

    // How long the game has been stopped (Ctrl-Z to fg) since the handlers
    // went in: time that the game's clock leaves out.
    std::chrono::nanoseconds stoppedTime() const;
};

} // namespace rqpa
