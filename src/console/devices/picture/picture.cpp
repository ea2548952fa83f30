#include "console/devices/picture/picture.h"

#include "console/console_colours.h"
#include "console/devices/picture/console_font.h"

#include <algorithm>
#include <array>

namespace rqpa {
namespace {

// The text cursor: the two scan lines above the bottom one of a cell.
constexpr int kCursorLines = 2;

// Room the desktop needs above and below the picture for the window's title
// bar and frame; side borders are thin enough to go without.
constexpr int kFrameAllowance = 64;

} // namespace

std::uint32_t consoleRgb(std::uint8_t colour) { return kConsoleColours[colour & 15]; }

Palette consolePalette() { return kConsoleColours; }

namespace {

// The console colour of each colour value of the screen's mode.
std::array<std::uint8_t, 16> displayColours(const Screen& screen)
{
    std::array<std::uint8_t, 16> colours{};
    for (std::size_t value = 0; value < colours.size(); ++value) {
        colours[value] = screen.displayColour(static_cast<std::uint8_t>(value));
    }
    return colours;
}

// Draws the cell (row, column) of the screen, in the palette's values, into
// the picture, which has the screen's size: the background, the glyph in
// its colour, the drawn pixels over them, and the text cursor where
// `textCursor` asks for it.
void drawCell(const Screen& screen, const ConsoleFont& font, const Palette& palette, bool textCursor, int row, int column,
              Picture& picture)
{
    const ModeGeometry& geometry = screen.geometry();
    const Cell& cell = screen.cell(row, column);
    const std::uint32_t background = palette[screen.backgroundColour() & 15];
    const std::uint32_t ink = palette[screen.displayColour(cell.colour) & 15];
    const auto glyph = font.glyph(cell.byte);
    const int x0 = (column - 1) * geometry.cellWidth;
    const int y0 = (row - 1) * geometry.cellHeight;
    const bool cursor = textCursor && !geometry.graphics() && row == screen.cursorRow() && column == screen.cursorColumn();
    for (int y = 0; y < geometry.cellHeight; ++y) {
        std::uint32_t* out = &picture.pixels[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(picture.width) +
                                             static_cast<std::size_t>(x0)];
        const bool underline = cursor && y >= geometry.cellHeight - 1 - kCursorLines && y < geometry.cellHeight - 1;
        const std::uint8_t bits = underline ? 0xFF : glyph[static_cast<std::size_t>(y)];
        for (int x = 0; x < ConsoleFont::kWidth; ++x) {
            out[x] = (bits & (0x80 >> x)) != 0 ? ink : background;
        }
        if (geometry.graphics()) {
            const std::uint8_t* drawn = screen.pixelRow(y0 + y) + x0;
            for (int x = 0; x < geometry.cellWidth; ++x) {
                if (drawn[x] != Screen::kNoPixel) {
                    out[x] = palette[screen.displayColour(drawn[x]) & 15];
                }
            }
        }
    }
}

ConsoleFont fontFor(const ModeGeometry& geometry)
{
    return consoleFont(geometry.cellHeight == 16 ? GlyphHeight::Sixteen : GlyphHeight::Eight);
}

} // namespace

void renderScreen(const Screen& screen, bool textCursor, Picture& picture, const Palette& palette)
{
    const ModeGeometry& geometry = screen.geometry();
    const ConsoleFont font = fontFor(geometry);
    picture.width = geometry.pixelWidth();
    picture.height = geometry.pixelHeight();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int row = 1; row <= geometry.rows; ++row) {
        for (int column = 1; column <= geometry.columns; ++column) {
            drawCell(screen, font, palette, textCursor, row, column, picture);
        }
    }
}

void ScreenPicture::drawAll(const Screen& screen)
{
    renderScreen(screen, true, picture_, palette_);
    geometry_ = screen.geometry();
    colours_ = displayColours(screen);
    cells_.clear();
    stamps_.clear();
    for (int row = 1; row <= geometry_.rows; ++row) {
        for (int column = 1; column <= geometry_.columns; ++column) {
            cells_.push_back(screen.cell(row, column));
            stamps_.push_back(screen.pixelStamp(row, column));
        }
    }
    changed_.assign(1, RowSpan{0, picture_.height});
    charactersChanged_ = true;
}

bool ScreenPicture::update(const Screen& screen)
{
    changed_.clear();
    charactersChanged_ = false;
    if (version_ == screen.version() && cursorRow_ == screen.cursorRow() && cursorColumn_ == screen.cursorColumn()) {
        return false;
    }
    const ModeGeometry& geometry = screen.geometry();
    const bool sameMode = version_ && geometry.mode == geometry_.mode && geometry.columns == geometry_.columns &&
                          geometry.rows == geometry_.rows && geometry.cellWidth == geometry_.cellWidth &&
                          geometry.cellHeight == geometry_.cellHeight;
    if (!sameMode || displayColours(screen) != colours_) {
        drawAll(screen);
    } else {
        const ConsoleFont font = fontFor(geometry);
        const bool cursorMoved = cursorRow_ != screen.cursorRow() || cursorColumn_ != screen.cursorColumn();
        std::size_t index = 0;
        for (int row = 1; row <= geometry.rows; ++row) {
            bool rowChanged = false;
            for (int column = 1; column <= geometry.columns; ++column, ++index) {
                const Cell& cell = screen.cell(row, column);
                const std::uint64_t stamp = screen.pixelStamp(row, column);
                const bool cursorHere = cursorMoved && !geometry.graphics() &&
                                        ((row == cursorRow_ && column == cursorColumn_) ||
                                         (row == screen.cursorRow() && column == screen.cursorColumn()));
                if (cell == cells_[index] && stamp == stamps_[index] && !cursorHere) {
                    continue;
                }
                charactersChanged_ = charactersChanged_ || cell.byte != cells_[index].byte;
                cells_[index] = cell;
                stamps_[index] = stamp;
                drawCell(screen, font, palette_, true, row, column, picture_);
                rowChanged = true;
            }
            if (rowChanged) {
                const int top = (row - 1) * geometry.cellHeight;
                if (!changed_.empty() && changed_.back().bottom == top) {
                    changed_.back().bottom = top + geometry.cellHeight;
                } else {
                    changed_.push_back(RowSpan{top, top + geometry.cellHeight});
                }
            }
        }
    }
    version_ = screen.version();
    cursorRow_ = screen.cursorRow();
    cursorColumn_ = screen.cursorColumn();
    return !changed_.empty();
}

int windowScale(int desktopWidth, int desktopHeight)
{
    const int scale = std::min(desktopWidth / kDisplayWidth, (desktopHeight - kFrameAllowance) / kDisplayHeight);
    return std::max(scale, 1);
}

} // namespace rqpa
