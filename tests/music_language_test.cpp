#include "console/music_language.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTitleTune = "mfd32d32d32d32d4e8f8e8f8e8d2c8c8f8e8f8e8f8g4g8f8g8f8e8d2";
constexpr std::string_view kChampionshipTune =
    "mbo4c8c16c16c8c8e8e16e16e8e8g8g16g16g8g8o5c8c16c16c8c8o4c8e8g8o5c8";

// Equal temperament from C of octave 0 (65.40625 Hz), independently of the
// parser: `note` counts semitones from there.
double pitch(int note) { return 4186.0 / 64 * std::pow(2.0, note / 12.0); }

constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, B = 11;
constexpr int kOctave = 12;

void expectSameSettings(const MusicState& actual, const MusicState& expected)
{
    EXPECT_EQ(actual.tempo, expected.tempo);
    EXPECT_EQ(actual.octave, expected.octave);
    EXPECT_EQ(actual.length, expected.length);
    EXPECT_EQ(actual.soundingEighths, expected.soundingEighths);
    EXPECT_EQ(actual.background, expected.background);
}

TEST(NoteFrequency, CountsFromCOfOctaveSix)
{
    EXPECT_DOUBLE_EQ(noteFrequency(6, 0), 4186.0);
    EXPECT_DOUBLE_EQ(noteFrequency(4, 0), 1046.5);
    EXPECT_DOUBLE_EQ(noteFrequency(0, 0), 65.40625);
    EXPECT_DOUBLE_EQ(noteFrequency(4, 9), 1046.5 * std::pow(2.0, 9.0 / 12));
    EXPECT_DOUBLE_EQ(noteFrequency(3, 12), noteFrequency(4, 0));
}

