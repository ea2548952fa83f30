#pragma once
// The PC speaker on the page: square waves on WebAudio, each note scheduled
// on the audio clock right after the ones still queued, with short ramps at
// its edges. Browsers let a page sound only after a gesture, so it stays
// silent until the first key; the console keeps the timing either way.

#include "console/speaker.h"

namespace rqpa {

class WebSpeaker final : public Speaker {
public:
    void play(std::span<const Note> notes) override;
    void stop() override;
};

} // namespace rqpa
