#pragma once
// The screen model: what the PC screen holds in each display mode. Cells of
// character bytes with their colours, a pixel plane in the graphics modes,
// the cursor and the print and scroll rules. The console changes it; devices
// only read it to present it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa {

// What one text cell holds: a byte of the character set and its foreground,
// as a colour value of the cell's mode (see Screen::displayColour).
struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t colour = 7;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The geometry of a display mode.
struct ModeGeometry {
    int mode;
    int columns;
    int rows;
    int cellWidth;  // pixels
    int cellHeight; // pixels
    int pixelWidth() const { return columns * cellWidth; }
    int pixelHeight() const { return rows * cellHeight; }
    bool graphics() const { return mode != 0; }
};

// Geometry of `mode` (0, 1, 2 or 12). Mode 0 is given with `textColumns`
// columns (80, or 40 straight after mode 1). False for any other mode.
bool geometryOf(int mode, int textColumns, ModeGeometry& out);

class Screen {
public:
    // Sentinel of the pixel plane: no pixel drawn here, the cell shows.
    static constexpr std::uint8_t kNoPixel = 0xFF;

    // The start-up screen: text mode 0, 80 x 25, light grey, inline.
    Screen();

    const ModeGeometry& geometry() const { return geometry_; }
    int mode() const { return geometry_.mode; }
    int columns() const { return geometry_.columns; }
    int rows() const { return geometry_.rows; }

    // True until the first clear or mode change: the start-up screen, which a
    // terminal shows inline below its prompt instead of as a full screen.
    bool isInline() const { return inline_; }
    // Whether the screen is in the start-up display mode, text mode 0 with
    // 80 columns, inline or not.
    bool inStartMode() const;

    // Changes every time anything on the screen changes; devices compare it.
    std::uint64_t version() const { return version_; }

    // Cells, 1-based (row, column).
    const Cell& cell(int row, int column) const;
    // Pixel colour value at (x, y), or kNoPixel where nothing is drawn.
    std::uint8_t pixel(int x, int y) const;
    // The pixels of row y, one value a pixel (graphics modes; y in range).
    const std::uint8_t* pixelRow(int y) const { return pixels_.data() + y * geometry_.pixelWidth(); }
    // A stamp that changes whenever a pixel of cell (row, column) may have
    // changed: drawing, printing over it, clearing, scrolling, a new mode.
    // Stamps come from one clock shared by every screen, so a stamp seen
    // once never stands for other pixels, even on a copy of the screen.
    std::uint64_t pixelStamp(int row, int column) const
    {
        return pixelStamps_[static_cast<std::size_t>((row - 1) * columns() + (column - 1))];
    }

    // The console colour 0..15 shown for a colour value of the current mode:
    // itself in modes 0 and 12; background or palette colour in mode 1;
    // black or white in mode 2.
    std::uint8_t displayColour(std::uint8_t value) const;
    // The console colour of the screen's background.
    std::uint8_t backgroundColour() const { return displayColour(0); }

    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    std::uint8_t foreground() const { return foreground_; }

    // --- changes, used by the console ---

    // Switches to `mode` with the given geometry: clears, homes and sets the
    // mode's default foreground. The caller decides whether a switch happens.
    void setMode(const ModeGeometry& geometry, std::uint8_t defaultForeground);
    // Switches to the start-up display mode, as setMode does, in light grey.
    void setStartMode();
    void clear();
    void setForeground(std::uint8_t value);
    // Mode 1: background console colour and palette 0 or 1.
    void setCgaColors(std::uint8_t background, int palette);
    int cgaPalette() const { return palette_; }
    void locate(int row, int column);

    // The print rule for one piece of text: when the piece is longer than
    // the rest of the row and the cursor is not at column 1, the piece starts
    // on the next row. Then its bytes are put one after the other.
    void print(std::string_view bytes);
    // One byte at the cursor. A filled row wraps only before a further
    // character, so a line end right after it adds no blank row.
    void putByte(std::uint8_t byte);
    // Line end: column 1 of the next row; on the next-to-last row or below,
    // the text window (every row but the last) scrolls up by one instead.
    void lineEnd();
    // Takes back the last byte put by line input: the cursor steps back one
    // cell (to the end of the previous row after a wrap) and blanks it.
    void eraseBack();

    void setPixel(int x, int y, std::uint8_t value);

    // The text of one row, trailing blanks dropped.
    std::string rowText(int row) const;

private:
    Cell& cellAt(int row, int column);
    void scrollWindow();
    void touch() { ++version_; }
    void stampAllPixels();
    void stampPixels(int row, int column);

    ModeGeometry geometry_{};
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint64_t> pixelStamps_;
    int row_ = 1;
    int column_ = 1;
    bool pendingWrap_ = false;
    std::uint8_t foreground_ = 7;
    std::uint8_t cgaBackground_ = 0;
    int palette_ = 1;
    bool inline_ = true;
    std::uint64_t version_ = 0;
};

} // namespace rqpa
