#pragma once
// Turns the bytes a terminal sends for typed keys into the game's keys. A
// terminal sends a key without a character (an arrow, a function key) as an
// escape sequence, and a character outside ASCII as UTF-8; either may arrive
// split over several reads. Ctrl-C, Ctrl-\ and Ctrl-Z come as plain bytes
// too, because the terminal is in raw mode; they are handed back as requests.

#include "console/key.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

// What one typed key asks of the device.
struct TerminalInput {
    enum class Kind {
        Key,       // a key for the game
        Interrupt, // Ctrl-C: end the game at once
        Quit,      // Ctrl-\: end the game at once, as the terminal's quit key does
        Suspend,   // Ctrl-Z: stop until the shell continues the game
    };
    Kind kind = Kind::Key;
    Key key = Key::Enter; // for Kind::Key
    friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

class KeyDecoder {
public:
    // Bytes as the terminal sent them, in order.
    void feed(std::string_view bytes);

    // The next whole input decoded so far, or none.
    std::optional<TerminalInput> next();

    // True while the bytes fed end in the middle of a sequence: an escape
    // sequence or a UTF-8 character still missing its last bytes.
    bool incomplete() const { return !held_.empty(); }

    // Nothing more came for the held bytes: a lone ESC is the Escape key, and
    // what follows it (an Alt+key) is decoded on its own; an unfinished
    // UTF-8 character is dropped.
    void expire();

private:
    void decode(bool final);
    // Decodes one input at the start of `in`; the number of bytes it used,
    // or 0 when the bytes are not yet a whole input (never when `final`).
    std::size_t decodeOne(std::string_view in, bool final);
    std::size_t decodeEscape(std::string_view in, bool final);
    // A typed character, by the rule every device shares (typed_keys.h).
    std::size_t decodeText(std::string_view in, bool final);
    void pushKey(Key key) { ready_.push_back({TerminalInput::Kind::Key, key}); }

    std::string held_;
    std::deque<TerminalInput> ready_;
};

} // namespace rqpa
