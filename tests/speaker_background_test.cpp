// The speaker opened in the background: what is played while it opens, and
// a speaker left behind while it opens.

#include "console/devices/speaker/background_speaker.h"

#include "support/gated_speaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

TEST(NotesAfterTest, DropsWhatIsOverAndCutsTheNoteUnderWay)
{
    const std::vector<Note> tune{{440, 100ms, 80ms}, {0, 50ms, 0ms}, {880, 200ms, 150ms}};
    struct Case {
        Duration elapsed;
        std::vector<Note> left;
    };
    const Case cases[] = {
        {0ms, tune},
        {30ms, {{440, 70ms, 50ms}, {0, 50ms, 0ms}, {880, 200ms, 150ms}}},
        {90ms, {{440, 10ms, 0ms}, {0, 50ms, 0ms}, {880, 200ms, 150ms}}},
        {100ms, {{0, 50ms, 0ms}, {880, 200ms, 150ms}}},
        {200ms, {{880, 150ms, 100ms}}},
        {350ms, {}},
        {10s, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notesAfter(tune, c.elapsed), c.left) << c.elapsed.count() << " ns";
    }
}

// A speaker that records what it is given and says when it is closed.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Note> notes;
    bool closed = false;

    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, done);
    }
};

class RecordingSpeaker final : public Speaker {
public:
    explicit RecordingSpeaker(Heard& heard) : heard_(heard) {}
    ~RecordingSpeaker() override
    {
        const std::lock_guard lock(heard_.mutex);
        heard_.closed = true;
        heard_.changed.notify_all();
    }
    void play(std::span<const Note> notes) override
    {
        const std::lock_guard lock(heard_.mutex);
        heard_.notes.insert(heard_.notes.end(), notes.begin(), notes.end());
        heard_.changed.notify_all();
    }
    void stop() override {}

private:
    Heard& heard_;
};

SpeakerOpener recorded(Heard& heard)
{
    return [&heard] { return std::make_unique<RecordingSpeaker>(heard); };
}

TEST(BackgroundSpeakerTest, NotesPlayedWhileItOpensArriveLessWhatHasGoneBy)
{
    Heard heard;
    test::SpeakerGate gate;
    BackgroundSpeaker speaker(gate.opener(recorded(heard)));
    const std::vector<Note> tune{{440, 60ms, 50ms}, {660, 10s, 9s}};
    speaker.play(tune); // returns at once, the opening still blocked
    ASSERT_TRUE(gate.waitUntilEntered());
    std::this_thread::sleep_for(100ms);
    gate.release();
    ASSERT_TRUE(heard.waitFor([&] { return !heard.notes.empty(); }));
    {
        const std::lock_guard lock(heard.mutex);
        // The first note is over; the second goes on from where the
        // console's clock has got to.
        ASSERT_EQ(heard.notes.size(), 1u);
        EXPECT_EQ(heard.notes[0].frequency, 660);
        EXPECT_LE(heard.notes[0].length, 10s - 40ms);
        EXPECT_EQ(heard.notes[0].length - heard.notes[0].sounding, 1s);
    }
    // Once open, notes go straight through.
    const Note next{880, 100ms, 80ms};
    speaker.play(std::span(&next, 1));
    const std::lock_guard lock(heard.mutex);
    ASSERT_EQ(heard.notes.size(), 2u);
    EXPECT_EQ(heard.notes[1], next);
}

TEST(BackgroundSpeakerTest, WhatIsStoppedWhileItOpensIsNeverHeard)
{
    Heard heard;
    test::SpeakerGate gate;
    BackgroundSpeaker speaker(gate.opener(recorded(heard)));
    const Note note{440, 10s, 9s};
    speaker.play(std::span(&note, 1));
    speaker.stop();
    gate.release();
    ASSERT_TRUE(gate.waitUntilEntered());
    const Note next{880, 100ms, 80ms};
    // Only the notes played after the stop are heard (those played while it
    // still opened arrive a little shorter).
    for (int tries = 0; tries < 1000; ++tries) {
        speaker.play(std::span(&next, 1));
        {
            const std::lock_guard lock(heard.mutex);
            if (!heard.notes.empty()) {
                break;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    const std::lock_guard lock(heard.mutex);
    ASSERT_FALSE(heard.notes.empty());
    for (const Note& n : heard.notes) {
        EXPECT_EQ(n.frequency, next.frequency);
    }
}

TEST(BackgroundSpeakerTest, LeftWhileOpeningItsThreadClosesTheSpeaker)
{
    Heard heard;
    test::SpeakerGate gate;
    {
        BackgroundSpeaker speaker(gate.opener(recorded(heard)));
        speaker.open();
        ASSERT_TRUE(gate.waitUntilEntered());
    } // gone without waiting for the opening
    gate.release();
    EXPECT_TRUE(heard.waitFor([&] { return heard.closed; }));
    EXPECT_TRUE(heard.notes.empty());
}

} // namespace
} // namespace rqpa
