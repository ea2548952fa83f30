// The screen model as terminal cells, and the bytes of each frame, read back
// through a small terminal emulator.

#include "console/console.h"
#include "console/cp437.h"
#include "console/devices/terminal/frame_writer.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rqpa {
namespace {

// Just enough of a terminal to check what a frame shows: cursor positioning,
// colours, clearing, the private modes, UTF-8 glyphs. Anything else it is
// sent is counted as a fault.
class Emulator {
public:
    struct Shown {
        char32_t glyph = U' ';
        int foreground = -1; // SGR colour number, -1: the terminal's default
        int background = -1;
    };

    Emulator(int rows, int columns)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns))
    {
    }

    void feed(std::string_view bytes)
    {
        glyphsWritten = 0;
        colourChanges = 0;
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i);
            } else if (b < 0x20 || b == 0x7f) {
                ++faults;
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    const Shown& at(int row, int column) const
    {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    std::u32string rowGlyphs(int row, int from, int to) const
    {
        std::u32string text;
        for (int c = from; c <= to; ++c) {
            text += at(row, c).glyph;
        }
        return text;
    }

    int row = 1;
    int column = 1;
    bool cursorVisible = true;
    bool synchronized = false;
    int glyphsWritten = 0;
    int colourChanges = 0;
    int faults = 0;

private:
    std::size_t escape(std::string_view bytes, std::size_t i)
    {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            ++faults;
            return i + 1;
        }
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) {
            ++end;
        }
        if (end >= bytes.size()) {
            ++faults;
            return end;
        }
        std::string params(bytes.substr(i + 2, end - i - 2));
        const char final = bytes[end];
        const bool privateMode = !params.empty() && params[0] == '?';
        if (privateMode) {
            params.erase(0, 1);
        }
        std::vector<int> numbers;
        std::size_t start = 0;
        while (start <= params.size()) {
            const std::size_t semi = params.find(';', start);
            const std::string part = params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            numbers.push_back(part.empty() ? 0 : std::stoi(part));
            if (semi == std::string::npos) {
                break;
            }
            start = semi + 1;
        }
        if (privateMode && (final == 'h' || final == 'l')) {
            const bool on = final == 'h';
            if (numbers[0] == 25) {
                cursorVisible = on;
            } else if (numbers[0] == 2026) {
                synchronized = on;
            } else if (numbers[0] != 1049) {
                ++faults;
            }
        } else if (final == 'C') {
            column += numbers[0] > 0 ? numbers[0] : 1;
        } else if (final == 'H') {
            row = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
            column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
        } else if (final == 'm') {
            ++colourChanges;
            for (const int n : numbers) {
                if (n == 0) {
                    foreground_ = background_ = -1;
                } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                    foreground_ = n;
                } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
                    background_ = n;
                } else {
                    ++faults;
                }
            }
        } else if (final == 'J' && numbers[0] == 2) {
            for (Shown& cell : cells_) {
                cell = {U' ', foreground_, background_};
            }
        } else {
            ++faults;
        }
        return end + 1;
    }

    std::size_t glyph(std::string_view bytes, std::size_t i)
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        if (row >= 1 && row <= rows_ && column >= 1 && column <= columns_) {
            cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))] = {code, foreground_, background_};
        } else {
            ++faults;
        }
        ++column;
        ++glyphsWritten;
        return i + length;
    }

    int rows_;
    int columns_;
    std::vector<Shown> cells_;
    int foreground_ = -1;
    int background_ = -1;
};

constexpr TerminalSize kBig{40, 100};

// A console over the test device, for screens made the way the game makes them.
struct Fixture {
    test::TestDevice device;
    Console console{device};
    FrameWriter writer;
    Emulator terminal{kBig.rows, kBig.columns};

    // Writes the console's screen as the next frame; the bytes written.
    std::string frame(bool cursor = false)
    {
        const std::string bytes = writer.write(composeFrame(console.screen(), cursor), kBig);
        terminal.feed(bytes);
        return bytes;
    }
};

TEST(TerminalFrameWriterTest, ConsoleColoursMapToTheTerminalsOwn)
{
    // Blue and red swap places; colour 6 is brown, SGR 33; the bright ones 90-97.
    const int foregrounds[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(sgrForeground(static_cast<std::uint8_t>(c)), foregrounds[c]) << c;
        EXPECT_EQ(sgrBackground(static_cast<std::uint8_t>(c)), foregrounds[c] + 10) << c;
    }
}

