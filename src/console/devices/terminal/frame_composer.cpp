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

namespace {

// What the pixels of one cell hold: their colours, their extent, and the
// sides where a line leaves the cell.
struct CellPixels {
    std::array<int, 256> counts{};
    bool drawn = false;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    std::uint8_t sides = 0;
    int verticalX = -1; // where a line leaves by the top or the bottom
};

// One pixel row of a cell, from x0 to x1, with the row above it where it
// is the cell's top row and the row below where it is its bottom row (none
// otherwise, and none beyond the screen's edges).
void scanRow(CellPixels& found, int y, const std::uint8_t* pixels, const std::uint8_t* above,
             const std::uint8_t* below, int x0, int x1, int width)
{
    for (int x = x0; x <= x1; ++x) {
        const std::uint8_t value = pixels[x];
        if (value == Screen::kNoPixel) {
            continue;
        }
        found.drawn = true;
        ++found.counts[value];
        found.minX = std::min(found.minX, x);
        found.maxX = std::max(found.maxX, x);
        found.minY = std::min(found.minY, y);
        found.maxY = std::max(found.maxY, y);
        // A line leaves the cell where a pixel on its edge has a drawn
        // neighbour in the next cell.
        if (x == x0 && x > 0 && pixels[x - 1] != Screen::kNoPixel) {
            found.sides |= art::kLeft;
        }
        if (x == x1 && x + 1 < width && pixels[x + 1] != Screen::kNoPixel) {
            found.sides |= art::kRight;
        }
        if (above != nullptr && above[x] != Screen::kNoPixel) {
            found.sides |= art::kUp;
            found.verticalX = x;
        }
        if (below != nullptr && below[x] != Screen::kNoPixel) {
            found.sides |= art::kDown;
            found.verticalX = x;
        }
    }
}

// The colour most of the pixels have.
std::uint8_t mostCommon(const std::array<int, 256>& counts)
{
    std::size_t best = 0;
    for (std::size_t value = 1; value < counts.size(); ++value) {
        if (counts[value] > counts[best]) {
            best = value;
        }
    }
    return static_cast<std::uint8_t>(best);
}

} // namespace

FrameComposer::Lines FrameComposer::linesOf(const Screen& screen, int row, int column) const
{
    const ModeGeometry& g = screen.geometry();
    const int height = g.pixelHeight();
    const int x0 = (column - 1) * g.cellWidth;
    const int y0 = (row - 1) * g.cellHeight;
    const int x1 = x0 + g.cellWidth - 1;
    const int y1 = y0 + g.cellHeight - 1;
    const int middle = x0 + g.cellWidth / 2;

    CellPixels found;
    found.minX = x1;
    found.maxX = x0;
    found.minY = y1;
    found.maxY = y0;
    for (int y = y0; y <= y1; ++y) {
        // Only the cell's top and bottom rows look beyond it.
        const std::uint8_t* above = y == y0 && y > 0 ? screen.pixelRow(y - 1) : nullptr;
        const std::uint8_t* below = y == y1 && y + 1 < height ? screen.pixelRow(y + 1) : nullptr;
        scanRow(found, y, screen.pixelRow(y), above, below, x0, x1, g.pixelWidth());
    }
    Lines lines;
    if (!found.drawn) {
        return lines;
    }
    lines.sides = found.sides | art::kDrawn;
    int verticalX = found.verticalX;
    if ((lines.sides & art::kSides) == 0) {
        // A stroke that stays inside its cell: by its shape.
        const int across = found.maxX - found.minX;
        const int down = found.maxY - found.minY;
        lines.sides |= across > down ? art::kLeft | art::kRight : down > across ? art::kUp | art::kDown : 0;
        verticalX = (found.minX + found.maxX) / 2;
    }
    lines.verticalOnRight = verticalX >= middle;
    lines.leftHalf = found.minX < middle;
    lines.rightHalf = found.maxX >= middle;
    lines.colour = mostCommon(found.counts);
    return lines;
}

void FrameComposer::start(const Screen& screen)
{
    widthOfCell_ = screen.columns() <= 40 ? 2 : 1;
    std::array<std::uint8_t, 16> colours{};
    for (std::size_t value = 0; value < colours.size(); ++value) {
        colours[value] = screen.displayColour(static_cast<std::uint8_t>(value));
    }
    const std::uint8_t background = screen.backgroundColour();
    const int columns = screen.columns() * widthOfCell_;
    const std::size_t cellCount = static_cast<std::size_t>(screen.rows() * screen.columns());
    const bool sameScreen = frame_.rows == screen.rows() && frame_.columns == columns &&
                            frame_.background == background && colours == colours_ &&
                            made_.size() == cellCount;
    if (sameScreen && screen.geometry().graphics()) {
        return;
    }
    colours_ = colours;
    frame_.rows = screen.rows();
    frame_.columns = columns;
    frame_.background = background;
    frame_.doubleCells = widthOfCell_ == 2;
    frame_.cells.assign(static_cast<std::size_t>(frame_.rows * frame_.columns), TerminalCell{U' ', 7, background});
    made_.assign(cellCount, Made{});
}

