#pragma once
// The drawing language: a string of commands that moves a pen over the
// pixel plane. Commands, letters in either case, blanks and ';' ignored:
//   B        the next move draws nothing        N  the next move returns the pen
//   M x,y    move to (x, y); "+"/"-" before x makes both relative
//   C n      colour n (0..255) for the rest of the string
//   U D L R n, E F G H n   lines up, down, left, right and the diagonals
//            (E up-right, F down-right, G down-left, H up-left)
// Lengths are pixels at the default scale; a line of n covers n + 1 pixels,
// both ends included, and leaves the pen on its last pixel. A missing length
// means 1; C and M need their numbers. Numbers may have blanks before them.
// A number above kDrawLimit, or a pen sent further than kDrawLimit from the
// origin, is not in the language: a string can never draw for long. The
// pen handed in must lie within that reach too.

#include <cstdint>
#include <functional>
#include <string_view>

namespace rqpa {

inline constexpr int kDrawLimit = 100000;

struct Pen {
    int x = 0;
    int y = 0;
};

using PixelSink = std::function<void(int x, int y, std::uint8_t colour)>;

// Carries out `commands`, starting in `colour`, moving `pen`. Pixels outside
// the screen are still passed to `plot` (the sink clips). False when the
// string is not in the language ("Illegal function call"); the pixels drawn
// and the pen moved before the fault stay.
bool runDraw(std::string_view commands, Pen& pen, std::uint8_t colour,
             const PixelSink& plot);

} // namespace rqpa
