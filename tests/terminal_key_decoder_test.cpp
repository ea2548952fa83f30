// Bytes a terminal sends for typed keys, decoded into the game's keys.

#include "console/devices/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rqpa {
namespace {

// The helpers build the expected inputs. ch() takes a character as written in the source, while
// byteKey() takes an int, so that codes above 127 such as 130 can be given as plain numbers. Both
// go through charKey() and then key(), so an expected character is an ordinary input of kind Key.
TerminalInput key(Key k) { return {TerminalInput::Kind::Key, k}; }
TerminalInput ch(char c) { return key(charKey(static_cast<std::uint8_t>(c))); }
TerminalInput byteKey(int byte) { return key(charKey(static_cast<std::uint8_t>(byte))); }
// These three differ from typed keys by their kind: the Enter they carry is not a typed Enter,
// which key(Key::Enter) gives with kind Key.
const TerminalInput kInterrupt{TerminalInput::Kind::Interrupt, Key::Enter};
const TerminalInput kSuspend{TerminalInput::Kind::Suspend, Key::Enter};
const TerminalInput kQuit{TerminalInput::Kind::Quit, Key::Enter};

// Takes inputs until next() has none to give. What is taken is gone from the decoder, so a second
// drain shows only what was decoded since the first; the step-by-step tests below depend on that.
std::vector<TerminalInput> drain(KeyDecoder& decoder)
{
    std::vector<TerminalInput> inputs;
    while (const auto input = decoder.next()) {
        inputs.push_back(*input);
    }
    return inputs;
}

// All bytes at once, then the wait for more runs out.
std::vector<TerminalInput> decodeAll(std::string_view bytes)
{
    // A new decoder for each call, so nothing unfinished carries over from one case to the next.
    // Without expire() a lone "\x1b" would still be waiting and the result would be empty.
    KeyDecoder decoder;
    decoder.feed(bytes);
    decoder.expire();
    return drain(decoder);
}

std::string printable(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, 0xc3 would otherwise be written as -61 instead of 195.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b >= 127) {
            text += "\\x" + std::to_string(b);
        } else {
            text += c;
        }
    }
    return text;
}

// An empty list of inputs means that the bytes are swallowed without giving a key. The bytes come
// from string literals, which end at the first zero byte, so a case with a zero byte would need
// its length given.
struct Case {
    std::string bytes;
    std::vector<TerminalInput> inputs;
};

// Built once, on first use, and shared by two tests. Each row must therefore hold both when its
// bytes arrive together and when they arrive one at a time, with expire() called only at the end.
const std::vector<Case>& keyTable()
{
    static const std::vector<Case> cases = {
        {"a", {ch('a')}},
        {"Z9", {ch('Z'), ch('9')}},
        {" ", {key(Key::Space)}},
        {"\r", {key(Key::Enter)}},
        {"\n", {key(Key::Enter)}},
        {"\x7f", {key(Key::Backspace)}},
        {"\b", {key(Key::Backspace)}},
        {"\t", {key(Key::Tab)}},
        {"\x1b", {key(Key::Escape)}},
        {"\x03", {kInterrupt}},
        {"\x1a", {kSuspend}},
        {"\x1c", {kQuit}}, // Ctrl-backslash
        {"\x01", {byteKey(1)}}, // Ctrl-A keeps its byte
        {"\x1b[A", {key(Key::Up)}},
        {"\x1b[B", {key(Key::Down)}},
        {"\x1b[C", {key(Key::Right)}},
        {"\x1b[D", {key(Key::Left)}},
        {"\x1bOA", {key(Key::Up)}},
        {"\x1bOD", {key(Key::Left)}},
        {"\x1b[1;5C", {key(Key::Right)}},
        {"\x1b[H", {key(Key::Home)}},
        {"\x1b[F", {key(Key::End)}},
        {"\x1bOH", {key(Key::Home)}},
        {"\x1b[1~", {key(Key::Home)}},
        {"\x1b[7~", {key(Key::Home)}},
        {"\x1b[4~", {key(Key::End)}},
        {"\x1b[2~", {key(Key::Insert)}},
        {"\x1b[3~", {key(Key::Delete)}},
        {"\x1b[5~", {key(Key::PageUp)}},
        {"\x1b[6~", {key(Key::PageDown)}},
        {"\x1bOP", {key(Key::F1)}},
        {"\x1bOQ", {key(Key::F2)}},
        {"\x1bOR", {key(Key::F3)}},
        {"\x1bOS", {key(Key::F4)}},
        {"\x1b[1;2P", {key(Key::F1)}},
        {"\x1b[[A", {key(Key::F1)}},
        {"\x1b[[E", {key(Key::F5)}},
        {"\x1b[11~", {key(Key::F1)}},
        {"\x1b[15~", {key(Key::F5)}},
        {"\x1b[17~", {key(Key::F6)}},
        {"\x1b[21~", {key(Key::F10)}},
        {"\x1b[23~", {key(Key::F11)}},
        {"\x1b[24~", {key(Key::F12)}},
        {"\x1b[15;5~", {key(Key::F5)}},
        {"\x1bOM", {key(Key::Enter)}},
        {"\x1bOq", {ch('1')}},
        {"\x1b[Z", {key(Key::Tab)}},
        // Sequences of no use to the game are swallowed whole.
        {"\x1b[200~", {}},
        {"\x1b[?1;2c", {}},
        // An Escape before a key that starts no sequence, or before a sequence.
        {"\x1bx", {key(Key::Escape), ch('x')}},
        {"\x1b\x1b[A", {key(Key::Escape), key(Key::Up)}},
        // Bytes that never finish a sequence: Escape, then each on its own.
        {"\x1b[", {key(Key::Escape), ch('[')}},
        {"\x1bO", {key(Key::Escape), ch('O')}},
        {"\x1b[1\r", {key(Key::Escape), ch('['), ch('1'), key(Key::Enter)}},
        // Typed characters outside ASCII, by the rule every device shares.
        {"\xc3\xa9", {byteKey(130)}},          // é
        {"\xe2\x8c\x82", {byteKey(127)}},      // ⌂
        {"\xc5\x81", {ch('L')}},               // Ł
        {"\xe2\x82\xac", {ch('?')}},       // € is not in the set
        {"\xf0\x9f\x98\x80", {ch('?')}},       // nor is an emoji
        {"\xe2\x86\x90", {ch('<')}},       // ← is byte 27: would pass for Escape
        {"\xff", {}},                          // no UTF-8 at all
        {"\xc3(", {ch('(')}},                  // a broken character
        {"\xe0\x80\xaf", {}},                  // an overlong form
        {"\xc0\xae", {}},                      // another
        {"a\xc3\xa9" "b", {ch('a'), byteKey(130), ch('b')}},
    };
    return cases;
}

