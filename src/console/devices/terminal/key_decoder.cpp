/*
 * Decodes a stream of terminal bytes into a queue of inputs. Fed bytes collect in held_, and
 * decode cuts whole inputs off its front, handing each to the escape or the text branch by its
 * first byte. A branch returns how many bytes it used, with 0 meaning "wait for more", and queues
 * what it recognised in ready_, from which next takes the oldest. Expiry runs the same path with
 * `final` set, so a cut-off sequence is settled instead of waiting.
 */
#include "console/devices/terminal/key_decoder.h"

#include "console/cp437.h"
#include "console/typed_keys.h"

#include <array>
#include <utility>

namespace rqpa {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::uint8_t kCtrlBackslash = 28;
// Longer than any key's sequence: bytes after ESC that never end are noise.
constexpr std::size_t kLongestSequence = 32;

// The keys of "ESC [ n ~", by n.
std::optional<Key> tildeKey(int number)
{
    // Home and End each have two numbers (1 and 7, 4 and 8). Numbers in the gaps, such as 16 and
    // 22, give no key.
    static constexpr std::array<std::pair<int, Key>, 20> kKeys = {{
        {1, Key::Home},     {2, Key::Insert}, {3, Key::Delete}, {4, Key::End},  {5, Key::PageUp},
        {6, Key::PageDown}, {7, Key::Home},   {8, Key::End},    {11, Key::F1},  {12, Key::F2},
        {13, Key::F3},      {14, Key::F4},    {15, Key::F5},    {17, Key::F6},  {18, Key::F7},
        {19, Key::F8},      {20, Key::F9},    {21, Key::F10},   {23, Key::F11}, {24, Key::F12},
    }};
    for (const auto& [n, key] : kKeys) {
        if (n == number) {
            return key;
        }
    }
    return std::nullopt;
}

// The key of a final letter shared by "ESC [ ..." and "ESC O ...".
std::optional<Key> letterKey(char letter)
{
    switch (letter) {
    case 'A':
        return Key::Up;
    case 'B':
        return Key::Down;
    case 'C':
        return Key::Right;
    case 'D':
        return Key::Left;
    case 'H':
        return Key::Home;
    case 'F':
        return Key::End;
    case 'P':
        return Key::F1;
    case 'Q':
        return Key::F2;
    case 'R':
        return Key::F3;
    case 'S':
        return Key::F4;
    default:
        return std::nullopt;
    }
}

// The key pad in application mode: "ESC O" and a letter.
std::optional<Key> keypadKey(char letter)
{
    if (letter == 'M') {
        return Key::Enter;
    }
    // The letters p to y stand for the digits in order: 'r' - 'p' is 2, so "ESC O r" gives '2'.
    if (letter >= 'p' && letter <= 'y') {
        return charKey(static_cast<std::uint8_t>('0' + (letter - 'p')));
    }
    switch (letter) {
    case 'j':
        return charKey('*');
    case 'k':
        return charKey('+');
    case 'l':
        return charKey(',');
    case 'm':
        return charKey('-');
    case 'n':
        return charKey('.');
    case 'o':
        return charKey('/');
    case 'X':
        return charKey('=');
    default:
        return std::nullopt;
    }
}

} // namespace

void KeyDecoder::feed(std::string_view bytes)
{
    held_.append(bytes);
    decode(false);
}

// With "ESC [" held, this queues Escape and then decodes '[' as text.
void KeyDecoder::expire() { decode(true); }

std::optional<TerminalInput> KeyDecoder::next()
{
    if (ready_.empty()) {
        return std::nullopt;
    }
    const TerminalInput input = ready_.front();
    ready_.pop_front();
    return input;
}

void KeyDecoder::decode(bool final)
{
    std::size_t start = 0;
    while (start < held_.size()) {
        const std::size_t used = decodeOne(std::string_view(held_).substr(start), final);
        if (used == 0) {
            break;
        }
        start += used;
    }
    // Erasing waits until the loop ends, and an unfinished tail stays at the front for the next
    // feed: of "a ESC [" the 'a' goes and "ESC [" remains.
    held_.erase(0, start);
}

