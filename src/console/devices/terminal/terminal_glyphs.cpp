#include "console/devices/terminal/terminal_glyphs.h"

#include "console/cp437.h"

namespace rqpa {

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
        out += nearestAscii(glyph);
    }
}

} // namespace rqpa
