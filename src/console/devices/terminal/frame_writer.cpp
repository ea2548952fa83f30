#include "console/devices/terminal/frame_writer.h"

#include "console/cp437.h"

#include <algorithm>
#include <array>

namespace rqpa {
namespace {

// The ANSI number of each console colour 0..7: the console counts blue as
// bit 0 and red as bit 2, ANSI the other way round.
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kBeginFrame = "\x1b[?2026h";
constexpr std::string_view kEndFrame = "\x1b[?2026l";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

// What the drawn pixels of one text cell amount to.
struct CellLines {
    bool drawn = false;
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    int width = 0;  // extent of the drawn pixels
    int height = 0;
    std::uint8_t colour = 0; // the value most of them have
};

CellLines linesOfCell(const Screen& screen, int row, int column)
{
    const ModeGeometry& g = screen.geometry();
    const int x0 = (column - 1) * g.cellWidth;
    const int y0 = (row - 1) * g.cellHeight;
    const int x1 = x0 + g.cellWidth - 1;
    const int y1 = y0 + g.cellHeight - 1;
    const auto set = [&](int x, int y) { return screen.pixel(x, y) != Screen::kNoPixel; };

    CellLines lines;
    std::array<int, 256> counts{};
    int minX = x1, maxX = x0, minY = y1, maxY = y0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const std::uint8_t value = screen.pixel(x, y);
            if (value == Screen::kNoPixel) {
                continue;
            }
            lines.drawn = true;
            ++counts[value];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            // A line leaves the cell where a pixel on its edge has a drawn
            // neighbour in the next cell.
            lines.left = lines.left || (x == x0 && set(x - 1, y));
            lines.right = lines.right || (x == x1 && set(x + 1, y));
            lines.up = lines.up || (y == y0 && set(x, y - 1));
            lines.down = lines.down || (y == y1 && set(x, y + 1));
        }
    }
    if (lines.drawn) {
        lines.width = maxX - minX + 1;
        lines.height = maxY - minY + 1;
        int best = 0;
        for (int value = 0; value < 256; ++value) {
            if (counts[static_cast<std::size_t>(value)] > counts[static_cast<std::size_t>(best)]) {
                best = value;
            }
        }
        lines.colour = static_cast<std::uint8_t>(best);
    }
    return lines;
}

char32_t boxGlyph(const CellLines& lines)
{
    // Indexed by up, down, left, right as bits 3..0.
    static constexpr std::array<char32_t, 16> kGlyphs = {
        U' ',      U'\u2500', U'\u2500', U'\u2500', // -, r, l, lr: ─
        U'\u2502', U'\u250C', U'\u2510', U'\u252C', // d: │ ┌ ┐ ┬
        U'\u2502', U'\u2514', U'\u2518', U'\u2534', // u: │ └ ┘ ┴
        U'\u2502', U'\u251C', U'\u2524', U'\u253C', // ud: │ ├ ┤ ┼
    };
    const unsigned index = (lines.up ? 8u : 0u) | (lines.down ? 4u : 0u) | (lines.left ? 2u : 0u) |
                           (lines.right ? 1u : 0u);
    if (index != 0) {
        return kGlyphs[index];
    }
    // A stroke that stays inside its cell: by its shape.
    if (lines.width > lines.height) {
        return U'\u2500';
    }
    if (lines.height > lines.width) {
        return U'\u2502';
    }
    return U'\u00B7';
}

bool printed(std::uint8_t byte) { return byte != 0 && byte != ' ' && byte != 255; }

// A blank shows only its background: a new foreground there changes nothing.
bool looksDifferent(const TerminalCell& now, const TerminalCell& before)
{
    return now.glyph != before.glyph || now.background != before.background ||
           (now.foreground != before.foreground && now.glyph != U' ');
}

} // namespace

int sgrForeground(std::uint8_t colour)
{
    const int ansi = kAnsiOf[colour & 7];
    return (colour & 8) != 0 ? 90 + ansi : 30 + ansi;
}

