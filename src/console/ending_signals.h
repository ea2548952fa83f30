#pragma once
// The signals that end the process unless they are caught. Whatever must be
// given back before such an end (the terminal's settings and screen, a file
// half replaced) uses these lists, so that no signal is forgotten in one
// place and handled in another. SIGKILL and SIGSTOP cannot be caught, and
// SIGXFSZ is not here: the program ignores it, so that a write past the
// file size limit fails with "Disk full" instead of ending the game.

#include <csignal>
#include <span>

namespace rqpa {

// Signals sent from outside (Ctrl-C, a hang-up, a kill, a timer, the
// real-time signals...): the process may finish what it is doing first, so
// they can be held for a moment.
std::span<const int> sentEndingSignals();

// Signals of a fault of the process itself: handled at once or never.
std::span<const int> faultSignals();

// The sent signals, as a set to block while a file is being replaced.
sigset_t sentEndingSignalSet();

// Holds the sent ending signals back for its lifetime; one that comes
// meanwhile takes effect when it ends.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_{};
};

} // namespace rqpa
