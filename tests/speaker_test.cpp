// The speaker heard through SDL's disk audio driver, which writes what would
// have sounded to a file as raw samples, in real time: the title tune takes
// its 7.5 seconds here too. Between tunes the speaker sleeps, and the driver
// writes nothing.

#include "console/devices/speaker/sdl_speaker.h"

#include "console/music_language.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

// The speaker's output: 48000 Hz, mono, signed 16-bit samples.
constexpr double kRate = 48000;
constexpr std::string_view kTitleTune = "mfd32d32d32d32d4e8f8e8f8e8d2c8c8f8e8f8e8f8g4g8f8g8f8e8d2";
// Quieter than this is silence (the edges of a note fade from 0).
constexpr int kSilence = 64;

std::uintmax_t sizeOf(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// Waits until the driver has written `seconds` of samples, or a minute passed.
bool waitForSamples(const std::filesystem::path& file, double seconds)
{
    const auto bytes = static_cast<std::uintmax_t>(seconds * kRate * 2);
    for (int tries = 0; tries < 600 && sizeOf(file) < bytes; ++tries) {
        std::this_thread::sleep_for(100ms);
    }
    return sizeOf(file) >= bytes;
}

// Plays `notes` and then a rest of `rest`, and waits until the driver has
// written the notes and part of the rest: the rest pushes the last sound
// out of the driver's file buffer.
bool playAndWait(SdlSpeaker& speaker, const std::filesystem::path& file, std::span<const Note> notes,
                 Duration rest = 300ms)
{
    const double before = static_cast<double>(sizeOf(file)) / 2 / kRate;
    Duration length{};
    for (const Note& note : notes) {
        length += note.length;
    }
    const Note silence{0, rest, {}};
    speaker.play(notes);
    speaker.play(std::span(&silence, 1));
    return waitForSamples(file, before + std::chrono::duration<double>(length + rest / 2).count());
}

std::vector<std::int16_t> samplesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> samples(sizeOf(file) / 2);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    return samples;
}

// Where each sound starts and ends (sample indices, end exclusive).
struct Sound {
    std::size_t start;
    std::size_t end;
};

std::vector<Sound> soundsOf(const std::vector<std::int16_t>& samples)
{
    // A gap of 2 ms or more without a loud sample separates two sounds.
    const std::size_t gap = static_cast<std::size_t>(kRate * 0.002);
    std::vector<Sound> sounds;
    std::size_t quiet = gap;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > kSilence) {
            if (quiet >= gap) {
                sounds.push_back({i, i + 1});
            }
            sounds.back().end = i + 1;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return sounds;
}

// The pitch between two sample indices, from the times of its upward zero
// crossings (found to a fraction of a sample).
double frequencyOf(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double at = static_cast<double>(i - 1) +
                              static_cast<double>(-samples[i - 1]) / static_cast<double>(samples[i] - samples[i - 1]);
            if (first < 0) {
                first = at;
            }
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * kRate / (last - first);
}

class SpeakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    test::TempFolder folder;
    std::filesystem::path file = folder.path() / "speaker.raw";
};

TEST_F(SpeakerTest, TheTitleTuneSoundsForItsLengthAtItsPitches)
{
    MusicState state;
    const auto tune = parseMusic(kTitleTune, state);
    ASSERT_TRUE(tune);
    ASSERT_EQ(tune->notes.size(), 25u);
    ASSERT_EQ(tune->length(), 7500ms);
    {
        SdlSpeaker speaker;
        ASSERT_TRUE(speaker.hasAudio());
        ASSERT_TRUE(playAndWait(speaker, file, tune->notes));
    }
    const auto samples = samplesOf(file);
    const auto sounds = soundsOf(samples);
    ASSERT_EQ(sounds.size(), tune->notes.size()) << "every note sounds on its own, with its rest after it";

    // From the first note's start to the end of the last note's rest.
    const Note& lastNote = tune->notes.back();
    const double rest = std::chrono::duration<double>(lastNote.length - lastNote.sounding).count();
    const double length = static_cast<double>(sounds.back().end - sounds.front().start) / kRate + rest;
    EXPECT_NEAR(length, 7.5, 0.075);

    // Each note in its place and at its pitch: D, D, D, D, D, then E.
    const std::size_t origin = sounds.front().start;
    Duration at{};
    for (std::size_t n = 0; n < 6; ++n) {
        const Note& note = tune->notes[n];
        const double expectedStart = std::chrono::duration<double>(at).count();
        EXPECT_NEAR(static_cast<double>(sounds[n].start - origin) / kRate, expectedStart, 0.003) << "note " << n;
        const double heard = frequencyOf(samples, sounds[n].start, sounds[n].end);
        EXPECT_NEAR(heard, note.frequency, note.frequency * 0.01) << "note " << n;
        at += note.length;
    }
    EXPECT_NEAR(tune->notes[0].frequency, noteFrequency(4, 2), 0.01);
    EXPECT_NEAR(noteFrequency(4, 2), 1174.7, 0.1);
    EXPECT_NEAR(tune->notes[5].frequency, noteFrequency(4, 4), 0.01);
}

