#pragma once
// The PC speaker over SDL2's audio subsystem: square waves at the notes'
// pitches, one after another, in an audio callback fed from a queue. Used by
// the terminal and the window device. Without an audio device it stays
// silent; the console keeps the timing either way.

#include "console/device.h"

#include <memory>
#include <span>

namespace rqpa {

class Speaker {
public:
    // Opens the audio device; silent when there is none.
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Queues the notes after those still playing; returns at once.
    void play(std::span<const Note> notes);
    // Stops the sound and drops the queue.
    void stop();
    bool hasAudio() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rqpa