TEST(TerminalFrameWriterTest, FirstFrameShowsEveryCellInItsColours)
{
    Fixture f;
    f.console.clear();
    f.console.locate(2, 3);
    f.console.setColor(14);
    f.console.print("Hello");
    const std::string bytes = f.frame();
    ASSERT_EQ(bytes.rfind("\x1b[?2026h", 0), 0u) << "a frame opens synchronized output";
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
    EXPECT_EQ(f.terminal.faults, 0);
    EXPECT_EQ(f.terminal.glyphsWritten, 5) << "the clear in black makes every blank";
    EXPECT_EQ(f.terminal.rowGlyphs(2, 3, 7), U"Hello");
    EXPECT_EQ(f.terminal.at(2, 3).foreground, 93);
    EXPECT_EQ(f.terminal.at(2, 3).background, 40);
    EXPECT_EQ(f.terminal.at(2, 8).glyph, U' ');
    EXPECT_EQ(f.terminal.at(2, 8).background, 40);
    EXPECT_EQ(f.terminal.at(25, 80).background, 40);
    EXPECT_FALSE(f.terminal.cursorVisible);
}

TEST(TerminalFrameWriterTest, AOneCellChangeWritesOnlyThatCell)
{
    Fixture f;
    f.console.clear();
    f.console.print("Ring");
    f.frame();
    EXPECT_TRUE(f.writer.write(composeFrame(f.console.screen(), false), kBig).empty())
        << "an unchanged screen writes nothing";

    f.console.locate(12, 40);
    f.console.print("X");
    const std::string bytes = f.frame();
    EXPECT_EQ(f.terminal.glyphsWritten, 1);
    EXPECT_EQ(f.terminal.colourChanges, 0) << "the colour is the one set already";
    EXPECT_EQ(f.terminal.at(12, 40).glyph, U'X');
    EXPECT_EQ(bytes, "\x1b[?2026h\x1b[12;40HX\x1b[?2026l");
}

TEST(TerminalFrameWriterTest, ColourCodesOnlyWhereTheColourChanges)
{
    Fixture f;
    f.console.clear();
    f.frame();
    f.console.locate(5, 1);
    f.console.setColor(12);
    f.console.print("ABCD");
    f.console.setColor(10);
    f.console.print("EF");
    f.console.locate(6, 1);
    f.console.print("GH");
    f.frame();
    EXPECT_EQ(f.terminal.glyphsWritten, 8);
    EXPECT_EQ(f.terminal.colourChanges, 2) << "one for ABCD, one for EF and GH";
    EXPECT_EQ(f.terminal.at(5, 4).foreground, 91);
    EXPECT_EQ(f.terminal.at(5, 5).foreground, 92);
    EXPECT_EQ(f.terminal.at(6, 2).foreground, 92);
}

TEST(TerminalFrameWriterTest, TheCursorShowsOnlyWhenAsked)
{
    Fixture f;
    f.console.clear();
    f.console.locate(8, 1);
    f.console.print("Name? ");
    f.frame(true);
    EXPECT_TRUE(f.terminal.cursorVisible);
    EXPECT_EQ(f.terminal.row, 8);
    EXPECT_EQ(f.terminal.column, 7);
    const std::string moved = f.frame(false);
    EXPECT_EQ(moved, "\x1b[?2026h\x1b[?25l\x1b[?2026l");
    EXPECT_FALSE(f.terminal.cursorVisible);
}

// The title's three outlines in mode 12: (1,1)-(601,451), (25,20)-(575,420),
// (50,40)-(550,390), in 8 x 16 cells.
TEST(TerminalFrameWriterTest, DrawnRectanglesBecomeBoxesWithTheirCorners)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(12);
    f.console.draw("bm1,1c12d450r600u450l600");
    f.console.draw("bm25,20c15d400r550u400l550");
    f.console.draw("bm50,40c9d350r500u350l500");
    f.frame();
    ASSERT_EQ(f.terminal.faults, 0);
    struct Box {
        int top, left, bottom, right, sgr;
    };
    for (const Box& b : {Box{1, 1, 29, 76, 91}, Box{2, 4, 27, 72, 97}, Box{3, 7, 25, 69, 94}}) {
        EXPECT_EQ(f.terminal.at(b.top, b.left).glyph, U'┌') << b.top;
        EXPECT_EQ(f.terminal.at(b.top, b.right).glyph, U'┐') << b.top;
        EXPECT_EQ(f.terminal.at(b.bottom, b.left).glyph, U'└') << b.top;
        EXPECT_EQ(f.terminal.at(b.bottom, b.right).glyph, U'┘') << b.top;
        for (int c = b.left + 1; c < b.right; ++c) {
            ASSERT_EQ(f.terminal.at(b.top, c).glyph, U'─') << b.top << "," << c;
            ASSERT_EQ(f.terminal.at(b.bottom, c).glyph, U'─') << b.bottom << "," << c;
        }
        for (int r = b.top + 1; r < b.bottom; ++r) {
            ASSERT_EQ(f.terminal.at(r, b.left).glyph, U'│') << r << "," << b.left;
            ASSERT_EQ(f.terminal.at(r, b.right).glyph, U'│') << r << "," << b.right;
        }
        EXPECT_EQ(f.terminal.at(b.top, b.left).foreground, b.sgr);
        EXPECT_EQ(f.terminal.at(b.bottom, b.right).foreground, b.sgr);
    }
    EXPECT_EQ(f.terminal.at(10, 30).glyph, U' ') << "inside the boxes nothing is drawn";
    EXPECT_EQ(f.terminal.at(30, 80).glyph, U' ');
}

