/*
 * Lists the signals that end a process, those sent to it apart from those its own faults raise,
 * and lets a scope hold back the sent ones. The fault list stays out of the blocked set, since a
 * fault such as SIGSEGV raised while blocked has undefined results.
 */
#include "console/ending_signals.h"

#include <array>
#include <pthread.h>
#include <vector>

namespace rqpa {
namespace {

constexpr std::array kSent = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2, SIGPIPE,
    SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr std::array kFaults = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

} // namespace

std::span<const int> sentEndingSignals()
{
    // The real-time signals end the process too; their range is known only
    // when the program runs.
    static const std::vector<int> all = [] {
        std::vector<int> signals(kSent.begin(), kSent.end());
#ifdef SIGRTMIN
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            signals.push_back(signal);
        }
#endif
        return signals;
    }();
    return all;
}

std::span<const int> faultSignals() { return kFaults; }

sigset_t sentEndingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : sentEndingSignals()) {
        sigaddset(&set, signal);
    }
    return set;
}

HeldSignals::HeldSignals()
{
    const sigset_t held = sentEndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

// Restores the saved mask instead of unblocking the set, so signals blocked before the hold stay
// blocked. The mask is per thread, so the same thread must destroy the object.
HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

} // namespace rqpa