std::size_t KeyDecoder::decodeOne(std::string_view in, bool final)
{
    const auto byte = static_cast<std::uint8_t>(in[0]);
    if (byte == static_cast<std::uint8_t>(kEsc)) {
        return decodeEscape(in, final);
    }
    if (byte == kCtrlC) {
        // Key::Enter only fills the field. It equals the member's default, so comparing with an
        // input that sets just the kind works.
        ready_.push_back({TerminalInput::Kind::Interrupt, Key::Enter});
        return 1;
    }
    if (byte == kCtrlBackslash) {
        ready_.push_back({TerminalInput::Kind::Quit, Key::Enter});
        return 1;
    }
    if (byte == kCtrlZ) {
        ready_.push_back({TerminalInput::Kind::Suspend, Key::Enter});
        return 1;
    }
    return decodeText(in, final);
}

std::size_t KeyDecoder::decodeEscape(std::string_view in, bool final)
{
    // A lone ESC, or ESC before something that starts no sequence: Escape.
    const auto escapeAlone = [this] {
        // Uses up the ESC alone, so the bytes after it are decoded afresh on the next pass of
        // decode.
        pushKey(Key::Escape);
        return std::size_t{1};
    };
    if (in.size() < 2) {
        return final ? escapeAlone() : 0;
    }
    const char introducer = in[1];
    if (introducer == 'O') {
        if (in.size() < 3) {
            return final ? escapeAlone() : 0;
        }
        const char letter = in[2];
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, they fail the second.
        if (letter < 0x20 || letter > 0x7E) {
            return escapeAlone();
        }
        if (const auto key = letterKey(letter)) {
            pushKey(*key);
        } else if (const auto pad = keypadKey(letter)) {
            pushKey(*pad);
        }
        return 3;
    }
    if (introducer != '[') {
        return escapeAlone();
    }
    // The Linux console's F1..F5: "ESC [ [ A" .. "ESC [ [ E".
    if (in.size() >= 3 && in[2] == '[') {
        if (in.size() < 4) {
            return final ? escapeAlone() : 0;
        }
        const char letter = in[3];
        if (letter >= 'A' && letter <= 'E') {
            // Needs F1 to F5 to be consecutive in Key: 'C' - 'A' is 2, which gives F3.
            pushKey(static_cast<Key>(static_cast<int>(Key::F1) + (letter - 'A')));
            return 4;
        }
        return escapeAlone();
    }
    // CSI: parameter bytes, intermediate bytes, one final byte.
    std::size_t end = 2;
    while (end < in.size()) {
        const auto c = static_cast<std::uint8_t>(in[end]);
        if (c >= 0x40 && c <= 0x7E) {
            break;
        }
        // A byte that cannot belong to a sequence, or too many without a final byte, turns the ESC
        // into Escape and the rest into ordinary input. The limit also keeps held_ from waiting
        // endlessly on noise.
        if (c < 0x20 || c > 0x3F || end >= kLongestSequence) {
            return escapeAlone();
        }
        ++end;
    }
    if (end == in.size()) {
        return final ? escapeAlone() : 0;
    }
    const char finalByte = in[end];
    int number = 0;
    bool hasNumber = false;
    // Only the first parameter counts: "ESC [ 5 ; 2 ~" stops at the ';' with 5, which is PageUp.
    for (std::size_t i = 2; i < end && in[i] >= '0' && in[i] <= '9'; ++i) {
        number = number * 10 + (in[i] - '0');
        hasNumber = true;
        // Stops long digit runs before the int can overflow; no key has a number this large, so
        // the result is unaffected.
        if (number > 1000) {
            break;
        }
    }
    if (finalByte == '~') {
        if (const auto key = hasNumber ? tildeKey(number) : std::nullopt) {
            pushKey(*key);
        }
    } else if (finalByte == 'Z') {
        pushKey(Key::Tab); // Shift-Tab
    } else if (const auto key = letterKey(finalByte)) {
        // Modifiers ("ESC [ 1 ; 5 A") do not change the key.
        pushKey(*key);
    }
    // Any other sequence (a report, a key this game has no use for) is dropped.
    return end + 1;
}

std::size_t KeyDecoder::decodeText(std::string_view in, bool final)
{
    const Utf8Step step = decodeUtf8(in);
    switch (step.kind) {
    case Utf8Step::Kind::Incomplete:
        return final ? step.length : 0; // an unfinished character is dropped
    case Utf8Step::Kind::Malformed:
        // Malformed bytes are skipped without queuing anything, and decoding goes on after them.
        return step.length;
    case Utf8Step::Kind::Character:
        break;
    }
    // A character that has no key is still used up, so it cannot hold back the input behind it.
    if (const auto key = keyForCharacter(step.character)) {
        pushKey(*key);
    }
    return step.length;
}

} // namespace rqpa
