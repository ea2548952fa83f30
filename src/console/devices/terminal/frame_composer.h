#pragma once
// The line-art composer: a screen of any mode as terminal cells. Text modes
// go cell for cell; the graphics modes by their text cells, with drawn lines
// as box-drawing characters. A 40-column mode takes two terminal columns a
// cell.

#include "console/devices/terminal/terminal_frame.h"
#include "console/screen.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rqpa {

// Makes terminal frames of a screen. In a graphics mode it remembers what
// it made of each cell and makes it again only where the cell, or the
// pixels of it or of its neighbours, changed, so a frame of a graphics
// screen costs little more than one of a text screen.
class FrameComposer {
public:
    // How the terminal shows `screen`: each cell's glyph (its
    // byte's character, never a control code) in the cell's display colour
    // on the screen's background. In a graphics mode a cell with no printed
    // character but drawn pixels shows the line through it (─ │ ┌ ┐ └ ┘ ├ ┤
    // ┬ ┴ ┼) in the pixels' colour, found from which sides of the cell its
    // pixels meet those of the neighbouring cells. A 40-column screen takes
    // two columns a cell: a character and a blank, a vertical stroke in the
    // half of the double cell where its pixels are. (A terminal narrower
    // than 80 columns gets one column a cell from the fit.) `showCursor`
    // puts the cursor at the screen's cursor cell.
    TerminalFrame compose(const Screen& screen, bool showCursor);

private:
    struct Lines {
        std::uint8_t sides = 0; // art:: bits
        std::uint8_t colour = 0;
        bool verticalOnRight = false; // the vertical stroke is in the cell's right half
        bool leftHalf = false;        // pixels in the left half of the cell
        bool rightHalf = false;
    };
    // What a cell of a graphics screen was last made from: its character
    // and its pixel stamp (0: never made).
    struct Made {
        std::uint64_t stamp = 0;
        Cell cell{};
    };
    using CellPair = std::array<TerminalCell, 2>; // a cell's one or two terminal columns

    // Starts a frame of `screen`: the frame's size and background, and all
    // that was remembered forgotten where the mode or its colours changed.
    void start(const Screen& screen);
    void composeText(const Screen& screen);
    void composeGraphics(const Screen& screen);
    CellPair graphicsCell(const Screen& screen, int row, int column, const Cell& cell);
    // The one or two terminal cells that show the line art `lines`.
    CellPair artCells(const Lines& lines) const;
    CellPair doubleArtCells(const Lines& lines, TerminalCell blank) const;
    Lines linesOf(const Screen& screen, int row, int column) const;
    void put(int row, int column, const CellPair& cells);

    int widthOfCell_ = 1;
    std::array<std::uint8_t, 16> colours_{}; // the console colour of each colour value
    std::vector<Made> made_;
    std::vector<std::uint8_t> remake_; // the cells to make again, this frame
    TerminalFrame frame_;
};

// One frame without remembering anything: for tests and one-off pictures.
TerminalFrame composeFrame(const Screen& screen, bool showCursor);

} // namespace rqpa
