#pragma once
// The window's SDL session: the video driver chosen so that the game never
// runs where nobody sees it, and the quitting signals turned into SDL's
// quit event.

#include <signal.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace rqpa {

// No window could be opened (no desktop, no video driver, no renderer).
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns the quitting signals into SDL's quit event, which wakes the game
// even while it sleeps in SDL waiting for a key: a thread of its own takes
// them with sigwait, and every other thread has them blocked. Made before
// SDL starts, so that every thread of SDL's has them blocked too.
class SignalWatch {
public:
    // Throws WindowUnavailable where no thread can be started.
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    // The watch ends, and the signals have their own way again: one that
    // comes now ends the process.
    void stop();
    // The first quitting signal that has come (perhaps before SDL could
    // take events), or 0.
    int caught() const { return caught_; }

private:
    sigset_t signals_{};
    sigset_t previousMask_{};
    std::atomic<bool> stopping_{false};
    std::atomic<int> caught_{0};
    std::thread watcher_;
};

// SDL's video, on a display that a person can see: SDL's drivers without a
// screen (offscreen, dummy) only where SDL_VIDEODRIVER names them, and a
// Wayland that cannot be reached left out before SDL tries it. Throws
// WindowUnavailable.
class SdlSession {
public:
    SdlSession();
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

} // namespace rqpa