TEST(TerminalFrameWriterTest, LinesMeetingMidwayJoinAsTeesAndCrosses)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(12);
    // A cross through the cell (10, 20) and a T on the cross's right arm.
    f.console.draw("bm140,150r56bm156,152c15u20d40");
    f.console.draw("bm196,100d100");
    f.frame();
    EXPECT_EQ(f.terminal.at(10, 20).glyph, U'┼');
    EXPECT_EQ(f.terminal.at(10, 25).glyph, U'┤');
    EXPECT_EQ(f.terminal.at(10, 21).glyph, U'─');
}

TEST(TerminalFrameWriterTest, APrintedCharacterBeatsALineThroughItsCell)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(1);
    f.console.draw("bm1,1d190r310u190l310");
    f.console.draw("bm10,10d170r290u170l290");
    f.console.draw("bm20,20d150r270u150l270");
    // Drawn after the text: the text still shows.
    f.console.locate(5, 1);
    f.console.printLine("The Rattle's Quarry Wrestling Federation");
    f.console.draw("bm1,1d190");
    f.frame();
    EXPECT_EQ(f.terminal.at(5, 1).glyph, U'T');
    EXPECT_EQ(f.terminal.at(5, 3).glyph, U'h');
    EXPECT_EQ(f.terminal.at(4, 1).glyph, U'│');
    EXPECT_EQ(f.terminal.at(6, 1).glyph, U'│');
    EXPECT_EQ(f.terminal.at(4, 3).glyph, U'│');
}

TEST(TerminalFrameWriterTest, FortyColumnCellsAreTwoTerminalColumnsWide)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(1);
    f.console.draw("bm1,1d190r310u190l310");
    f.console.locate(10, 11);
    f.console.print("RQPA");
    const TerminalFrame frame = composeFrame(f.console.screen(), false);
    EXPECT_EQ(frame.columns, 80);
    EXPECT_EQ(frame.rows, 25);
    f.frame();
    // Cell (10, 11) is terminal columns 21 and 22.
    EXPECT_EQ(f.terminal.rowGlyphs(10, 21, 28), U"R Q P A ");
    // The outline: corners and the line between cells stay joined.
    EXPECT_EQ(f.terminal.rowGlyphs(1, 1, 4), U"┌───");
    EXPECT_EQ(f.terminal.rowGlyphs(1, 75, 80), U"──┐   ");
    EXPECT_EQ(f.terminal.rowGlyphs(24, 1, 2), U"└─");
    EXPECT_EQ(f.terminal.rowGlyphs(2, 1, 2), U"│ ");
    // Mode 1's default colour 3 is palette 1's white on black.
    EXPECT_EQ(f.terminal.at(10, 21).foreground, 37);
    EXPECT_EQ(f.terminal.at(1, 1).foreground, 37);
}

TEST(TerminalFrameWriterTest, ModeOnePalettesAndBackgroundShowTheirColours)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(1);
    f.console.setCgaColors(1, 0); // blue background; green, red, brown
    f.console.setColor(3);
    f.console.print("B");
    f.console.setColor(1);
    f.console.print("G");
    f.frame();
    EXPECT_EQ(f.terminal.at(1, 1).foreground, 33) << "brown";
    EXPECT_EQ(f.terminal.at(1, 3).foreground, 32) << "green";
    EXPECT_EQ(f.terminal.at(1, 1).background, 44);
    EXPECT_EQ(f.terminal.at(25, 80).background, 44);
}

