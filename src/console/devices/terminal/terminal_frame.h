#pragma once
// The screen model as a terminal shows it: character cells in the 16
// console colours, drawn lines as box-drawing characters. The composer
// makes these frames (frame_composer.h), the fit planner fits them to a
// terminal (frame_fit.h) and the change writer turns one into the next
// (frame_changes.h).

#include <array>
#include <cstddef>
#include <cstdint>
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

inline bool isBlank(const TerminalCell& cell) { return cell.glyph == U' '; }
inline bool isArt(const TerminalCell& cell) { return (cell.lines & art::kDrawn) != 0; }
// Words: a glyph that is no line art, or the gap between two words.
inline bool isText(const TerminalCell& cell)
{
    return (!isBlank(cell) || (cell.lines & art::kWordGap) != 0) && !isArt(cell);
}

// A blank shows only its background: a new foreground there changes nothing.
inline bool looksDifferent(const TerminalCell& now, const TerminalCell& before)
{
    return now.glyph != before.glyph || now.background != before.background ||
           (now.foreground != before.foreground && now.glyph != U' ');
}

inline constexpr char32_t kHorizontalLine = U'\u2500';
// A stroke too short to have a direction.
inline constexpr char32_t kDot = U'\u00B7';

// The box-drawing character of a line through the sides `sides` (art::
// bits): ─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼, a blank for none.
constexpr char32_t boxGlyph(std::uint8_t sides)
{
    // Indexed by up, down, left, right as bits 3..0.
    constexpr std::array<char32_t, 16> kGlyphs = {
        U' ',      U'\u2500', U'\u2500', U'\u2500', // -, r, l, lr: ─
        U'\u2502', U'\u250C', U'\u2510', U'\u252C', // d: │ ┌ ┐ ┬
        U'\u2502', U'\u2514', U'\u2518', U'\u2534', // u: │ └ ┘ ┴
        U'\u2502', U'\u251C', U'\u2524', U'\u253C', // ud: │ ├ ┤ ┼
    };
    return kGlyphs[sides & art::kSides];
}

} // namespace rqpa
