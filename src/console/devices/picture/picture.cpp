#include "console/devices/picture/picture.h"

#include "console/devices/picture/console_font.h"

#include <algorithm>
#include <array>

namespace rqpa {
namespace {

constexpr std::array<std::uint32_t, 16> kConsoleColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The text cursor: the two scan lines above the bottom one of a cell.
constexpr int kCursorLines = 2;

// Room the desktop needs above and below the picture for the window's title
// bar and frame; side borders are thin enough to go without.
constexpr int kFrameAllowance = 64;

} // namespace

std::uint32_t consoleRgb(std::uint8_t colour) { return kConsoleColours[colour & 15]; }

void renderScreen(const Screen& screen, bool textCursor, Picture& picture)
{
    const ModeGeometry& geometry = screen.geometry();
    const ConsoleFont font = consoleFont(geometry.cellHeight == 16 ? GlyphHeight::Sixteen : GlyphHeight::Eight);
    picture.width = geometry.pixelWidth();
    picture.height = geometry.pixelHeight();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));

    const std::uint32_t background = consoleRgb(screen.backgroundColour());
    const auto lineOf = [&](int y) {
        return picture.pixels.begin() + static_cast<long>(y) * picture.width;
    };
    for (int row = 1; row <= geometry.rows; ++row) {
        for (int column = 1; column <= geometry.columns; ++column) {
            const Cell& cell = screen.cell(row, column);
            const std::uint32_t ink = consoleRgb(screen.displayColour(cell.colour));
            const auto glyph = font.glyph(cell.byte);
            const int x0 = (column - 1) * geometry.cellWidth;
            const int y0 = (row - 1) * geometry.cellHeight;
            for (int y = 0; y < geometry.cellHeight; ++y) {
                const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
                auto out = lineOf(y0 + y) + x0;
                for (int x = 0; x < ConsoleFont::kWidth; ++x) {
                    out[x] = (bits & (0x80 >> x)) != 0 ? ink : background;
                }
            }
        }
    }

    if (geometry.graphics()) {
        for (int y = 0; y < picture.height; ++y) {
            auto out = lineOf(y);
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t value = screen.pixel(x, y);
                if (value != Screen::kNoPixel) {
                    out[x] = consoleRgb(screen.displayColour(value));
                }
            }
        }
    } else if (textCursor) {
        const int row = screen.cursorRow();
        const int column = screen.cursorColumn();
        const std::uint32_t ink = consoleRgb(screen.displayColour(screen.cell(row, column).colour));
        const int x0 = (column - 1) * geometry.cellWidth;
        const int bottom = row * geometry.cellHeight - 1;
        for (int y = bottom - kCursorLines; y < bottom; ++y) {
            std::fill_n(lineOf(y) + x0, geometry.cellWidth, ink);
        }
    }
}

bool ScreenPicture::update(const Screen& screen)
{
    if (version_ == screen.version() && cursorRow_ == screen.cursorRow() && cursorColumn_ == screen.cursorColumn()) {
        return false;
    }
    renderScreen(screen, true, picture_);
    version_ = screen.version();
    cursorRow_ = screen.cursorRow();
    cursorColumn_ = screen.cursorColumn();
    return true;
}

int windowScale(int desktopWidth, int desktopHeight)
{
    const int scale = std::min(desktopWidth / kDisplayWidth, (desktopHeight - kFrameAllowance) / kDisplayHeight);
    return std::max(scale, 1);
}

} // namespace rqpa
