/*
 * Turns the console screen into the grid of terminal cells to show, drawing pixel graphics as line
 * glyphs. For each screen cell, a printed character wins; otherwise, on a graphics screen, the
 * pixels in the cell are reduced to the sides a stroke leaves by, its colour and the halves it
 * touches, and a glyph is picked from those. These reductions are kept between calls with a stamp
 * per cell, so a composer that is reused reads again only the pixels of cells whose own or
 * neighbouring stamps moved.
 */
#include "console/devices/terminal/frame_composer.h"

#include "console/cp437.h"

#include <algorithm>
#include <array>

namespace rqpa {
namespace {

// Zero, the space and 255 (the no-break space of code page 437) all look empty, so a line drawn
// through such a cell may show.
bool printed(std::uint8_t byte) { return byte != 0 && byte != ' ' && byte != 255; }

} // namespace

// Row and column count from 1 and must lie on the screen. A cell without drawn pixels comes back
// with kDrawn clear, which compose() takes as blank.
FrameComposer::Lines FrameComposer::linesOf(const Screen& screen, int row, int column) const
{
    const ModeGeometry& g = screen.geometry();
    const int width = g.pixelWidth();
    const int height = g.pixelHeight();
    // Pixel bounds are inclusive: with cells 8 pixels wide, column 3 covers x 16 to 23 and its
    // right half starts at 20.
    const int x0 = (column - 1) * g.cellWidth;
    const int y0 = (row - 1) * g.cellHeight;
    const int x1 = x0 + g.cellWidth - 1;
    const int y1 = y0 + g.cellHeight - 1;
    const int middle = x0 + g.cellWidth / 2;

    Lines lines;
    std::array<int, 256> counts{};
    bool drawn = false;
    // The bounds start inside out, so the first drawn pixel sets both ends.
    int minX = x1, maxX = x0, minY = y1, maxY = y0;
    // Where the stroke crosses the top or bottom edge. The last crossing found stays, so one at
    // the bottom normally overrides one at the top.
    int verticalX = -1;
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* pixels = screen.pixelRow(y);
        const std::uint8_t* above = y > 0 ? screen.pixelRow(y - 1) : nullptr;
        const std::uint8_t* below = y + 1 < height ? screen.pixelRow(y + 1) : nullptr;
        for (int x = x0; x <= x1; ++x) {
            const std::uint8_t value = pixels[x];
            if (value == Screen::kNoPixel) {
                continue;
            }
            drawn = true;
            ++counts[value];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            // A line leaves the cell where a pixel on its edge has a drawn
            // neighbour in the next cell.
            if (x == x0 && x > 0 && pixels[x - 1] != Screen::kNoPixel) {
                lines.sides |= art::kLeft;
            }
            if (x == x1 && x + 1 < width && pixels[x + 1] != Screen::kNoPixel) {
                lines.sides |= art::kRight;
            }
            if (y == y0 && above != nullptr && above[x] != Screen::kNoPixel) {
                lines.sides |= art::kUp;
                verticalX = x;
            }
            if (y == y1 && below != nullptr && below[x] != Screen::kNoPixel) {
                lines.sides |= art::kDown;
                verticalX = x;
            }
        }
    }
    // Must come before the shape test, which would otherwise work on the inside-out bounds.
    if (!drawn) {
        return lines;
    }
    lines.sides |= art::kDrawn;
    if ((lines.sides & art::kSides) == 0) {
        // A stroke that stays inside its cell: by its shape.
        const int across = maxX - minX;
        const int down = maxY - minY;
        // As wide as it is high, a single pixel for instance, it gets no sides and becomes a dot.
        lines.sides |= across > down ? art::kLeft | art::kRight : down > across ? art::kUp | art::kDown : 0;
        verticalX = (minX + maxX) / 2;
    }
    lines.verticalOnRight = verticalX >= middle;
    lines.leftHalf = minX < middle;
    lines.rightHalf = maxX >= middle;
    int best = 0;
    for (int value = 0; value < 256; ++value) {
        // Strictly greater, so a tie goes to the lowest colour value.
        if (counts[static_cast<std::size_t>(value)] > counts[static_cast<std::size_t>(best)]) {
            best = value;
        }
    }
    lines.colour = static_cast<std::uint8_t>(best);
    return lines;
}