TEST(TerminalFrameWriterTest, EveryByteIsAGlyphNeverAControlCode)
{
    for (const int mode : {0, 12}) {
        Screen screen;
        ModeGeometry geometry{};
        ASSERT_TRUE(geometryOf(mode, 80, geometry));
        screen.setMode(geometry, 7);
        for (int byte = 0; byte < 256; ++byte) {
            screen.locate(1 + byte / 64, 1 + byte % 64);
            screen.putByte(static_cast<std::uint8_t>(byte));
        }
        FrameWriter writer;
        const std::string bytes = writer.write(composeFrame(screen, true), kBig);
        // Outside the writer's own escape sequences no byte is a control code.
        std::string text;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                i += 2;
                while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e)) {
                    ++i;
                }
                continue;
            }
            text += bytes[i];
        }
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            ASSERT_TRUE(b >= 0x20 && b != 0x7f) << "mode " << mode << ": control byte " << int(b);
        }
        Emulator terminal(kBig.rows, kBig.columns);
        terminal.feed(bytes);
        EXPECT_EQ(terminal.faults, 0);
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t expected = byte == 0 || byte == 255 ? U' ' : cp437ToUnicode(static_cast<std::uint8_t>(byte));
            ASSERT_EQ(terminal.at(1 + byte / 64, 1 + byte % 64).glyph, expected) << "byte " << byte;
        }
    }
}

TEST(TerminalFrameWriterTest, ATooSmallWindowGetsANoticeUntilItIsLargeEnough)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(12);
    f.console.print("Title");
    const TerminalFrame frame = composeFrame(f.console.screen(), false);
    Emulator small(24, 80);
    const std::string notice = f.writer.write(frame, {24, 80});
    small.feed(notice);
    EXPECT_EQ(small.faults, 0);
    EXPECT_NE(notice.find("Please make this window larger."), std::string::npos);
    EXPECT_NE(notice.find("The game needs 80 columns and 30 rows;"), std::string::npos);
    EXPECT_NE(notice.find("this one has 80 columns and 24 rows."), std::string::npos);
    EXPECT_TRUE(f.writer.write(frame, {24, 80}).empty()) << "the notice stands until the size changes";
    EXPECT_FALSE(f.writer.write(frame, {20, 40}).empty());
    // Large enough again: the whole frame.
    Emulator large(kBig.rows, kBig.columns);
    large.feed(f.writer.write(frame, kBig));
    EXPECT_EQ(large.glyphsWritten, 5);
    EXPECT_EQ(large.rowGlyphs(1, 1, 5), U"Title");
}

TEST(TerminalFrameWriterTest, AfterInvalidateTheFrameIsWrittenWhole)
{
    Fixture f;
    f.console.clear();
    f.console.print("Ring");
    f.frame();
    f.writer.invalidate();
    Emulator fresh(kBig.rows, kBig.columns);
    fresh.feed(f.writer.write(composeFrame(f.console.screen(), false), kBig));
    EXPECT_EQ(fresh.glyphsWritten, 4);
    EXPECT_EQ(fresh.rowGlyphs(1, 1, 4), U"Ring");
    EXPECT_EQ(fresh.at(1, 1).foreground, 37);
}

// The frames of a long run of changes, each written as a difference, add up
// to what each frame shows, cell for cell.
TEST(TerminalFrameWriterTest, DifferencesAddUpToTheWholeScreen)
{
    Fixture f;
    std::uint32_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    f.console.clear();
    for (int step = 0; step < 300; ++step) {
        if (step == 150) {
            f.console.clear();
            f.console.setMode(12);
            f.console.draw("bm1,1c12d450r600u450l600");
        }
        const int rows = f.console.screen().rows();
        f.console.locate(1 + next(rows - 1), 1 + next(70));
        f.console.setColor(next(16));
        std::string text;
        for (int i = next(9); i >= 0; --i) {
            text += static_cast<char>(next(3) == 0 ? ' ' : 'a' + next(26));
        }
        f.console.print(text);
        if (next(4) != 0) {
            continue; // several changes to one frame
        }
        f.frame(next(2) == 0);
        ASSERT_EQ(f.terminal.faults, 0) << step;
        const TerminalFrame expected = composeFrame(f.console.screen(), false);
        for (int r = 1; r <= expected.rows; ++r) {
            for (int c = 1; c <= expected.columns; ++c) {
                const TerminalCell& want = expected.at(r, c);
                const Emulator::Shown& got = f.terminal.at(r, c);
                ASSERT_EQ(got.glyph, want.glyph) << step << ": " << r << "," << c;
                ASSERT_EQ(got.background, sgrBackground(want.background)) << step << ": " << r << "," << c;
                if (want.glyph != U' ') {
                    ASSERT_EQ(got.foreground, sgrForeground(want.foreground)) << step << ": " << r << "," << c;
                }
            }
        }
    }
}

} // namespace
} // namespace rqpa
