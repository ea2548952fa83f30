/*
 * Keeps the screen as row-by-row grids: character cells, a pixel plane in the graphics modes, and
 * one stamp a cell for that plane. setMode sizes them all from the geometry, and the other methods
 * rely on those sizes. Text flows from print through putByte to lineEnd, which calls scrollWindow
 * at the bottom of the text window. Changes to the shown content end in touch, which moves the
 * version; drawing, printing, scrolling and clearing in a graphics mode also renew stamps.
 */
#include "console/screen.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace rqpa {
namespace {

// The start-up display: text mode 0 with 80 columns, in light grey.
constexpr int kStartMode = 0;
constexpr int kStartColumns = 80;
constexpr std::uint8_t kStartForeground = 7;

// The one clock of the pixel stamps (see Screen::pixelStamp).
std::atomic<std::uint64_t> pixelClock{0};

// The first stamp is 1, so 0 is never given out. Relaxed order is enough, because the atomic add
// alone makes each stamp different.
std::uint64_t nextPixelStamp() { return pixelClock.fetch_add(1, std::memory_order_relaxed) + 1; }

} // namespace

// `out` is written only for a known mode. In mode 0 a width other than 40 becomes 80; the other
// modes ignore textColumns.
bool geometryOf(int mode, int textColumns, ModeGeometry& out)
{
    switch (mode) {
    case 0:
        out = {0, textColumns == 40 ? 40 : 80, 25, 8, 16};
        return true;
    case 1:
        out = {1, 40, 25, 8, 8};
        return true;
    case 2:
        out = {2, 80, 25, 8, 8};
        return true;
    case 12:
        out = {12, 80, 30, 8, 16};
        return true;
    default:
        return false;
    }
}

Screen::Screen()
{
    setStartMode();
    // setMode has just cleared this flag, so it must be set afterwards.
    inline_ = true;
}

bool Screen::inStartMode() const { return mode() == kStartMode && columns() == kStartColumns; }

void Screen::setStartMode()
{
    ModeGeometry start{};
    geometryOf(kStartMode, kStartColumns, start);
    setMode(start, kStartForeground);
}

const Cell& Screen::cell(int row, int column) const
{
    assert(row >= 1 && row <= rows() && column >= 1 && column <= columns());
    return cells_[static_cast<std::size_t>((row - 1) * columns() + (column - 1))];
}

Cell& Screen::cellAt(int row, int column)
{
    return cells_[static_cast<std::size_t>((row - 1) * columns() + (column - 1))];
}

std::uint8_t Screen::pixel(int x, int y) const
{
    if (pixels_.empty() || x < 0 || y < 0 || x >= geometry_.pixelWidth() || y >= geometry_.pixelHeight()) {
        return kNoPixel;
    }
    return pixels_[static_cast<std::size_t>(y * geometry_.pixelWidth() + x)];
}

// Masks the value to the mode's range, so kNoPixel would come out as a real colour (15 in mode
// 12); test for it before calling. In mode 1, value 2 of palette 1 is kPalettes[1][1], which is 5,
// magenta.
std::uint8_t Screen::displayColour(std::uint8_t value) const
{
    switch (geometry_.mode) {
    case 1: {
        if ((value & 3) == 0) {
            return cgaBackground_;
        }
        // Palette 0: green, red, brown. Palette 1: cyan, magenta, white.
        static constexpr std::uint8_t kPalettes[2][3] = {{2, 4, 6}, {3, 5, 7}};
        return kPalettes[palette_][(value & 3) - 1];
    }
    case 2:
        return (value & 1) != 0 ? 15 : 0;
    default:
        return value & 15;
    }
}

void Screen::setMode(const ModeGeometry& geometry, std::uint8_t defaultForeground)
{
    geometry_ = geometry;
    cells_.assign(static_cast<std::size_t>(geometry.columns * geometry.rows), Cell{' ', defaultForeground});
    if (geometry.graphics()) {
        pixels_.assign(static_cast<std::size_t>(geometry.pixelWidth() * geometry.pixelHeight()), kNoPixel);
    } else {
        pixels_.clear();
    }
    pixelStamps_.assign(cells_.size(), 0);
    stampAllPixels();
    foreground_ = defaultForeground;
    cgaBackground_ = 0;
    palette_ = 1;
    row_ = 1;
    column_ = 1;
    pendingWrap_ = false;
    inline_ = false;
    touch();
}

void Screen::clear()
{
    std::fill(cells_.begin(), cells_.end(), Cell{' ', foreground_});
    std::fill(pixels_.begin(), pixels_.end(), kNoPixel);
    stampAllPixels();
    row_ = 1;
    column_ = 1;
    pendingWrap_ = false;
    inline_ = false;
    touch();
}

void Screen::setForeground(std::uint8_t value)
{
    foreground_ = value;
}

// The stored pixel values stay the same while their shown colours change, so the version moves but
// no stamp does.
void Screen::setCgaColors(std::uint8_t background, int palette)
{
    cgaBackground_ = background & 15;
    palette_ = palette & 1;
    touch();
}

