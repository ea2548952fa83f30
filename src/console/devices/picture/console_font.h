#pragma once
// The glyphs of the character set as the window and the page draw them: 256
// glyphs 8 pixels wide, 16 rows high for mode 12 and the text mode, 8 rows
// high for modes 1 and 2. They are made at build time from the console fonts
// installed on the build machine (tools/make_console_font.cpp), so the
// program reads no font file when it runs.

#include <cstdint>
#include <span>
#include <string_view>

namespace rqpa {

enum class GlyphHeight {
    Eight,
    Sixteen,
};

struct ConsoleFont {
    static constexpr int kWidth = 8;

    int height = 0;
    // 256 glyphs of `height` rows, one byte a row, bit 7 the leftmost pixel.
    std::span<const std::uint8_t> bitmaps;
    // Where each glyph came from: the font's name, or how it was made.
    std::span<const std::string_view> origins;

    std::span<const std::uint8_t> glyph(std::uint8_t byte) const
    {
        return bitmaps.subspan(static_cast<std::size_t>(byte) * static_cast<std::size_t>(height),
                               static_cast<std::size_t>(height));
    }
    bool lit(std::uint8_t byte, int x, int y) const
    {
        return (glyph(byte)[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
    }
    std::string_view origin(std::uint8_t byte) const { return origins[byte]; }
};

ConsoleFont consoleFont(GlyphHeight height);

} // namespace rqpa
