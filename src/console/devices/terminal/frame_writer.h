#pragma once
// The screen model as a terminal shows it, and the bytes that bring a
// terminal from one frame to the next. Every mode becomes character cells in
// the 16 console colours: text modes cell for cell, the graphics modes by
// their text cells with drawn lines as box-drawing characters. A 40-column
// mode takes two terminal columns a cell, so every screen is 80 wide.

#include "console/screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rqpa {

struct TerminalCell {
    char32_t glyph = U' ';
    std::uint8_t foreground = 7; // console colours 0..15
    std::uint8_t background = 0;
    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

struct TerminalSize {
    int rows = 24;
    int columns = 80;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// One screen in terminal cells, rows and columns counted from 1.
struct TerminalFrame {
    int rows = 0;
    int columns = 0;
    std::vector<TerminalCell> cells;
    std::uint8_t background = 0;
    bool showCursor = false;
    int cursorRow = 1;
    int cursorColumn = 1;

    const TerminalCell& at(int row, int column) const
    {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
    TerminalCell& at(int row, int column)
    {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
};

// How the terminal shows `screen`: each cell's glyph (its byte's Unicode
// character, never a control code) in the cell's display colour on the
// screen's background. In a graphics mode a cell with no printed character
// but drawn pixels shows the line through it (─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼) in
// the pixels' colour, found from which sides of the cell its pixels meet
// those of the neighbouring cells. `showCursor` puts the cursor at the
// screen's cursor cell.
TerminalFrame composeFrame(const Screen& screen, bool showCursor);

// The SGR parameters that select console colour `colour` as foreground or
// background: the ANSI colours in their own order, the bright ones 90-97.
int sgrForeground(std::uint8_t colour);
int sgrBackground(std::uint8_t colour);

// Writes frames as differences: only the cells that changed since the last
// frame, colour codes only where the colour changes, each frame inside
// synchronized-output brackets. The frame stands at the terminal's top left.
class FrameWriter {
public:
    // The bytes that turn the terminal (of `size`) from the last frame into
    // `frame`; empty when nothing changed. When the terminal is smaller than
    // the frame, a notice that asks for a larger window instead.
    std::string write(const TerminalFrame& frame, TerminalSize size);

    // The terminal's contents and state are unknown (after a resize, a
    // return from the background, another program's output): the next
    // frame is written whole.
    void invalidate();

    // The notice for a terminal too small for a frame of rows x columns.
    static std::vector<std::string> tooSmallNotice(int rows, int columns, TerminalSize size);

private:
    void moveTo(std::string& out, int row, int column);
    // Moves on to (row, column) of `frame` the shortest way.
    void advanceTo(std::string& out, const TerminalFrame& frame, int row, int column);
    void setColours(std::string& out, const TerminalCell& cell);
    void putCell(std::string& out, const TerminalFrame& frame, int row, int column, TerminalSize size);
    std::string writeNotice(const TerminalFrame& frame, TerminalSize size);

    TerminalFrame shown_;
    bool valid_ = false;
    // What the terminal is known to be set to; -1: unknown.
    int foreground_ = -1;
    int background_ = -1;
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    bool cursorVisible_ = true;
    bool noticeShown_ = false;
    TerminalSize noticeSize_{};
};

} // namespace rqpa
