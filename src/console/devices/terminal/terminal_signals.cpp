#include "console/devices/terminal/terminal_signals.h"

#include "console/devices/terminal/terminal_codes.h"
#include "console/ending_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace rqpa {
namespace {

// The bytes that undo each kind of screen.
constexpr std::array<std::string_view, 3> kUndo = {
    "",
    "\r\n",
    escape::kLeaveFullScreen,
};

// Every signal after which the game cannot go on.
template <typename Each>
void forEachEnding(Each each)
{
    for (const int signal : sentEndingSignals()) {
        each(signal, true);
    }
    for (const int signal : faultSignals()) {
        each(signal, false);
    }
}

// Everything a handler reads. Signal handlers can reach nothing but static
// storage, so this one object is what TerminalSignals manages.
struct HandlerState {
    std::atomic<bool> installed{false};
    int terminal = -1;
    int output = -1;
    int wake = -1;
    termios saved{};
    std::atomic<bool> raw{false};
    std::atomic<int> screen{0};
    std::atomic<bool> resized{false};
    std::atomic<bool> continued{false};
    std::atomic<int> caught{0}; // the first sent ending signal, until the game ends
    std::atomic<std::int64_t> stoppedNanoseconds{0}; // in all, between a stop and its continue
    std::array<struct sigaction, 3> previousControl{}; // SIGTSTP, SIGCONT, SIGWINCH
    std::array<struct sigaction, NSIG> previousEnding{}; // by signal number
    bool atExitRegistered = false;
};

HandlerState state;

void restoreTerminal()
{
    const int screen = state.screen.exchange(0);
    const std::string_view undo = kUndo[static_cast<std::size_t>(screen)];
    if (!undo.empty()) {
        // Nothing can be done about a failed write here; the settings matter more.
        [[maybe_unused]] const auto written = ::write(state.output, undo.data(), undo.size());
    }
    if (state.raw.exchange(false)) {
        ::tcsetattr(state.terminal, TCSAFLUSH, &state.saved);
    }
}

void wakeDevice()
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(state.wake, &byte, 1);
}

void setAction(int signal, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, previous);
}

// A fault of the process: it cannot go on, so the terminal is given back
// here, with what was prepared for it, and the signal ends the process.
void onFault(int signal)
{
    const int savedErrno = errno;
    restoreTerminal();
    setAction(signal, SIG_DFL, nullptr);
    // Blocked until this handler returns; then the default action ends the
    // process (a fault repeats and ends it the same way).
    ::raise(signal);
    errno = savedErrno;
}

// A signal sent to end the game: noted, and the device woken, so that the
// console ends the run and gives everything back. A second one while the
// first waits to be taken (a game stuck where it cannot see it) ends the
// process as a fault does.
void onSent(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (!state.caught.compare_exchange_strong(none, signal)) {
        onFault(signal);
    }
    wakeDevice();
    errno = savedErrno;
}

std::int64_t monotonicNanoseconds()
{
    timespec clock{};
    ::clock_gettime(CLOCK_MONOTONIC, &clock);
    return static_cast<std::int64_t>(clock.tv_sec) * 1'000'000'000 + clock.tv_nsec;
}

void onStop(int)
{
    const int savedErrno = errno;
    restoreTerminal();
    setAction(SIGTSTP, SIG_DFL, nullptr);
    const std::int64_t stoppedAt = monotonicNanoseconds();
    ::raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    // The process stops right here, and carries on here when continued.
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    state.stoppedNanoseconds += monotonicNanoseconds() - stoppedAt;
    setAction(SIGTSTP, onStop, nullptr);
    state.continued = true;
    wakeDevice();
    errno = savedErrno;
}

void onContinue(int)
{
    const int savedErrno = errno;
    state.continued = true;
    wakeDevice();
    errno = savedErrno;
}

void onResize(int)
{
    const int savedErrno = errno;
    state.resized = true;
    wakeDevice();
    errno = savedErrno;
}

// For a program that leaves through exit() with the device still alive.
void restoreAtExit()
{
    if (state.installed) {
        restoreTerminal();
    }
}

} // namespace

TerminalSignals::TerminalSignals(int terminal, int output, const termios& saved, int wake)
{
    if (state.installed) {
        throw std::logic_error("the terminal's signal handlers are installed already");
    }
    state.terminal = terminal;
    state.output = output;
    state.wake = wake;
    state.saved = saved;
    state.raw = false;
    state.screen = 0;
    state.resized = false;
    state.continued = false;
    state.caught = 0;
    state.stoppedNanoseconds = 0;
    state.installed = true;
    if (!state.atExitRegistered) {
        state.atExitRegistered = std::atexit(restoreAtExit) == 0;
    }
    forEachEnding([](int signal, bool sent) {
        setAction(signal, sent ? onSent : onFault, &state.previousEnding[signal]);
    });
    setAction(SIGTSTP, onStop, &state.previousControl[0]);
    setAction(SIGCONT, onContinue, &state.previousControl[1]);
    setAction(SIGWINCH, onResize, &state.previousControl[2]);
}

TerminalSignals::~TerminalSignals()
{
    forEachEnding([](int signal, bool) { ::sigaction(signal, &state.previousEnding[signal], nullptr); });
    ::sigaction(SIGTSTP, &state.previousControl[0], nullptr);
    ::sigaction(SIGCONT, &state.previousControl[1], nullptr);
    ::sigaction(SIGWINCH, &state.previousControl[2], nullptr);
    state.installed = false;
}

void TerminalSignals::setRaw(bool raw) { state.raw = raw; }

void TerminalSignals::setScreen(Screen screen) { state.screen = static_cast<int>(screen); }

std::string_view TerminalSignals::undo(Screen screen) { return kUndo[static_cast<std::size_t>(screen)]; }

bool TerminalSignals::takeResized() { return state.resized.exchange(false); }

bool TerminalSignals::takeContinued() { return state.continued.exchange(false); }

int TerminalSignals::caught() const { return state.caught; }

std::chrono::nanoseconds TerminalSignals::stoppedTime() const
{
    return std::chrono::nanoseconds(state.stoppedNanoseconds.load());
}

} // namespace rqpa