void Screen::locate(int row, int column)
{
    row_ = std::clamp(row, 1, rows());
    column_ = std::clamp(column, 1, columns());
    pendingWrap_ = false;
}

void Screen::print(std::string_view bytes)
{
    // With the cursor at column 75 of 80, six places are left, so seven bytes start on the next
    // row. After a filled row none are left, though column_ still says 80. An empty piece never
    // moves the cursor.
    const int rest = pendingWrap_ ? 0 : columns() - column_ + 1;
    const bool atRowStart = column_ == 1 && !pendingWrap_;
    if (!atRowStart && static_cast<int>(bytes.size()) > rest) {
        lineEnd();
    }
    for (const char c : bytes) {
        putByte(static_cast<std::uint8_t>(c));
    }
}

void Screen::putByte(std::uint8_t byte)
{
    if (pendingWrap_) {
        lineEnd();
    }
    Cell& target = cellAt(row_, column_);
    target = Cell{byte, foreground_};
    if (!pixels_.empty()) {
        // A printed character paints its whole cell over any drawing there.
        const int x0 = (column_ - 1) * geometry_.cellWidth;
        const int y0 = (row_ - 1) * geometry_.cellHeight;
        for (int y = y0; y < y0 + geometry_.cellHeight; ++y) {
            auto line = pixels_.begin() + y * geometry_.pixelWidth() + x0;
            std::fill(line, line + geometry_.cellWidth, kNoPixel);
        }
        stampPixels(row_, column_);
    }
    if (column_ == columns()) {
        pendingWrap_ = true;
    } else {
        ++column_;
    }
    touch();
}

void Screen::lineEnd()
{
    pendingWrap_ = false;
    column_ = 1;
    const int windowLast = rows() - 1;
    // With 25 rows the window ends at row 24. A cursor that locate put on row 25 also scrolls the
    // window and lands on row 24.
    if (row_ >= windowLast) {
        scrollWindow();
        row_ = windowLast;
    } else {
        ++row_;
    }
    touch();
}

void Screen::eraseBack()
{
    // After a filled row the cursor still stands on the last byte's cell, so only the flag is
    // dropped.
    if (pendingWrap_) {
        pendingWrap_ = false;
    } else if (column_ > 1) {
        --column_;
    } else if (row_ > 1) {
        --row_;
        column_ = columns();
    } else {
        return;
    }
    cellAt(row_, column_) = Cell{' ', foreground_};
    touch();
}

void Screen::scrollWindow()
{
    const int windowRows = rows() - 1;
    const auto rowCells = static_cast<std::size_t>(columns());
    // For 80 x 25, cells 80..1919 move to 0..1839 and 1840..1919 turn blank, while row 25 stays.
    // The ranges overlap, which std::copy allows because the target starts before the source.
    std::copy(cells_.begin() + static_cast<long>(rowCells),
              cells_.begin() + static_cast<long>(rowCells * static_cast<std::size_t>(windowRows)), cells_.begin());
    std::fill(cells_.begin() + static_cast<long>(rowCells * static_cast<std::size_t>(windowRows - 1)),
              cells_.begin() + static_cast<long>(rowCells * static_cast<std::size_t>(windowRows)),
              Cell{' ', foreground_});
    if (!pixels_.empty()) {
        const auto band = static_cast<std::size_t>(geometry_.pixelWidth() * geometry_.cellHeight);
        std::copy(pixels_.begin() + static_cast<long>(band),
                  pixels_.begin() + static_cast<long>(band * static_cast<std::size_t>(windowRows)), pixels_.begin());
        std::fill(pixels_.begin() + static_cast<long>(band * static_cast<std::size_t>(windowRows - 1)),
                  pixels_.begin() + static_cast<long>(band * static_cast<std::size_t>(windowRows)), kNoPixel);
        stampAllPixels();
    }
}

void Screen::setPixel(int x, int y, std::uint8_t value)
{
    if (pixels_.empty() || x < 0 || y < 0 || x >= geometry_.pixelWidth() || y >= geometry_.pixelHeight()) {
        return;
    }
    pixels_[static_cast<std::size_t>(y * geometry_.pixelWidth() + x)] = value;
    // With 8 x 8 cells, pixel (17, 9) lies in row 9 / 8 + 1 = 2 and column 17 / 8 + 1 = 3.
    stampPixels(y / geometry_.cellHeight + 1, x / geometry_.cellWidth + 1);
    touch();
}

void Screen::stampAllPixels()
{
    std::fill(pixelStamps_.begin(), pixelStamps_.end(), nextPixelStamp());
}

void Screen::stampPixels(int row, int column)
{
    pixelStamps_[static_cast<std::size_t>((row - 1) * columns() + (column - 1))] = nextPixelStamp();
}

std::string Screen::rowText(int row) const
{
    std::string text;
    for (int column = 1; column <= columns(); ++column) {
        text.push_back(static_cast<char>(cell(row, column).byte));
    }
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace rqpa