void FrameComposer::put(int row, int column, const CellPair& cells)
{
    TerminalCell* at = &frame_.at(row, (column - 1) * widthOfCell_ + 1);
    at[0] = cells[0];
    if (widthOfCell_ == 2) {
        at[1] = cells[1];
    }
}

void FrameComposer::composeText(const Screen& screen)
{
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            const Cell& cell = screen.cell(row, column);
            const TerminalCell shown{printed(cell.byte) ? cp437ToUnicode(cell.byte) : U' ',
                                     colours_[cell.colour & 15], frame_.background, 0};
            put(row, column, {shown, TerminalCell{U' ', shown.foreground, frame_.background, 0}});
        }
    }
}

void FrameComposer::composeGraphics(const Screen& screen)
{
    // The cells that changed, by their pixel stamp or their character, and
    // their four neighbours: the line through a cell depends on its own
    // pixels and on those at the edges of theirs.
    const int rows = screen.rows();
    const int columns = screen.columns();
    remake_.assign(made_.size(), 0);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const std::size_t index = static_cast<std::size_t>((row - 1) * columns + (column - 1));
            const Made now{screen.pixelStamp(row, column), screen.cell(row, column)};
            Made& made = made_[index];
            if (made.stamp == now.stamp && now.stamp != 0 && made.cell == now.cell) {
                continue;
            }
            made = now;
            remake_[index] = 1;
            remake_[index - (column > 1 ? 1 : 0)] = 1;
            remake_[index + (column < columns ? 1 : 0)] = 1;
            remake_[index - (row > 1 ? static_cast<std::size_t>(columns) : 0)] = 1;
            remake_[index + (row < rows ? static_cast<std::size_t>(columns) : 0)] = 1;
        }
    }
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const std::size_t index = static_cast<std::size_t>((row - 1) * columns + (column - 1));
            if (remake_[index] != 0) {
                put(row, column, graphicsCell(screen, row, column, made_[index].cell));
            }
        }
    }
}

FrameComposer::CellPair FrameComposer::graphicsCell(const Screen& screen, int row, int column, const Cell& cell)
{
    const TerminalCell blank{U' ', colours_[cell.colour & 15], frame_.background, 0};
    if (printed(cell.byte)) {
        return {TerminalCell{cp437ToUnicode(cell.byte), blank.foreground, blank.background, 0}, blank};
    }
    const Lines lines = linesOf(screen, row, column);
    if ((lines.sides & art::kDrawn) == 0) {
        return {blank, blank};
    }
    return artCells(lines);
}

FrameComposer::CellPair FrameComposer::artCells(const Lines& lines) const
{
    const TerminalCell blank{U' ', colours_[lines.colour & 15], frame_.background, 0};
    if (widthOfCell_ == 2) {
        return doubleArtCells(lines, blank);
    }
    const std::uint8_t sides = lines.sides & art::kSides;
    TerminalCell shown = blank;
    shown.glyph = sides == 0 ? kDot : boxGlyph(sides);
    shown.lines = lines.sides;
    return {shown, blank};
}

// A double cell: a vertical stroke in its half, the other half carrying on
// the line that passes through it; a horizontal stroke, or a dot, in the
// halves its pixels reach.
FrameComposer::CellPair FrameComposer::doubleArtCells(const Lines& lines, TerminalCell blank) const
{
    constexpr std::uint8_t across = art::kDrawn | art::kLeft | art::kRight;
    const std::uint8_t sides = lines.sides & art::kSides;
    CellPair cells{blank, blank};
    if ((sides & (art::kUp | art::kDown)) != 0) {
        const std::size_t stroke = lines.verticalOnRight ? 1 : 0;
        cells[stroke].glyph = boxGlyph(sides);
        cells[stroke].lines = lines.sides;
        if ((sides & (lines.verticalOnRight ? art::kLeft : art::kRight)) != 0) {
            cells[1 - stroke].glyph = kHorizontalLine;
            cells[1 - stroke].lines = across;
        }
        return cells;
    }
    const bool left = lines.leftHalf || (sides & art::kLeft) != 0;
    const bool right = lines.rightHalf || (sides & art::kRight) != 0;
    const TerminalCell stroke{sides == 0 ? kDot : kHorizontalLine, blank.foreground, blank.background,
                              sides == 0 ? art::kDrawn : across};
    if (left) {
        cells[0] = stroke;
    }
    if (right && (sides != 0 || !left)) {
        cells[1] = stroke;
    }
    return cells;
}

TerminalFrame FrameComposer::compose(const Screen& screen, bool showCursor)
{
    start(screen);
    if (screen.geometry().graphics()) {
        composeGraphics(screen);
    } else {
        composeText(screen);
    }
    frame_.showCursor = showCursor;
    frame_.cursorRow = screen.cursorRow();
    frame_.cursorColumn = (screen.cursorColumn() - 1) * widthOfCell_ + 1;
    return frame_;
}

TerminalFrame composeFrame(const Screen& screen, bool showCursor)
{
    // A new composer has nothing kept, so every graphics cell without a character is read from its
    // pixels.
    FrameComposer composer;
    return composer.compose(screen, showCursor);
}

} // namespace rqpa
