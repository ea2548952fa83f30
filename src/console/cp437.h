#pragma once
// The console's character set, code page 437, as the screen shows it: every
// byte is a glyph, the bytes 1..31 and 127 included (smileys, card suits,
// arrows, the house). Devices translate with these for output and for typed
// characters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

// The Unicode character shown for a byte. Byte 0 and byte 255 show as blanks.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte for a typed Unicode character, or none when the set lacks it.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);

// UTF-8 of one character appended to `out`.
void appendUtf8(std::string& out, char32_t character);

// The bytes as UTF-8 glyphs; never a control code.
std::string cp437ToUtf8(std::string_view bytes);

// UTF-8 text as bytes of the set: characters the set lacks and malformed
// sequences are dropped; ASCII control characters are kept as they are.
std::string utf8ToCp437(std::string_view text);

} // namespace rqpa
