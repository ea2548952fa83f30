#pragma once
// How the window and the page show the screen model, without either: the
// picture of a screen in the console's colours at the screen's own pixel
// size, drawn again only where the screen changed.

#include "console/screen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rqpa {

// The console colour 0..15 as 0xRRGGBB.
std::uint32_t consoleRgb(std::uint8_t colour);

// The value a picture holds for each console colour 0..15: by default
// 0xRRGGBB (consoleRgb); a device may choose the values its output takes
// as they are, as the page's canvas does.
using Palette = std::array<std::uint32_t, 16>;
Palette consolePalette();

// A picture, one palette value a pixel (0xRRGGBB by default), row after row
// from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The screen at its own size: 640x480 in mode 12, 320x200 in mode 1, 640x200
// in mode 2, cells of 8x16 in the text mode (640x400, or 320x400 with 40
// columns). Each cell is the background with its glyph in its colour; drawn
// pixels lie over the cells. `textCursor` adds the text mode's cursor, an
// underline in the colour of its cell. Reuses the picture's memory.
void renderScreen(const Screen& screen, bool textCursor, Picture& picture, const Palette& palette = consolePalette());

// Rows y of a picture with top <= y < bottom.
struct RowSpan {
    int top = 0;
    int bottom = 0;
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// The picture of the console's screen as a device last made it, with the
// text cursor. Each update draws again only the cells that changed since the
// last one (their bytes, colours or drawn pixels, the cursor's old and new
// cell); a new mode, palette or background draws it all.
class ScreenPicture {
public:
    // A picture in the given palette's values.
    explicit ScreenPicture(const Palette& palette = consolePalette()) : palette_(palette) {}

    // True when anything of the picture was drawn again from `screen`.
    bool update(const Screen& screen);
    // The rows the last update drew again, top to bottom, no two touching:
    // all that a device needs to send on. Empty when it drew nothing.
    const std::vector<RowSpan>& changedRows() const { return changed_; }
    // Whether the last update may have changed the screen's characters: a
    // cell's byte changed, or the picture was made whole. A frame that only
    // changed colours, drawn pixels or the cursor leaves them as they were.
    bool charactersChanged() const { return charactersChanged_; }
    // The next update makes the picture again, whatever it is made from.
    void forget() { version_.reset(); }
    const Picture& picture() const { return picture_; }

private:
    void drawAll(const Screen& screen);

    Palette palette_;
    Picture picture_;
    std::optional<std::uint64_t> version_;
    ModeGeometry geometry_{};
    std::array<std::uint8_t, 16> colours_{};
    std::vector<Cell> cells_;
    std::vector<std::uint64_t> stamps_;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    std::vector<RowSpan> changed_;
    bool charactersChanged_ = false;
};

// Every picture stands for a 4:3 screen of 640x480.
constexpr int kDisplayWidth = 640;
constexpr int kDisplayHeight = 480;

// The whole factor the window opens with on a desktop whose usable area is
// the given size, leaving room for the window's frame; at least 1.
int windowScale(int desktopWidth, int desktopHeight);

} // namespace rqpa
