// The terminal's key decoder over any bytes a terminal might send, split
// into reads of any sizes. Whatever the split, the keys must be the same as
// when the bytes come in one read; every key must be one the game knows;
// after the wait for more bytes runs out nothing may stay held.

#include "fuzz_check.h"

#include "console/devices/terminal/key_decoder.h"

#include <cstdint>
#include <string_view>
#include <vector>

using rqpa::fuzz::require;

namespace {

using rqpa::Key;
using rqpa::TerminalInput;

std::vector<TerminalInput> drain(rqpa::KeyDecoder& decoder)
{
    std::vector<TerminalInput> inputs;
    while (const auto input = decoder.next()) {
        inputs.push_back(*input);
    }
    return inputs;
}

void checkInput(const TerminalInput& input, std::string_view bytes)
{
    switch (input.kind) {
    case TerminalInput::Kind::Key: {
        const int code = static_cast<int>(input.key);
        const bool character = code >= 0 && code <= 255;
        const bool madeUp = code >= static_cast<int>(Key::Up) && code <= static_cast<int>(Key::F12);
        require(character || madeUp, "a key is a byte or one of the game's own keys");
        require(code != 3 && code != 26 && code != 28, "Ctrl-C, Ctrl-Z and Ctrl-backslash are requests, not keys");
        break;
    }
    case TerminalInput::Kind::Interrupt:
        require(bytes.find('\x03') != std::string_view::npos, "an interrupt comes from a Ctrl-C");
        break;
    case TerminalInput::Kind::Quit:
        require(bytes.find('\x1c') != std::string_view::npos, "a quit comes from a Ctrl-backslash");
        break;
    case TerminalInput::Kind::Suspend:
        require(bytes.find('\x1a') != std::string_view::npos, "a suspend comes from a Ctrl-Z");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte seeds the sizes of the reads; the rest is what the
    // terminal sent.
    std::uint32_t split = data[0] * 2654435761u + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    rqpa::KeyDecoder whole;
    whole.feed(bytes);
    std::vector<TerminalInput> wholeInputs = drain(whole);
    whole.expire();
    require(!whole.incomplete(), "nothing stays held once the wait has run out");
    for (const TerminalInput& input : drain(whole)) {
        wholeInputs.push_back(input);
    }

    rqpa::KeyDecoder pieces;
    std::vector<TerminalInput> pieceInputs;
    for (std::size_t at = 0; at < bytes.size();) {
        split = split * 1103515245u + 12345u;
        const std::size_t length = 1 + (split >> 16) % 8;
        pieces.feed(bytes.substr(at, length));
        at += length;
        for (const TerminalInput& input : drain(pieces)) {
            pieceInputs.push_back(input);
        }
    }
    pieces.expire();
    require(!pieces.incomplete(), "nothing stays held once the wait has run out");
    for (const TerminalInput& input : drain(pieces)) {
        pieceInputs.push_back(input);
    }

    require(wholeInputs == pieceInputs, "keys do not depend on how the bytes were split into reads");
    require(wholeInputs.size() <= bytes.size(), "each key takes at least one byte");
    for (const TerminalInput& input : wholeInputs) {
        checkInput(input, bytes);
    }
    return 0;
}
