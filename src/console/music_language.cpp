/*
 * Turns a string of music commands into a tune of timed notes. parseMusic reads it letter by
 * letter; setting commands change a working copy of the state, and each note or rest is timed with
 * the settings in force where it stands. The copy goes back to the caller only when the whole
 * string was understood, so a string refused part way changes nothing and one accepted carries its
 * settings into the next call.
 */
#include "console/music_language.h"

#include "console/command_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace rqpa {
namespace {

constexpr int kLowestLength = 1;
constexpr int kHighestLength = 64;
constexpr int kLowestTempo = 32;
constexpr int kHighestTempo = 255;
constexpr int kHighestOctave = 6;
constexpr int kNotes = 84; // seven octaves of twelve
// Keeps noteTime within 64 bits: at 24 dots and 8 eighths its numerator is about 8.05e18, under
// the limit of 9.22e18; one more dot would overflow.
constexpr int kMaxDots = 24;

// The semitone of each note letter A..G above C.
constexpr std::array<int, 7> kSemitoneOf = {9, 11, 0, 2, 4, 5, 7};

// Any number above every setting's range.
constexpr int kTooLarge = 100000;

// The dots after a note or rest.
int takeDots(CommandReader& reader)
{
    int count = 0;
    while (reader.accept('.')) {
        ++count;
    }
    return count;
}

// A missing number counts as out of range.
bool within(std::optional<int> value, int lowest, int highest)
{
    return value && *value >= lowest && *value <= highest;
}

// `part` eighths of a 1/`fraction` note with `dots` dots, to the nearest
// nanosecond: 240e9 / (tempo x fraction) x (2 - 1/2^dots) x part / 8, worked
// out as one exact fraction.
Duration noteTime(int tempo, int fraction, int dots, int part)
{
    // Tempo 120, a 1/4 note, 8 eighths: 240e9 / 480 is 500,000,000 ns. One dot makes it 720e9 /
    // 960, or 750,000,000 ns.
    constexpr std::int64_t kEighthWhole = 30'000'000'000; // 240 s / 8, in ns
    const std::int64_t dotted = (std::int64_t{2} << dots) - 1;
    const std::int64_t numerator = kEighthWhole * part * dotted;
    const std::int64_t denominator = std::int64_t{tempo} * fraction * (std::int64_t{1} << dots);
    // Half the denominator added first makes the whole-number division round to nearest.
    return Duration{(numerator + denominator / 2) / denominator};
}

// The length always spans all eight eighths, so the sounding part shortens the tone without moving
// the next note. A frequency of 0 makes a rest, which sets neither frequency nor sounding time.
Note makeNote(double frequency, int fraction, int dots, const MusicState& state)
{
    Note note;
    note.length = noteTime(state.tempo, fraction, dots, 8);
    if (frequency > 0) {
        note.frequency = frequency;
        note.sounding = noteTime(state.tempo, fraction, dots, state.soundingEighths);
    }
    return note;
}

double frequencyOf(int note) { return noteFrequency(note / 12, note % 12); }

} // namespace

Duration Tune::length() const
{
    Duration total{};
    for (const Note& note : notes) {
        total += note.length;
    }
    return total;
}

double noteFrequency(int octave, int semitone)
{
    // Octave 6 starts at 4186 Hz and each octave below halves it: octave 2, semitone 9 gives
    // 261.625 x 2^(9/12), about 440 Hz.
    return std::ldexp(4186.0, octave - kHighestOctave) * std::exp2(semitone / 12.0);
}

std::optional<Tune> parseMusic(std::string_view music, MusicState& state)
{
    MusicState next = state;
    Tune tune;
    CommandReader reader(music);
    while (const auto letter = reader.next()) {
        if (*letter >= 'A' && *letter <= 'G') {
            int note = next.octave * 12 + kSemitoneOf[static_cast<std::size_t>(*letter - 'A')];
            // The suffixes are taken in a fixed order: sign, length, dots.
            if (reader.accept('#') || reader.accept('+')) {
                ++note;
            } else if (reader.accept('-')) {
                --note;
            }
            // A sign may cross into the next octave, but not off the scale: C- in octave 0 gives
            // -1 and becomes 0, B# in octave 6 gives 84 and becomes 83.
            note = std::clamp(note, 0, kNotes - 1);
            const auto fraction = reader.number(kTooLarge);
            if (fraction && !within(fraction, kLowestLength, kHighestLength)) {
                return std::nullopt;
            }
            const int dots = takeDots(reader);
            if (dots > kMaxDots) {
                return std::nullopt;
            }
            // A length written on the note holds for that note alone; next.length stays as it was.
            tune.notes.push_back(makeNote(frequencyOf(note), fraction.value_or(next.length), dots, next));
            continue;
        }
        switch (*letter) {
        case 'N':
        case 'P': {
            const auto value = reader.number(kTooLarge);
            const bool rest = *letter == 'P';
            if (!within(value, rest ? kLowestLength : 0, rest ? kHighestLength : kNotes)) {
                return std::nullopt;
            }
            const int dots = takeDots(reader);
            if (dots > kMaxDots) {
                return std::nullopt;
            }
            if (rest) {
                tune.notes.push_back(makeNote(0, *value, dots, next));
            } else {
                // N counts from 1, so N34 is index 33, octave 2 semitone 9. N0 is a rest of the
                // current length.
                const double frequency = *value == 0 ? 0 : frequencyOf(*value - 1);
                tune.notes.push_back(makeNote(frequency, next.length, dots, next));
            }
            break;
        }
        case 'O': {
            const auto value = reader.number(kTooLarge);
            if (!within(value, 0, kHighestOctave)) {
                return std::nullopt;
            }
            next.octave = *value;
            break;
        }
        case '<':
            // Steps past either end stay at the end, whereas O with a number out of range refuses
            // the string.
            next.octave = std::max(next.octave - 1, 0);
            break;
        case '>':
            next.octave = std::min(next.octave + 1, kHighestOctave);
            break;
        case 'L': {
            const auto value = reader.number(kTooLarge);
            if (!within(value, kLowestLength, kHighestLength)) {
                return std::nullopt;
            }
            next.length = *value;
            break;
        }
        case 'T': {
            const auto value = reader.number(kTooLarge);
            if (!within(value, kLowestTempo, kHighestTempo)) {
                return std::nullopt;
            }
            next.tempo = *value;
            break;
        }
        case 'M':
            // A string that ends right after M falls to the default and is refused.
            switch (reader.next().value_or('\0')) {
            case 'N':
                next.soundingEighths = 7;
                break;
            case 'S':
                next.soundingEighths = 6;
                break;
            case 'L':
                next.soundingEighths = 8;
                break;
            case 'F':
                next.background = false;
                break;
            case 'B':
                next.background = true;
                break;
            default:
                return std::nullopt;
            }
            break;
        default:
            return std::nullopt;
        }
    }
    // One flag serves the whole tune: the last MF or MB decides, even for notes before it.
    tune.background = next.background;
    state = next;
    return tune;
}

} // namespace rqpa
