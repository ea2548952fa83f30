#include "console/devices/speaker/background_speaker.h"

#include "console/devices/speaker/blocked_signals.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <utility>

namespace rqpa {

std::vector<Note> notesAfter(std::span<const Note> notes, Duration elapsed)
{
    std::vector<Note> left;
    Duration start{};
    for (const Note& note : notes) {
        const Duration end = start + note.length;
        if (end > elapsed) {
            const Duration gone = std::max(elapsed - start, Duration{});
            left.push_back({note.frequency, note.length - gone, std::max(note.sounding - gone, Duration{})});
        }
        start = end;
    }
    return left;
}

// Shared by the speaker and its thread, which may outlive it.
struct BackgroundSpeaker::State {
    using Clock = std::chrono::steady_clock;

    std::mutex mutex; // guards everything below
    std::unique_ptr<Speaker> speaker; // once open
    bool done = false;                // the opening has returned
    bool abandoned = false;           // the BackgroundSpeaker is gone
    // The notes played while the speaker was opening, as one timeline from
    // `pendingStart`.
    std::vector<Note> pending;
    Clock::time_point pendingStart{};
    Duration pendingLength{};

    void keep(std::span<const Note> notes)
    {
        const auto now = Clock::now();
        if (now >= pendingStart + pendingLength) {
            pending.clear(); // the timeline is over: a new one starts now
            pendingStart = now;
            pendingLength = {};
        }
        for (const Note& note : notes) {
            pending.push_back(note);
            pendingLength += note.length;
        }
    }

    // On the speaker's thread: opens, then hands over what was played meanwhile.
    void run(const SpeakerOpener& open)
    {
        std::unique_ptr<Speaker> opened = open();
        const std::lock_guard lock(mutex);
        done = true;
        if (abandoned || !opened) {
            return; // closed here, off the game's way
        }
        const auto left = notesAfter(pending, Clock::now() - pendingStart);
        pending.clear();
        if (!left.empty()) {
            opened->play(left);
        }
        speaker = std::move(opened);
    }
};

BackgroundSpeaker::BackgroundSpeaker(SpeakerOpener open)
    : opener_(std::move(open)), state_(std::make_shared<State>())
{
    state_->done = !opener_; // silent from the start
}

BackgroundSpeaker::~BackgroundSpeaker()
{
    std::unique_ptr<Speaker> speaker;
    bool done = true;
    {
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
        speaker = std::move(state_->speaker);
        done = state_->done;
    }
    if (thread_.joinable()) {
        if (done) {
            thread_.join(); // it has nothing left to do but return
        } else {
            thread_.detach();
        }
    }
}

void BackgroundSpeaker::open()
{
    if (!opener_ || thread_.joinable()) {
        return;
    }
    const BlockedSignals blocked; // for this thread and every one it starts
    try {
        thread_ = std::thread([state = state_, open = std::move(opener_)] { state->run(open); });
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit on them is reached): the
        // game plays on in silence, as with no sound card.
        opener_ = nullptr;
        const std::lock_guard lock(state_->mutex);
        state_->done = true;
        state_->pending.clear();
        state_->pendingLength = {};
    }
}

void BackgroundSpeaker::play(std::span<const Note> notes)
{
    open();
    const std::lock_guard lock(state_->mutex);
    if (state_->speaker) {
        state_->speaker->play(notes);
    } else if (!state_->done) {
        state_->keep(notes);
    }
}

void BackgroundSpeaker::stop()
{
    const std::lock_guard lock(state_->mutex);
    state_->pending.clear();
    state_->pendingLength = {};
    if (state_->speaker) {
        state_->speaker->stop();
    }
}

} // namespace rqpa