TEST(TerminalKeyDecoderTest, EveryKeyIsOneKey)
{
    for (const Case& c : keyTable()) {
        EXPECT_EQ(decodeAll(c.bytes), c.inputs) << printable(c.bytes);
    }
}

TEST(TerminalKeyDecoderTest, SequencesSplitOverReadsAreStillOneKey)
{
    for (const Case& c : keyTable()) {
        KeyDecoder decoder;
        for (const char byte : c.bytes) {
            // The view points at the loop's own copy of the byte, which is gone after this turn,
            // so the decoder has to keep unfinished bytes itself.
            decoder.feed(std::string_view(&byte, 1));
        }
        // Called once, after the last byte: inside the loop it would turn "\x1b[A" into Escape,
        // '[' and 'A'.
        decoder.expire();
        EXPECT_EQ(drain(decoder), c.inputs) << printable(c.bytes);
    }
}

TEST(TerminalKeyDecoderTest, UnfinishedSequencesWaitForTheirRest)
{
    KeyDecoder decoder;
    // The finished 'x' comes out at once, although the sequence behind it is still open.
    decoder.feed("x\x1b[");
    EXPECT_EQ(drain(decoder), std::vector<TerminalInput>{ch('x')});
    EXPECT_TRUE(decoder.incomplete());
    decoder.feed("1;5");
    EXPECT_TRUE(drain(decoder).empty());
    // The whole sequence is now "\x1b[1;5A", which gives a plain Up: the parameters leave no trace
    // in the key.
    decoder.feed("A");
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(drain(decoder), std::vector<TerminalInput>{key(Key::Up)});

    // Characters wait in the same way: e2 96 93 is one three-byte character, U+2593, and gives
    // nothing until its last byte.
    decoder.feed("\xe2\x96");
    EXPECT_TRUE(decoder.incomplete());
    EXPECT_TRUE(drain(decoder).empty());
    decoder.feed("\x93");
    EXPECT_EQ(drain(decoder), std::vector<TerminalInput>{byteKey(178)}); // ▓
}

TEST(TerminalKeyDecoderTest, ALoneEscapeIsEscapeOnlyOnceTheWaitRunsOut)
{
    KeyDecoder decoder;
    // The same byte begins the arrow keys' sequences, so it cannot be given as a key yet.
    decoder.feed("\x1b");
    EXPECT_TRUE(drain(decoder).empty());
    EXPECT_TRUE(decoder.incomplete());
    decoder.expire();
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(drain(decoder), std::vector<TerminalInput>{key(Key::Escape)});
    // An unfinished character is dropped when nothing more comes.
    decoder.feed("\xc3");
    decoder.expire();
    EXPECT_TRUE(drain(decoder).empty());
    EXPECT_FALSE(decoder.incomplete());
}

TEST(TerminalKeyDecoderTest, CtrlCCtrlBackslashAndCtrlZAreRequestsInTheirPlace)
{
    // The request keeps its place between the keys, and 'c' is still decoded after it. The literal
    // is split because "\x03c" would be read as one escape, 0x3c, which is '<'.
    EXPECT_EQ(decodeAll("ab\x03" "c"), (std::vector<TerminalInput>{ch('a'), ch('b'), kInterrupt, ch('c')}));
    EXPECT_EQ(decodeAll("ab\x1c" "c"), (std::vector<TerminalInput>{ch('a'), ch('b'), kQuit, ch('c')}));
    EXPECT_EQ(decodeAll("\x1a\r"), (std::vector<TerminalInput>{kSuspend, key(Key::Enter)}));
}

} // namespace
} // namespace rqpa
