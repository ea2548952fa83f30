#pragma once
// Glyphs as the terminal's character set takes them: UTF-8 where the
// locale speaks it, else the nearest ASCII.

#include "console/devices/terminal/terminal_style.h"

#include <string>
#include <string_view>

namespace rqpa {

// Whether a locale's name (LC_ALL, else LC_CTYPE, else LANG) speaks of
// UTF-8; no name at all is the C locale, which is ASCII.
bool localeIsUtf8(std::string_view name);

// One glyph as the terminal takes it: UTF-8, or its nearest ASCII.
void appendGlyph(std::string& out, char32_t glyph, TerminalStyle style);

} // namespace rqpa
