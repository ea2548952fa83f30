// The music language over any string, from any settings a tune can leave.
// A string is either refused with the settings untouched, or gives notes
// that can be played: audible pitches, positive lengths, a sounding part
// within each note, and settings within their ranges.

#include "fuzz_check.h"

#include "console/music_language.h"

#include <cstdint>
#include <string_view>

using rqpa::fuzz::require;

namespace {

bool sameState(const rqpa::MusicState& a, const rqpa::MusicState& b)
{
    return a.tempo == b.tempo && a.octave == b.octave && a.length == b.length &&
           a.soundingEighths == b.soundingEighths && a.background == b.background;
}

void checkSettings(const rqpa::MusicState& state)
{
    require(state.tempo >= 32 && state.tempo <= 255, "tempo within 32..255");
    require(state.octave >= 0 && state.octave <= 6, "octave within 0..6");
    require(state.length >= 1 && state.length <= 64, "length within 1..64");
    require(state.soundingEighths >= 6 && state.soundingEighths <= 8, "notes sound 6, 7 or 8 eighths");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    rqpa::MusicState state;
    state.tempo = 32 + data[0] % 224;
    state.octave = data[1] % 7;
    state.length = 1 + data[2] % 64;
    state.soundingEighths = 6 + data[3] % 3;
    state.background = (data[3] & 0x80) != 0;
    const rqpa::MusicState before = state;
    const std::string_view music(reinterpret_cast<const char*>(data + 4), size - 4);

    const auto tune = rqpa::parseMusic(music, state);
    if (!tune) {
        require(sameState(state, before), "a refused string leaves the settings");
        return 0;
    }
    checkSettings(state);
    require(tune->background == state.background, "the tune plays where the settings say");
    require(tune->notes.size() <= music.size(), "each note takes at least one byte");
    rqpa::Duration total{};
    for (const rqpa::Note& note : tune->notes) {
        require(note.length.count() > 0, "a note lasts");
        // The shortest sound: a 1/64 note at tempo 255; the longest: a
        // whole note at tempo 32 with 24 dots.
        require(note.length.count() <= 15'000'000'000, "a note lasts at most 15 s");
        require(note.sounding >= rqpa::Duration{0} && note.sounding <= note.length, "a note sounds within its length");
        if (note.frequency == 0) {
            require(note.sounding.count() == 0, "a rest is silent");
        } else {
            require(note.frequency >= 16.0 && note.frequency <= 8000.0, "a pitch of the seven octaves");
        }
        total += note.length;
    }
    require(total == tune->length(), "the tune lasts as long as its notes");
    return 0;
}
