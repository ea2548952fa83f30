#include "console/devices/terminal/terminal_glyphs.h"

#include "console/cp437.h"

#include <utility>

namespace rqpa {
namespace {

// The nearest ASCII of a glyph, for terminals whose character set is not
// UTF-8: line art as + - |, letters without their accents, else '?'.
char asciiOf(char32_t glyph)
{
    if (glyph < 0x80) {
        return glyph < 0x20 ? '?' : static_cast<char>(glyph);
    }
    if (glyph >= 0x2500 && glyph <= 0x257F) {
        switch (glyph) {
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
    if (glyph >= 0x2580 && glyph <= 0x259F) {
        return '#';
    }
    // Code page 437's letters and signs, by their Unicode value.
    static constexpr std::pair<char32_t, char> kNearest[] = {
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
    for (const auto& [unicode, ascii] : kNearest) {
        if (unicode == glyph) {
            return ascii;
        }
    }
    return '?';
}

} // namespace

bool localeIsUtf8(std::string_view name)
{
    std::string lower;
    for (const char c : name) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

void appendGlyph(std::string& out, char32_t glyph, TerminalStyle style)
{
    if (style.unicode) {
        appendUtf8(out, glyph);
    } else {
        out += asciiOf(glyph);
    }
}

} // namespace rqpa
