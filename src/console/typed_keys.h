#pragma once
// The one rule for what a typed character is to the game, used by every
// device that receives typed text (terminal, stream, window, web):
//
//   Return and line feed      Enter
//   Backspace and Delete      Backspace
//   other ASCII controls      the key of their byte (Tab, Escape, Ctrl-A...)
//   C1 controls (U+0080..9F)  nothing
//   a character of the set    the key of its byte
//   any other character       the key of its nearest ASCII ("\u0141" types
//                             L, "\u2190" <), or of "?" ("\u20ac"): the
//                             rule of nearestAscii (console/cp437.h), by
//                             which a terminal without UTF-8 shows them too
//
// The glyphs of bytes 1..31 (the smileys, the arrows) count as characters
// the set lacks: their bytes are the control keys' codes, and a typed "\u2190"
// must not act as Escape. So nothing typed is lost without a trace, and no
// printable character ever passes for a control key.
//
// A device decodes its text with decodeUtf8 (console/cp437.h); keys that
// type no character (arrows, function keys) it maps itself.

#include "console/key.h"

#include <optional>
#include <string_view>
#include <vector>

namespace rqpa {

// The key of an ASCII control character (0..31 and 127), or none for any
// other character.
std::optional<Key> controlKey(char32_t character);

// The key a typed character stands for, as the table above says; none for
// the C1 controls.
std::optional<Key> keyForCharacter(char32_t character);

// Whether the text's control characters are keys: on a line read from a
// stream they are; in a window's text input they are not, because the
// window takes Enter, Backspace and Tab from their key-down events.
enum class Controls { Keys, Dropped };

// The keys of typed UTF-8 text, character by character; malformed and
// unfinished sequences type nothing.
std::vector<Key> typedKeys(std::string_view utf8, Controls controls);

} // namespace rqpa