TerminalFrame FrameComposer::compose(const Screen& screen, bool showCursor)
{
    // Screens of up to 40 columns get two terminal columns for each cell.
    const int widthOfCell = screen.columns() <= 40 ? 2 : 1;
    TerminalFrame frame;
    frame.rows = screen.rows();
    frame.columns = screen.columns() * widthOfCell;
    frame.background = screen.backgroundColour();
    frame.doubleCells = widthOfCell == 2;
    frame.cells.assign(static_cast<std::size_t>(frame.rows * frame.columns), TerminalCell{U' ', 7, frame.background});

    const bool graphics = screen.geometry().graphics();
    const std::size_t cellCount = static_cast<std::size_t>(screen.rows() * screen.columns());
    // The kept lines are tied to the mode and cell count, not to a particular screen, so one
    // composer should follow one screen.
    if (graphics && (mode_ != screen.mode() || lines_.size() != cellCount)) {
        mode_ = screen.mode();
        lines_.assign(cellCount, Lines{});
        stamps_.assign(cellCount, 0);
    }
    // Places off the screen count as 0, so they never raise the maximum taken below.
    const auto stampAt = [&](int row, int column) {
        return row < 1 || column < 1 || row > screen.rows() || column > screen.columns()
                   ? std::uint64_t{0}
                   : screen.pixelStamp(row, column);
    };

    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            const Cell& cell = screen.cell(row, column);
            TerminalCell shown{U' ', screen.displayColour(cell.colour), frame.background, 0};
            TerminalCell after = shown; // the second column of a double cell
            if (printed(cell.byte)) {
                shown.glyph = cp437ToUnicode(cell.byte);
            } else if (graphics) {
                // The line through a cell depends on its own pixels and on
                // those at the edges of its four neighbours.
                const std::size_t index = static_cast<std::size_t>((row - 1) * screen.columns() + (column - 1));
                const std::uint64_t stamp =
                    std::max({stampAt(row, column), stampAt(row - 1, column), stampAt(row + 1, column),
                              stampAt(row, column - 1), stampAt(row, column + 1)});
                // A reset entry also holds stamp 0, so 0 can't prove that its lines were worked
                // out; such cells are read every time.
                if (stamps_[index] != stamp || stamp == 0) {
                    lines_[index] = linesOf(screen, row, column);
                    stamps_[index] = stamp;
                }
                const Lines& lines = lines_[index];
                if ((lines.sides & art::kDrawn) != 0) {
                    const std::uint8_t sides = lines.sides & art::kSides;
                    shown.foreground = screen.displayColour(lines.colour);
                    after.foreground = shown.foreground;
                    constexpr std::uint8_t across = art::kLeft | art::kRight;
                    if (widthOfCell == 1) {
                        shown.glyph = sides == 0 ? kDot : boxGlyph(sides);
                        shown.lines = lines.sides;
                    } else if ((sides & (art::kUp | art::kDown)) != 0) {
                        // The stroke in its half; the other half carries on
                        // the line that passes through it.
                        TerminalCell& stroke = lines.verticalOnRight ? after : shown;
                        TerminalCell& other = lines.verticalOnRight ? shown : after;
                        stroke.glyph = boxGlyph(sides);
                        stroke.lines = lines.sides;
                        const bool through = (sides & (lines.verticalOnRight ? art::kLeft : art::kRight)) != 0;
                        if (through) {
                            other.glyph = kHorizontalLine;
                            other.lines = art::kDrawn | across;
                        }
                    } else {
                        // A line entering from the left and ending before the middle fills the
                        // first column only.
                        const bool left = lines.leftHalf || (sides & art::kLeft) != 0;
                        const bool right = lines.rightHalf || (sides & art::kRight) != 0;
                        const char32_t glyph = sides == 0 ? kDot : kHorizontalLine;
                        const std::uint8_t bits = sides == 0 ? art::kDrawn : art::kDrawn | across;
                        if (left) {
                            shown.glyph = glyph;
                            shown.lines = bits;
                        }
                        // A dot reaching over both halves is put once, in the left one.
                        if (right && (sides != 0 || !left)) {
                            after.glyph = glyph;
                            after.lines = bits;
                        }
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
    // The cursor goes to the first half of a double cell: screen column 5 becomes 9.
    frame.cursorColumn = (screen.cursorColumn() - 1) * widthOfCell + 1;
    return frame;
}

TerminalFrame composeFrame(const Screen& screen, bool showCursor)
{
    // A new composer has nothing kept, so every graphics cell without a character is read from its
    // pixels.
    FrameComposer composer;
    return composer.compose(screen, showCursor);
}

} // namespace rqpa
