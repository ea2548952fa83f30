#pragma once
// A speaker opened on a thread of its own. Opening an audio device means
// loading SDL and its sound libraries and asking the sound server, which
// takes milliseconds on a good day and much longer on a bad one; no prompt
// and no frame should wait for it. Notes played before the speaker is open
// are kept with the time they were played and handed over, less what has
// gone by meanwhile, once it is: the tune keeps step with the console's
// clock either way.

#include "console/speaker.h"

#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace rqpa {

class BackgroundSpeaker final : public Speaker {
public:
    // `open` is called once, on the speaker's own thread, at the first
    // `open()` or `play`. Without one the speaker stays silent.
    explicit BackgroundSpeaker(SpeakerOpener open);
    // Never waits: a speaker still opening is left to finish on its own
    // thread, which then closes it.
    ~BackgroundSpeaker() override;
    BackgroundSpeaker(const BackgroundSpeaker&) = delete;
    BackgroundSpeaker& operator=(const BackgroundSpeaker&) = delete;

    // Starts the opening, if it has not started; returns at once.
    void open();
    void play(std::span<const Note> notes) override;
    void stop() override;

private:
    struct State;
    SpeakerOpener opener_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// What is left of `notes`, played back to back from their start, once
// `elapsed` has gone by: the notes already over are dropped, and the one
// under way is cut to its remaining part.
std::vector<Note> notesAfter(std::span<const Note> notes, Duration elapsed);

} // namespace rqpa
