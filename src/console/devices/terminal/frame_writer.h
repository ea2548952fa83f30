#pragma once
// The screen model as a terminal shows it, and the bytes that bring a
// terminal from one frame to the next. Every mode becomes character cells in
// the 16 console colours: text modes cell for cell, the graphics modes by
// their text cells with drawn lines as box-drawing characters. A 40-column
// mode takes two terminal columns a cell where the terminal has 80.
//
// A frame needs only the rows and columns that hold something. Where the
// terminal holds them the picture is exact, centred in a larger terminal;
// where it is smaller the picture is fitted, never hidden: rows that repeat
// the row above go first, then neighbouring rows merge, text kept over line
// art; columns likewise. Only below a floor does a request for a larger
// window take its place.

#include "console/screen.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa {

// Which sides of a cell a drawn line leaves by, and whether the cell shows
// line art at all (a stroke can also stay inside its cell).
namespace art {
inline constexpr std::uint8_t kRight = 1;
inline constexpr std::uint8_t kLeft = 2;
inline constexpr std::uint8_t kDown = 4;
inline constexpr std::uint8_t kUp = 8;
inline constexpr std::uint8_t kSides = 15;
inline constexpr std::uint8_t kDrawn = 16;
// Not art: a blank between two letters of a row, which is part of the words.
inline constexpr std::uint8_t kWordGap = 32;
} // namespace art

struct TerminalCell {
    char32_t glyph = U' ';
    std::uint8_t foreground = 7; // console colours 0..15
    std::uint8_t background = 0;
    std::uint8_t lines = 0;      // art:: bits; 0 for text and blanks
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
    // A 40-column screen, two terminal columns a cell.
    bool doubleCells = false;

    const TerminalCell& at(int row, int column) const
    {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
    TerminalCell& at(int row, int column)
    {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
};

// What the terminal can show besides ASCII.
struct TerminalStyle {
    // The locale's character set is UTF-8: code page glyphs as Unicode, box
    // drawing for lines. Otherwise ASCII: outlines of + - | and the nearest
    // ASCII for other glyphs.
    bool unicode = true;
};

// Whether a locale's name (LC_ALL, else LC_CTYPE, else LANG) speaks of
// UTF-8; no name at all is the C locale, which is ASCII.
bool localeIsUtf8(std::string_view name);

// One glyph as the terminal takes it: UTF-8, or its nearest ASCII.
void appendGlyph(std::string& out, char32_t glyph, TerminalStyle style);

// Makes terminal frames of a screen. It remembers the line characters of
// the cells it has seen and works them out again only for cells whose
// pixels changed, so a frame of a graphics screen costs little more than
// one of a text screen.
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
    // than 80 columns gets one column a cell from the writer.) `showCursor`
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
    Lines linesOf(const Screen& screen, int row, int column) const;

    int mode_ = -1;
    std::vector<Lines> lines_;
    std::vector<std::uint64_t> stamps_;
};

// One frame without remembering anything: for tests and one-off pictures.
TerminalFrame composeFrame(const Screen& screen, bool showCursor);

// The SGR parameters that select console colour `colour` as foreground or
// background: the ANSI colours in their own order, the bright ones 90-97.
int sgrForeground(std::uint8_t colour);
int sgrBackground(std::uint8_t colour);

// Below this the game asks for a larger window: fewer rows or columns than
// this keep no screen's words in a fitted picture.
inline constexpr TerminalSize kSmallestFit{12, 40};

// How a frame stands on a terminal.
struct FramePlan {
    enum class Fit {
        Exact,    // cell for cell
        Fitted,   // rows or columns left out or merged
        TooSmall, // the request for a larger window
    };
    Fit fit = Fit::Exact;
    // The frame rows shown on each picture row: from rows[i] to the row
    // before rows[i + 1] (to the last row that holds something). Exact:
    // 1, 2, 3, ... The same for the columns.
    std::vector<int> rows;
    std::vector<int> columns;
    int lastRow = 0;    // the frame's last row and column that hold something
    int lastColumn = 0;
    int top = 1; // the terminal row and column of the picture's first cell
    int left = 1;
};

FramePlan planFrame(const TerminalFrame& frame, TerminalSize size);

// Writes frames as differences: only the cells that changed since the last
// frame, colour codes only where the colour changes, blank runs cleared by
// erase sequences where that is shorter; a frame that changes more than one
// stretch of one row inside synchronized-output brackets.
class FrameWriter {
public:
    explicit FrameWriter(TerminalStyle style = {}) : style_(style) {}

    // The bytes that turn the terminal (of `size`) from the last frame into
    // `frame`; empty when nothing changed. Below the floor, a request for a
    // larger window with the screen's last words under it.
    std::string write(const TerminalFrame& frame, TerminalSize size);

    // The terminal's contents and state are unknown (after a resize, a
    // return from the background, another program's output): the next
    // frame is written whole.
    void invalidate();

    // The request for a larger window on a terminal of `size`, and under it
    // as many of the screen's last text rows as fit (a fatal report and its
    // prompt stay readable).
    static std::vector<std::string> tooSmallNotice(const TerminalFrame& frame, TerminalSize size);

private:
    void moveTo(std::string& out, int row, int column);
    // Moves on to (row, column) of the picture the shortest way.
    void advanceTo(std::string& out, const TerminalFrame& picture, int row, int column);
    void setColours(std::string& out, const TerminalCell& cell);
    void putCell(std::string& out, const TerminalFrame& picture, int row, int column, TerminalSize size);
    void putGlyph(std::string& out, char32_t glyph) const;
    std::string writeNotice(const TerminalFrame& frame, TerminalSize size);
    // Terminal row and column of picture cell (row, column).
    int terminalRow(int row) const { return row + top_ - 1; }
    int terminalColumn(int column) const { return column + left_ - 1; }

    TerminalStyle style_;
    TerminalFrame shown_;
    bool valid_ = false;
    int top_ = 1;
    int left_ = 1;
    // What the terminal is known to be set to; -1: unknown. The cursor in
    // picture cells.
    int foreground_ = -1;
    int background_ = -1;
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    bool cursorVisible_ = true;
    int moves_ = 0; // cursor jumps in the frame being written
    std::string notice_; // the request on show, empty when none
};

} // namespace rqpa
