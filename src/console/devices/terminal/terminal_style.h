#pragma once
// What a terminal can show, as the change writer needs to know it: its
// character set, how it takes colours, and whether an erase fills with the
// background colour. terminal_description.h finds it out for the terminal
// the game runs in.

namespace rqpa {

// How colours are sent.
enum class ColourCodes {
    Sixteen, // the 16 standard codes, which each terminal paints its own way
    Direct,  // 24-bit codes of the console's own colours
};

struct TerminalStyle {
    // The locale's character set is UTF-8: code page glyphs as Unicode, box
    // drawing for lines. Otherwise ASCII: outlines of + - | and the nearest
    // ASCII for other glyphs.
    bool unicode = true;
    ColourCodes colours = ColourCodes::Sixteen;
    // Back-colour erase: a clear or an erase fills with the background
    // colour set. Without it they fill with the terminal's own background,
    // so a coloured background is drawn with blanks.
    bool backColourErase = true;
};

} // namespace rqpa
