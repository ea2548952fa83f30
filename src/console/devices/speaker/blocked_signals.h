#pragma once
// While a BlockedSignals lives, the calling thread blocks every signal, and
// so does every thread started meanwhile, which inherits the mask: the
// speaker's threads and SDL's then leave every signal to the game's own
// thread, whose handlers look after the terminal.

#include <csignal>
#include <pthread.h>

namespace rqpa {

class BlockedSignals {
public:
    BlockedSignals()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t saved_{};
};

} // namespace rqpa
