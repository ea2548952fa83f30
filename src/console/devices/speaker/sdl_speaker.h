#pragma once
// The PC speaker over SDL2's audio subsystem: square waves at the notes'
// pitches, one after another, in an audio callback fed from a queue. Used by
// the terminal and the window device. Without an audio device it stays
// silent; the console keeps the timing either way.

#include "console/speaker.h"

#include <memory>

namespace rqpa {

class SdlSpeaker final : public Speaker {
public:
    // Opens the audio device; silent when there is none.
    SdlSpeaker();
    ~SdlSpeaker() override;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void play(std::span<const Note> notes) override;
    void stop() override;
    // True when an audio device is open.
    bool hasAudio() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rqpa
