#pragma once
// The music language of the speaker. Letters in either case, blanks ignored:
//   A..G    a note, then "#" or "+" (sharp) or "-" (flat), then a length n
//           (a 1/n note, 1..64; the default length when missing), then dots
//   N n     note n of 84 (1 is C of octave 0, 84 B of octave 6; 0 is a
//           rest), of the default length, then dots
//   P n     a rest of a 1/n note (1..64), then dots
//   O n     octave 0..6                     < >   octave down, up (they stop
//                                                 at 0 and 6)
//   L n     default length 1..64            T n   tempo 32..255 quarters a minute
//   MN MS ML  notes sound 7/8, 3/4 or all of their length
//   MF MB   the tune plays in the foreground (returns when played) or the
//           background (returns at once)
// A 1/n note lasts 240 / (tempo x n) seconds. Each dot adds half of what the
// one before it added (one dot: x1.5, two: x1.75), at most 24 dots. The sharp
// of B is C of the octave above and the flat of C the B below; beyond C of
// octave 0 and B of octave 6 the pitch stays at that end. O, N, P, L and T
// need their numbers.
// Equal temperament: C of octave n is 4186 / 2^(6 - n) Hz.

#include "console/note_and_time.h"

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
// language ("Illegal function call"), and then `state` is unchanged. Each
// note's length and sounding part are its exact length rounded to the
// nanosecond; nothing accumulates.
std::optional<Tune> parseMusic(std::string_view music, MusicState& state);

double noteFrequency(int octave, int semitone); // semitone 0 = C

} // namespace rqpa
