/*
 * Translates between the bytes of code page 437, Unicode characters and UTF-8. Two constant glyph
 * tables drive the way out: cp437ToUnicode looks a byte up, and cp437ToUtf8 runs a whole string
 * through it and appendUtf8. The way back, cp437FromUnicode, searches a sorted table made from the
 * same two, so both directions agree on the glyphs. decodeUtf8 takes one character at a time off
 * the front of a text, and nearestAscii reduces a character to a single ASCII one. No call depends
 * on an earlier one.
 */
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rqpa {
namespace {

// Glyphs of bytes 0..31 and 127..255; 32..126 are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Indexed by byte - 127, so byte 130 is entry 3, U+00E9. The last entry, for byte 255, serves only
// the reverse table, as cp437ToUnicode answers that byte itself.
constexpr std::array<char32_t, 129> kHigh = {
    U'\u2302', // 127
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Unicode -> byte for the bytes above 127 (and the glyphs of 1..31, 127),
// sorted by character for a binary search.
struct Reverse {
    // Exactly full: 31 entries for bytes 1..31 and 129 for 127..255. Another byte taken in by
    // buildReverse needs a larger array.
    std::array<std::pair<char32_t, std::uint8_t>, 160> entries{};
    std::size_t size = 0;
};

Reverse buildReverse()
{
    Reverse reverse;
    // Byte 0 is left out because its glyph is the blank, which must go back to byte 32.
    for (int byte = 1; byte < 32; ++byte) {
        reverse.entries[reverse.size++] = {kLow[byte], static_cast<std::uint8_t>(byte)};
    }
    for (int byte = 127; byte < 256; ++byte) {
        reverse.entries[reverse.size++] = {kHigh[byte - 127], static_cast<std::uint8_t>(byte)};
    }
    // Pairs compare by character first, the order that the binary search in cp437FromUnicode
    // relies on.
    std::sort(reverse.entries.begin(), reverse.entries.begin() + static_cast<long>(reverse.size));
    return reverse;
}

// The set's own glyphs by their nearest ASCII, whatever the C library's
// tables hold: these are what a terminal without UTF-8 shows of the screen.
constexpr std::pair<char32_t, char> kNearest[] = {
    {U'\u00C7', 'C'}, {U'\u00FC', 'u'}, {U'\u00E9', 'e'}, {U'\u00E2', 'a'}, {U'\u00E4', 'a'},
    {U'\u00E0', 'a'}, {U'\u00E5', 'a'}, {U'\u00E7', 'c'}, {U'\u00EA', 'e'}, {U'\u00EB', 'e'},
    {U'\u00E8', 'e'}, {U'\u00EF', 'i'}, {U'\u00EE', 'i'}, {U'\u00EC', 'i'}, {U'\u00C4', 'A'},
    {U'\u00C5', 'A'}, {U'\u00C9', 'E'}, {U'\u00F4', 'o'}, {U'\u00F6', 'o'}, {U'\u00F2', 'o'},
    {U'\u00FB', 'u'}, {U'\u00F9', 'u'}, {U'\u00FF', 'y'}, {U'\u00D6', 'O'}, {U'\u00DC', 'U'},
    {U'\u00A2', 'c'}, {U'\u00A5', 'Y'}, {U'\u0192', 'f'}, {U'\u00E1', 'a'}, {U'\u00ED', 'i'},
    {U'\u00F3', 'o'}, {U'\u00FA', 'u'}, {U'\u00F1', 'n'}, {U'\u00D1', 'N'}, {U'\u00AA', 'a'},
    {U'\u00BA', 'o'}, {U'\u00AC', '-'}, {U'\u00A1', '!'}, {U'\u00AB', '<'}, {U'\u00BB', '>'},
    {U'\u00B5', 'u'}, {U'\u00B7', '.'}, {U'\u2219', '.'}, {U'\u2022', '*'}, {U'\u00A0', ' '},
    {U'\u25BA', '>'}, {U'\u25C4', '<'}, {U'\u2191', '^'}, {U'\u2193', 'v'}, {U'\u2192', '>'},
    {U'\u2190', '<'}, {U'\u25B2', '^'}, {U'\u25BC', 'v'}, {U'\u00F7', '/'}, {U'\u2261', '='},
};

} // namespace

char nearestAscii(char32_t character)
{
    if (character < 0x80) {
        // Control characters become '?', so none of them comes out as ASCII.
        return character < 0x20 || character == 0x7F ? '?' : static_cast<char>(character);
    }
    // Box drawing: plain single and double lines keep their direction, while corners, crossings
    // and the rest become '+', as U+2554 does.
    if (character >= 0x2500 && character <= 0x257F) {
        switch (character) {
        case U'\u2500':
        case U'\u2550':
            return '-';
        case U'\u2502':
        case U'\u2551':
            return '|';
        default:
            return '+';
        }
    }
    // Block elements, both the solid and the shaded ones, such as U+2588 and U+2591.
    if (character >= 0x2580 && character <= 0x259F) {
        return '#';
    }
    for (const auto& [glyph, ascii] : kNearest) {
        if (glyph == character) {
            return ascii;
        }
    }
    // Reached only by characters outside the ranges above and absent from kNearest.
    return static_cast<char>(cp437Nearest(character));
}

char32_t cp437ToUnicode(std::uint8_t byte)
{
    if (byte < 32) {
        return kLow[byte];
    }
    if (byte < 127) {
        return byte;
    }
    // Not reversible: 255 comes out as U+0020, which cp437FromUnicode turns into 32, though it
    // maps U+00A0 to 255.
    if (byte == 255) {
        return U' '; // a no-break blank; shown as a plain blank
    }
    return kHigh[byte - 127];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t character)
{
    // Control characters and U+007F pass this test by and are not in the table either, so they
    // give no byte: byte 127 stands for U+2302.
    if (character >= 32 && character < 127) {
        return static_cast<std::uint8_t>(character);
    }
    // Built on the first call that gets this far, then shared by later ones.
    static const Reverse reverse = buildReverse();
    const auto begin = reverse.entries.begin();
    const auto end = begin + static_cast<long>(reverse.size);
    // Stored bytes start at 1, so a pair with byte 0 sorts just before the entry of the same
    // character, and the search lands on that entry.
    const auto found = std::lower_bound(begin, end, std::pair<char32_t, std::uint8_t>{character, 0});
    if (found != end && found->first == character) {
        return found->second;
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t c)
{
    // The lead byte's high bits tell the length, and each further byte carries six bits. U+2588
    // gives E2 96 88.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string cp437ToUtf8(std::string_view bytes)
{
    std::string out;
    // A lower bound: a glyph takes one to three bytes in UTF-8.
    out.reserve(bytes.size());
    for (const char b : bytes) {
        // Control bytes turn into glyphs too: a line feed, byte 10, comes out as U+25D9 and ends
        // no line.
        appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
    return out;
}

Utf8Step decodeUtf8(std::string_view text)
{
    using Kind = Utf8Step::Kind;
    // The text must not be empty, since its first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
        return {Kind::Character, lead, 1};
    }
    // The length and the range of the second byte, by the lead byte: the
    // narrow ranges after E0, ED, F0 and F4 are what rule out overlong
    // forms, surrogates and values above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // A continuation byte 80..BF with no lead, C0 or C1, which could only start overlong
        // forms, or F5 and above. One byte is passed over.
        return {Kind::Malformed, 0, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            // Good so far but cut short, as E2 96 is: a caller can tell this from a malformed text
            // and try again with more bytes.
            return {Kind::Incomplete, 0, text.size()};
        }
        const auto next = static_cast<unsigned char>(text[i]);
        if (next < low || next > high) {
            // Counts only the bytes before the offending one, which may start a character itself:
            // E2 41 gives Malformed with 1, and 41 is then read as 'A'.
            return {Kind::Malformed, 0, i};
        }
        character = (character << 6) | (next & 0x3F);
        // The narrow range holds for the second byte only. Kept for the third, it would refuse E0
        // A0 80, which is U+0800.
        low = 0x80;
        high = 0xBF;
    }
    return {Kind::Character, character, length};
}

} // namespace rqpa
