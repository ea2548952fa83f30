#pragma once
// The yardsticks of the terminal's bytes: the least a terminal could be
// sent to turn one frame into the next, counted cell by cell (30 x 80, the
// frames cell for cell from the terminal's top-left corner).
//   glyphs    only the glyphs of the cells that changed (blanks too);
//   coloured  those glyphs, and the shortest code of the colour (5 bytes of
//             the 16 codes, a 24-bit code of the console's colour where the
//             terminal takes them) wherever a changed glyph's colour is not
//             the one the glyph before it left;
//   placed    the coloured bytes, and the shortest way of the cursor to
//             each changed cell that the cell before it does not lead to: a
//             cursor position or steps, a carriage return or backspaces, or
//             the unchanged cells between written again where they are fewer.
// A terminal can be sent no less than `placed`: every changed cell needs
// its glyph, every new colour its code, and the cursor must get there.

#include "console/cp437.h"
#include "console/devices/terminal/terminal_codes.h"
#include "console/devices/terminal/terminal_frame.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace rqpa::bench {

class LeastBytes {
public:
    enum class Count { Glyphs, Coloured, Placed };
    explicit LeastBytes(Count count, ColourCodes codes = ColourCodes::Sixteen) : count_(count), codes_(codes) {}

    // The least bytes that turn the last frame into `frame`.
    std::size_t write(const TerminalFrame& frame)
    {
        std::size_t bytes = 0;
        for (int row = 1; row <= std::max(frame.rows, shown_.rows); ++row) {
            for (int column = 1; column <= std::max(frame.columns, shown_.columns); ++column) {
                const TerminalCell now = cellOr(frame, row, column);
                if (!looksDifferent(now, cellOr(shown_, row, column))) {
                    continue;
                }
                bytes += glyphLength(now.glyph);
                if (count_ != Count::Glyphs) {
                    bytes += colourCode(now);
                }
                if (count_ == Count::Placed) {
                    bytes += move(row, column);
                }
            }
        }
        shown_ = frame;
        return bytes;
    }

private:
    static TerminalCell cellOr(const TerminalFrame& frame, int row, int column)
    {
        if (row > frame.rows || column > frame.columns) {
            return TerminalCell{};
        }
        return frame.at(row, column);
    }
    static std::size_t glyphLength(char32_t glyph)
    {
        std::string bytes;
        appendUtf8(bytes, glyph);
        return bytes.size();
    }

    std::size_t colourCode(const TerminalCell& cell)
    {
        if (cell.glyph == U' ' || cell.foreground == colour_) {
            return 0;
        }
        colour_ = cell.foreground;
        return escape::kCsi.size() + escape::colourParameters(codes_, cell.foreground, false).size() + 1;
    }

    // The cursor's shortest way to (row, column), where the last cell
    // written does not lead there; then it stands after that cell.
    std::size_t move(int row, int column)
    {
        std::size_t cost = 0;
        if (row != row_ || column != column_) {
            cost = escape::cursorToSize(row, column);
            const int down = row - row_;
            const int across = column - column_;
            if (row_ > 0) {
                const std::size_t vertical = down == 0 ? 0 : escape::stepSize(std::abs(down));
                const std::size_t horizontal = across == 0 ? 0 : escape::stepSize(std::abs(across));
                cost = std::min(cost, vertical + horizontal);
                if (column == 1) {
                    cost = std::min(cost, vertical + 1); // a carriage return
                }
                if (down == 0 && across < 0) {
                    cost = std::min(cost, static_cast<std::size_t>(-across)); // backspaces
                }
                if (down == 0 && across > 0) {
                    cost = std::min(cost, static_cast<std::size_t>(across)); // the cells between again
                }
            }
        }
        row_ = row;
        column_ = column + 1;
        return cost;
    }

    Count count_;
    ColourCodes codes_;
    int colour_ = -1;
    int row_ = -1;
    int column_ = -1;
    TerminalFrame shown_;
};

} // namespace rqpa::bench
