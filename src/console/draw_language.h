#pragma once
// The drawing language: a string of commands that moves a pen over the
// pixel plane. Commands, letters in either case, blanks and ';' ignored:
//   B        the next move draws nothing        N  the next move returns the pen
//   M x,y    move to (x, y); "+"/"-" before x makes both relative
//   C n      colour n for the rest of the string
//   U D L R n, E F G H n   lines up, down, left, right and the diagonals
// Lengths are pixels at the default scale; a line of n covers n + 1 pixels.
// A missing number means 1.

#include <cstdint>
#include <functional>
#include <string_view>

namespace rqpa {

struct Pen {
    int x = 0;
    int y = 0;
};

using PixelSink = std::function<void(int x, int y, std::uint8_t colour)>;

// Carries out `commands`, starting in `colour`, moving `pen`. Pixels outside
// the screen are still passed to `plot` (the sink clips). False when the
// string is not in the language ("Illegal function call"); the pixels drawn
// before the fault stay.
bool runDraw(std::string_view commands, Pen& pen, std::uint8_t colour,
             const PixelSink& plot);

} // namespace rqpa
