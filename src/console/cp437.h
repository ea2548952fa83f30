#pragma once
// The console's character set, code page 437, as the screen shows it: every
// byte is a glyph, the bytes 1..31 and 127 included (smileys, card suits,
// arrows, the house). Devices translate with these for output; typed text
// goes through decodeUtf8 and the rule in console/typed_keys.h.

#include <cstddef>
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

// The nearest printable ASCII character, the one rule wherever a character
// cannot be had as it is: a typed character the set lacks (the glyphs of
// bytes 1..31 among them, whose bytes are the control keys' codes) and a
// glyph that a terminal without UTF-8 cannot show. ASCII is itself; lines
// are - | +, blocks #, the set's letters lose their accents, its arrows and
// triangles point as < > ^ v; any other character goes by the C library's
// transliteration ("\u0141" gives "L", "\u0151" gives "o"). '?' where the
// nearest is no single character ("\u20ac" would be "EUR") or there is
// none, and for a control code. One character stays one character.
char nearestAscii(char32_t character);

// nearestAscii's last step, for the characters no rule of the console's own
// names: the printable byte of the set nearest by the C library's
// transliteration, or '?'. The page's C library has no such tables: it
// takes a table made from this one at build time.
std::uint8_t cp437Nearest(char32_t character);

// One step of strict UTF-8 decoding (RFC 3629), the only UTF-8 decoder of
// typed text: overlong forms, surrogates, values above U+10FFFF, stray
// continuation bytes and invalid leads are malformed.
struct Utf8Step {
    enum class Kind {
        Character,  // `character` is whole, in `length` bytes
        Malformed,  // skip `length` bytes (the longest start of a valid
                    // character, at least 1) and decode on from there
        Incomplete, // the text ends inside a character so far valid; more
                    // bytes may finish it (`length` is all of the text)
    };
    Kind kind = Kind::Malformed;
    char32_t character = 0;
    std::size_t length = 0;
};

// Decodes the character at the front of `text`, which is not empty.
Utf8Step decodeUtf8(std::string_view text);

} // namespace rqpa