int sgrBackground(std::uint8_t colour)
{
    const int ansi = kAnsiOf[colour & 7];
    return (colour & 8) != 0 ? 100 + ansi : 40 + ansi;
}

TerminalFrame composeFrame(const Screen& screen, bool showCursor)
{
    const int widthOfCell = screen.columns() <= 40 ? 2 : 1;
    TerminalFrame frame;
    frame.rows = screen.rows();
    frame.columns = screen.columns() * widthOfCell;
    frame.background = screen.backgroundColour();
    frame.cells.assign(static_cast<std::size_t>(frame.rows * frame.columns), TerminalCell{U' ', 7, frame.background});
    const bool graphics = screen.geometry().graphics();
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            const Cell& cell = screen.cell(row, column);
            TerminalCell shown{U' ', screen.displayColour(cell.colour), frame.background};
            TerminalCell after = shown; // the second column of a wide cell
            if (printed(cell.byte)) {
                shown.glyph = cp437ToUnicode(cell.byte);
            } else if (graphics) {
                const CellLines lines = linesOfCell(screen, row, column);
                if (lines.drawn) {
                    shown.glyph = boxGlyph(lines);
                    shown.foreground = screen.displayColour(lines.colour);
                    after.foreground = shown.foreground;
                    if (lines.right) {
                        after.glyph = U'\u2500';
                    }
                }
            }
            const int first = (column - 1) * widthOfCell + 1;
            frame.at(row, first) = shown;
            if (widthOfCell == 2) {
                frame.at(row, first + 1) = after;
            }
        }
    }
    frame.showCursor = showCursor;
    frame.cursorRow = screen.cursorRow();
    frame.cursorColumn = (screen.cursorColumn() - 1) * widthOfCell + 1;
    return frame;
}

void FrameWriter::invalidate()
{
    valid_ = false;
    foreground_ = -1;
    background_ = -1;
    cursorRow_ = -1;
    cursorColumn_ = -1;
    noticeShown_ = false;
}

void FrameWriter::moveTo(std::string& out, int row, int column)
{
    out += "\x1b[";
    out += std::to_string(row);
    if (column != 1) {
        out += ';';
        out += std::to_string(column);
    }
    out += 'H';
    cursorRow_ = row;
    cursorColumn_ = column;
}

void FrameWriter::advanceTo(std::string& out, const TerminalFrame& frame, int row, int column)
{
    if (cursorRow_ == row && cursorColumn_ == column) {
        return;
    }
    if (cursorRow_ == row && cursorColumn_ > 0 && column > cursorColumn_) {
        const int gap = column - cursorColumn_;
        // A short gap of cells that look the same in the current colours is
        // cheaper written again than jumped over.
        bool rewrite = gap <= 3;
        for (int c = cursorColumn_; rewrite && c < column; ++c) {
            const TerminalCell& cell = frame.at(row, c);
            rewrite = cell.glyph < 0x80 && cell.background == background_ &&
                      (cell.glyph == U' ' || cell.foreground == foreground_);
        }
        if (rewrite) {
            for (int c = cursorColumn_; c < column; ++c) {
                out += static_cast<char>(frame.at(row, c).glyph);
            }
        } else {
            out += "\x1b[";
            if (gap > 1) {
                out += std::to_string(gap);
            }
            out += 'C';
        }
        cursorColumn_ = column;
        return;
    }
    moveTo(out, row, column);
}

void FrameWriter::setColours(std::string& out, const TerminalCell& cell)
{
    const bool newForeground = foreground_ != cell.foreground;
    const bool newBackground = background_ != cell.background;
    if (!newForeground && !newBackground) {
        return;
    }
    out += "\x1b[";
    if (newForeground) {
        out += std::to_string(sgrForeground(cell.foreground));
    }
    if (newBackground) {
        if (newForeground) {
            out += ';';
        }
        out += std::to_string(sgrBackground(cell.background));
    }
    out += 'm';
    foreground_ = cell.foreground;
    background_ = cell.background;
}