TEST(ParseMusic, TheTitleTuneLastsFifteenBeats)
{
    MusicState state;
    const auto tune = parseMusic(kTitleTune, state);
    ASSERT_TRUE(tune.has_value());
    EXPECT_FALSE(tune->background);
    const int o4 = 4 * kOctave;
    const std::vector<std::pair<int, int>> expected = {
        {D, 32}, {D, 32}, {D, 32}, {D, 32}, {D, 4},
        {E, 8}, {F, 8}, {E, 8}, {F, 8}, {E, 8}, {D, 2},
        {C, 8}, {C, 8}, {F, 8}, {E, 8}, {F, 8}, {E, 8}, {F, 8}, {G, 4},
        {G, 8}, {F, 8}, {G, 8}, {F, 8}, {E, 8}, {D, 2},
    };
    ASSERT_EQ(tune->notes.size(), 25u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Note& note = tune->notes[i];
        EXPECT_DOUBLE_EQ(note.frequency, pitch(o4 + expected[i].first));
        // A 1/n note at 120 quarters a minute lasts 2/n seconds.
        EXPECT_EQ(note.length, Duration(2'000'000'000 / expected[i].second));
        EXPECT_EQ(note.sounding * 8, note.length * 7);
    }
    EXPECT_EQ(tune->length(), 7500ms);
}

TEST(ParseMusic, TheChampionshipTunePlaysInTheBackground)
{
    MusicState state;
    const auto tune = parseMusic(kChampionshipTune, state);
    ASSERT_TRUE(tune.has_value());
    EXPECT_TRUE(tune->background);
    EXPECT_TRUE(state.background);
    EXPECT_EQ(state.octave, 5);
    ASSERT_EQ(tune->notes.size(), 24u);
    EXPECT_DOUBLE_EQ(tune->notes.front().frequency, pitch(4 * kOctave + C));
    EXPECT_DOUBLE_EQ(tune->notes.back().frequency, pitch(5 * kOctave + C));
    // Sixteen eighths and eight sixteenths: ten beats, five seconds.
    EXPECT_EQ(tune->length(), 5000ms);
}

struct MusicCase {
    std::string music;
    std::vector<Note> notes;
};

Note sound(int note, Duration length, Duration sounding) { return {pitch(note), length, sounding}; }
Note rest(Duration length) { return {0, length, {}}; }

TEST(ParseMusic, MakesTheNotesOfEachCommand)
{
    const int o4 = 4 * kOctave;
    const MusicCase cases[] = {
        {"", {}},
        {"c", {sound(o4 + C, 500ms, 437500us)}},
        {"C D", {sound(o4 + C, 500ms, 437500us), sound(o4 + D, 500ms, 437500us)}},
        {"c8.", {sound(o4 + C, 375ms, 328125us)}},
        {"c8..", {sound(o4 + C, 437500us, 382812500ns)}},
        {"c4" + std::string(24, '.'), {sound(o4 + C, 999999970ns, 874999974ns)}},
        {"l8c", {sound(o4 + C, 250ms, 218750us)}},
        {"l8c4", {sound(o4 + C, 500ms, 437500us)}},
        {"ml c", {sound(o4 + C, 500ms, 500ms)}},
        {"ms c", {sound(o4 + C, 500ms, 375ms)}},
        {"mlmnc", {sound(o4 + C, 500ms, 437500us)}},
        {"t60 c", {sound(o4 + C, 1s, 875ms)}},
        // 240 / (255 x 64) s to the nearest nanosecond: 14705882.35 ns.
        {"t255 l64 c", {sound(o4 + C, 14705882ns, 12867647ns)}},
        {"p4", {rest(500ms)}},
        {"p2.", {rest(1500ms)}},
        {"n0", {rest(500ms)}},
        {"n1", {sound(0, 500ms, 437500us)}},
        {"n84", {sound(6 * kOctave + B, 500ms, 437500us)}},
        {"l2n49.", {sound(o4, 1500ms, 1312500us)}},
        {"c#", {sound(o4 + C + 1, 500ms, 437500us)}},
        {"c+", {sound(o4 + C + 1, 500ms, 437500us)}},
        {"d-", {sound(o4 + C + 1, 500ms, 437500us)}},
        {"c-", {sound(o4 - 1, 500ms, 437500us)}},
        {"b#", {sound(o4 + kOctave, 500ms, 437500us)}},
        {"o6b#", {sound(6 * kOctave + B, 500ms, 437500us)}}, // stays at the top
        {"o0c-", {sound(0, 500ms, 437500us)}},               // stays at the bottom
        {"o2c", {sound(2 * kOctave, 500ms, 437500us)}},
        {"<c", {sound(3 * kOctave, 500ms, 437500us)}},
        {">>c", {sound(6 * kOctave, 500ms, 437500us)}},
        {"o6>c", {sound(6 * kOctave, 500ms, 437500us)}},
        {"o0<c", {sound(0, 500ms, 437500us)}},
        {"mb", {}},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.music);
        MusicState state;
        const auto tune = parseMusic(c.music, state);
        ASSERT_TRUE(tune.has_value());
        ASSERT_EQ(tune->notes.size(), c.notes.size());
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_DOUBLE_EQ(tune->notes[i].frequency, c.notes[i].frequency);
            EXPECT_EQ(tune->notes[i].length.count(), c.notes[i].length.count());
            EXPECT_EQ(tune->notes[i].sounding.count(), c.notes[i].sounding.count());
        }
    }
}

TEST(ParseMusic, SettingsCarryOverToTheNextTune)
{
    MusicState state;
    ASSERT_TRUE(parseMusic("o5 l8 t60 mb ml", state).has_value());
    const auto tune = parseMusic("c", state);
    ASSERT_TRUE(tune.has_value());
    EXPECT_TRUE(tune->background);
    ASSERT_EQ(tune->notes.size(), 1u);
    EXPECT_DOUBLE_EQ(tune->notes[0].frequency, pitch(5 * kOctave));
    EXPECT_EQ(tune->notes[0].length, 500ms);
    EXPECT_EQ(tune->notes[0].sounding, 500ms);
}

TEST(ParseMusic, AStringOutsideTheLanguageChangesNoSetting)
{
    const MusicState before{150, 2, 8, 6, true};
    const std::string faults[] = {
        "t31", "t256", "t10", "t", "o7", "o9", "o", "l0", "l65", "l",
        "n85", "n", "p0", "p65", "p", "c0", "c65", "c4" + std::string(25, '.'),
        "x", "m", "mx", "c4,", "t99999999999999999999",
    };
    for (const std::string& fault : faults) {
        SCOPED_TRACE(fault);
        // Settings before the fault would change the state if it were kept.
        MusicState state = before;
        EXPECT_FALSE(parseMusic("t200o5l16mlmf c " + fault, state).has_value());
        expectSameSettings(state, before);
    }
}

} // namespace
} // namespace rqpa
