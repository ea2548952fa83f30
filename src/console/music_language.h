#pragma once
// The music language of the speaker. Letters in either case, blanks ignored:
//   A..G    a note, then "#" or "+" (sharp) or "-" (flat), then a length n
//           (a 1/n note), then dots (each makes it half as long again)
//   N n     note n of 84 (0 is a rest)      P n   a rest of a 1/n note
//   O n     octave 0..6                     < >   octave down, up
//   L n     default length 1..64            T n   tempo 32..255 quarters a minute
//   MN MS ML  notes sound 7/8, 3/4 or all of their length
//   MF MB   the tune plays in the foreground (returns when played) or the
//           background (returns at once)
// Equal temperament: C of octave n is 4186 / 2^(6 - n) Hz.

#include "console/device.h"

#include <optional>
#include <string_view>
#include <vector>

namespace rqpa {

// Settings that carry over from one tune to the next.
struct MusicState {
    int tempo = 120;
    int octave = 4;
    int length = 4;
    int soundingEighths = 7; // 7 (MN), 6 (MS) or 8 (ML)
    bool background = false;
};

struct Tune {
    std::vector<Note> notes;
    bool background = false;
    Duration length() const;
};

// The notes of `music`, updating `state`; none when the string is not in the
// language ("Illegal function call"), and then `state` is unchanged.
std::optional<Tune> parseMusic(std::string_view music, MusicState& state);

double noteFrequency(int octave, int semitone); // semitone 0 = C

} // namespace rqpa