void FrameWriter::putCell(std::string& out, const TerminalFrame& frame, int row, int column, TerminalSize size)
{
    advanceTo(out, frame, row, column);
    const TerminalCell& cell = frame.at(row, column);
    setColours(out, cell);
    appendUtf8(out, cell.glyph);
    if (column >= size.columns) {
        // At the right edge the terminal's cursor waits to wrap: unknown.
        cursorRow_ = -1;
        cursorColumn_ = -1;
    } else {
        ++cursorColumn_;
    }
}

std::string FrameWriter::write(const TerminalFrame& frame, TerminalSize size)
{
    if (size.rows < frame.rows || size.columns < frame.columns) {
        return writeNotice(frame, size);
    }
    const bool whole = !valid_ || shown_.rows != frame.rows || shown_.columns != frame.columns ||
                       shown_.background != frame.background;
    std::string body;
    if (whole) {
        // Reset the colours and clear in the frame's background; then every
        // cell that is not a blank on that background.
        shown_.rows = frame.rows;
        shown_.columns = frame.columns;
        shown_.cells.assign(frame.cells.size(), TerminalCell{U' ', 7, frame.background});
        body += "\x1b[0;";
        body += std::to_string(sgrBackground(frame.background));
        body += "m\x1b[2J";
        foreground_ = -1;
        background_ = frame.background;
        cursorRow_ = -1;
        cursorColumn_ = -1;
    }
    for (int row = 1; row <= frame.rows; ++row) {
        for (int column = 1; column <= frame.columns; ++column) {
            if (looksDifferent(frame.at(row, column), shown_.at(row, column))) {
                putCell(body, frame, row, column, size);
            }
        }
    }

    std::string out;
    if (!body.empty() && cursorVisible_) {
        out += kHideCursor;
        cursorVisible_ = false;
    }
    out += body;
    if (frame.showCursor) {
        if (cursorRow_ != frame.cursorRow || cursorColumn_ != frame.cursorColumn) {
            moveTo(out, frame.cursorRow, frame.cursorColumn);
        }
        if (!cursorVisible_) {
            out += kShowCursor;
            cursorVisible_ = true;
        }
    } else if (cursorVisible_) {
        out += kHideCursor;
        cursorVisible_ = false;
    }
    shown_ = frame;
    valid_ = true;
    if (out.empty()) {
        return out;
    }
    return std::string(kBeginFrame) + out + std::string(kEndFrame);
}

std::vector<std::string> FrameWriter::tooSmallNotice(int rows, int columns, TerminalSize size)
{
    return {
        "Please make this window larger.",
        "The game needs " + std::to_string(columns) + " columns and " + std::to_string(rows) + " rows;",
        "this one has " + std::to_string(size.columns) + " columns and " + std::to_string(size.rows) + " rows.",
    };
}

std::string FrameWriter::writeNotice(const TerminalFrame& frame, TerminalSize size)
{
    if (noticeShown_ && noticeSize_ == size) {
        return {};
    }
    std::string out(kBeginFrame);
    out += "\x1b[0m\x1b[2J";
    const auto lines = tooSmallNotice(frame.rows, frame.columns, size);
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < size.rows; ++i) {
        out += "\x1b[" + std::to_string(i + 1) + ";1H";
        out += lines[i].substr(0, static_cast<std::size_t>(std::max(size.columns, 0)));
    }
    if (cursorVisible_) {
        out += kHideCursor;
        cursorVisible_ = false;
    }
    out += kEndFrame;
    // Whatever the window shows now, the game's frame must be written whole
    // once it fits.
    invalidate();
    noticeShown_ = true;
    noticeSize_ = size;
    shown_ = frame;
    return out;
}

} // namespace rqpa