TEST_F(SpeakerTest, NotesStartAtPhaseZeroAndFadeInAndOut)
{
    MusicState state;
    const auto tune = parseMusic("t120l8o3cdeo5cdep8o6b", state);
    ASSERT_TRUE(tune);
    {
        SdlSpeaker speaker;
        ASSERT_TRUE(speaker.hasAudio());
        ASSERT_TRUE(playAndWait(speaker, file, tune->notes));
    }
    const auto samples = samplesOf(file);
    const auto sounds = soundsOf(samples);
    ASSERT_EQ(sounds.size(), 7u);
    int peak = 0;
    for (const auto s : samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    ASSERT_GT(peak, 4000);
    for (const Sound& sound : sounds) {
        // The high half first, and no jump at either edge.
        EXPECT_GT(samples[sound.start], 0);
        EXPECT_LT(std::abs(samples[sound.start + 2]), peak / 5);
        EXPECT_LT(std::abs(samples[sound.end - 3]), peak / 5);
        // Well inside the note the wave is at full strength.
        const std::size_t middle = (sound.start + sound.end) / 2;
        int loudest = 0;
        for (std::size_t i = middle; i < middle + 200; ++i) {
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
        }
        EXPECT_GT(loudest, peak * 9 / 10);
    }
}

TEST_F(SpeakerTest, StopFadesTheNoteUnderWayAndDropsWhatIsQueued)
{
    const Note longNote{440.0, 5s, 5s};
    const Note after{880.0, 5s, 5s};
    {
        SdlSpeaker speaker;
        ASSERT_TRUE(speaker.hasAudio());
        speaker.play(std::span(&longNote, 1));
        speaker.play(std::span(&after, 1));
        ASSERT_TRUE(waitForSamples(file, 0.5));
        speaker.stop();
        ASSERT_TRUE(playAndWait(speaker, file, {}, 600ms));
    }
    const auto samples = samplesOf(file);
    const auto sounds = soundsOf(samples);
    ASSERT_EQ(sounds.size(), 1u) << "the note after the stopped one never sounds";
    EXPECT_LT(static_cast<double>(sounds[0].end - sounds[0].start) / kRate, 1.5);
    EXPECT_GT(samples.size() - sounds[0].end, static_cast<std::size_t>(kRate * 0.2));
    // Cut off in a fade, not a jump: the last loud samples ramp down.
    int peak = 0;
    for (std::size_t i = sounds[0].start; i < sounds[0].end; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_LT(std::abs(samples[sounds[0].end - 3]), peak / 5);
}

TEST_F(SpeakerTest, SleepsWhileNothingIsQueuedAndWakesForTheNextNoteInFull)
{
    const Note first{440.0, 200ms, 150ms};
    const Note second{880.0, 200ms, 150ms};
    std::uintmax_t asleep = 0;
    {
        SdlSpeaker speaker;
        ASSERT_TRUE(speaker.hasAudio());
        ASSERT_TRUE(playAndWait(speaker, file, std::span(&first, 1), 100ms));
        // Once the queue has run out the device writes nothing more: its
        // thread sleeps, with no buffer of silence every 21 ms.
        bool stillForAWhile = false;
        for (int tries = 0; tries < 50 && !stillForAWhile; ++tries) {
            asleep = sizeOf(file);
            std::this_thread::sleep_for(300ms);
            stillForAWhile = sizeOf(file) == asleep;
        }
        ASSERT_TRUE(stillForAWhile) << "the device kept writing while silent";
        ASSERT_TRUE(playAndWait(speaker, file, std::span(&second, 1)));
    }
    const auto samples = samplesOf(file);
    const auto sounds = soundsOf(samples);
    ASSERT_EQ(sounds.size(), 2u);
    // The first note after the sleep sounds whole: from phase 0, faded in,
    // for its full length, at its pitch.
    const Sound& woken = sounds[1];
    EXPECT_GE(woken.start, asleep / 2);
    EXPECT_GT(samples[woken.start], 0);
    EXPECT_NEAR(static_cast<double>(woken.end - woken.start) / kRate, 0.150, 0.003);
    EXPECT_NEAR(frequencyOf(samples, woken.start, woken.end), 880.0, 880.0 * 0.01);
}

// No audio at all: a driver SDL lacks, or ALSA (whose library reports a
// device it cannot find on standard error) without the device asked for.
TEST(SpeakerWithoutAudioTest, IsSilentAndSaysNothing)
{
    struct NoAudio {
        const char* driver;
        const char* device;
    };
    for (const NoAudio none : {NoAudio{"no-such-driver", ""}, NoAudio{"alsa", "rqpa-no-such-device"}}) {
        SCOPED_TRACE(none.driver);
        ::setenv("SDL_AUDIODRIVER", none.driver, 1);
        ::setenv("AUDIODEV", none.device, 1);
        ::testing::internal::CaptureStderr();
        {
            SdlSpeaker speaker;
            EXPECT_FALSE(speaker.hasAudio());
            const Note note{440.0, 100ms, 80ms};
            speaker.play(std::span(&note, 1));
            speaker.stop();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("AUDIODEV");
}

} // namespace
} // namespace rqpa
