#pragma once
// The speaker: the one sound capability every device holds, in place of
// build switches. A device hands the console's notes to its speaker and
// nothing else touches it. Sound is optional; time is not: the console
// counts every tune's length itself, so the game's pauses and the title's
// 7.5 seconds come out the same whether anything is heard or not.
//
// A speaker is chosen by the device's owner (the program's main, or a
// test), which hands the device a SpeakerOpener; the device opens it.
// Implementations: SilentSpeaker below; SdlSpeaker over SDL's audio for the
// terminal and the window; the web device's over WebAudio.

#include "console/note_and_time.h"

#include <functional>
#include <memory>
#include <span>

namespace rqpa {

class Speaker {
public:
    virtual ~Speaker() = default;

    // Called by the device's `play`, which the console calls once for each
    // tune it starts, in the foreground or the background, from the game's
    // thread. Queues `notes` to sound right after the notes still queued, or
    // at once when none are, and returns at once: it never blocks and never
    // waits for an audio device. Each note sounds at its `frequency` for its
    // `sounding` time and is silent for the rest of its `length`; the notes
    // follow each other with no gap, so a tune lasts exactly the sum of its
    // lengths, which is how long the console lets it take. A speaker that
    // cannot sound drops the notes; it never stretches or shortens the time.
    virtual void play(std::span<const Note> notes) = 0;

    // Called by the device when the sound must end (the program's end, a
    // window closing): silences at once and drops whatever is queued.
    virtual void stop() = 0;
};

// No sound: for a machine without an audio device, a muted game, the
// stream device and the tests. The console still keeps every tune's time.
class SilentSpeaker final : public Speaker {
public:
    void play(std::span<const Note>) override {}
    void stop() override {}
};

// Makes a device's speaker. The device calls it at most once, when and on
// which thread it chooses (the terminal: on a thread of its own, so that the
// first prompt never waits for an audio device). None: the silent speaker.
using SpeakerOpener = std::function<std::unique_ptr<Speaker>()>;

} // namespace rqpa
