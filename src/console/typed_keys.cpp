/*
 * Turns typed UTF-8 text into game keys. typedKeys decodes one character at a time and hands it to
 * keyForCharacter, which asks controlKey first, so control codes never reach the code page lookup.
 */
#include "console/typed_keys.h"

#include "console/cp437.h"

namespace rqpa {

std::optional<Key> controlKey(char32_t character)
{
    if (character == '\r' || character == '\n') {
        return Key::Enter;
    }
    if (character == '\b' || character == 127) {
        return Key::Backspace;
    }
    if (character < 32) {
        return charKey(static_cast<std::uint8_t>(character));
    }
    return std::nullopt;
}

std::optional<Key> keyForCharacter(char32_t character)
{
    if (const auto key = controlKey(character)) {
        return key;
    }
    if (character >= 0x80 && character <= 0x9F) {
        return std::nullopt;
    }
    // Bytes below 32 are refused here, so a glyph such as the left arrow falls through to its
    // nearest ASCII character.
    if (const auto byte = cp437FromUnicode(character); byte && *byte >= 32) {
        return charKey(*byte);
    }
    return charKey(static_cast<std::uint8_t>(nearestAscii(character)));
}

std::vector<Key> typedKeys(std::string_view utf8, Controls controls)
{
    std::vector<Key> keys;
    while (!utf8.empty()) {
        const Utf8Step step = decodeUtf8(utf8);
        const bool dropped = controls == Controls::Dropped && controlKey(step.character);
        if (step.kind == Utf8Step::Kind::Character && !dropped) {
            if (const auto key = keyForCharacter(step.character)) {
                keys.push_back(*key);
            }
        }
        // The loop ends only if each step is at least 1 byte long, malformed input included.
        utf8.remove_prefix(step.length);
    }
    return keys;
}

} // namespace rqpa
