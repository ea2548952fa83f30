// The screen model as terminal cells, and the bytes of each frame, read back
// through a small terminal emulator.

#include "console/console.h"
#include "console/cp437.h"
#include "console/devices/terminal/frame_writer.h"
#include "screens/title.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <string>
#include <vector>

namespace rqpa {
namespace {

// Just enough of a terminal to check what a frame shows: cursor positioning,
// colours, clearing, the private modes, UTF-8 glyphs. Anything else it is
// sent is counted as a fault.
class Emulator {
public:
    // One terminal cell. A cell that nothing has written or erased keeps -1 for both colours, so a
    // test that expects a real background also proves the cell was reached.
    struct Shown {
        char32_t glyph = U' ';
        int foreground = -1; // SGR colour number, -1: the terminal's default
        int background = -1;
    };

    Emulator(int rows, int columns)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns))
    {
    }

    // Takes the bytes of one write. The two counters start again here, so they describe the latest
    // feed, while cells, cursor, colours and faults carry over: that is what lets differences
    // build on earlier frames. An escape sequence or a character must not be split between two
    // feeds.
    void feed(std::string_view bytes)
    {
        glyphsWritten = 0;
        colourChanges = 0;
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                // Control bytes such as a line feed are faults, because the writer is expected to
                // move the cursor by escape sequences.
                i = escape(bytes, i);
            } else if (b < 0x20 || b == 0x7f) {
                ++faults;
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    // Where the picture's first cell stands; at() counts from there.
    void setOrigin(int top, int left)
    {
        top_ = top;
        left_ = left;
    }
    // Picture cells count from 1, as terminal cells do. With the origin at (8, 11), at(12, 40) is
    // raw(19, 50).
    const Shown& at(int row, int column) const { return raw(row + top_ - 1, column + left_ - 1); }
    const Shown& raw(int row, int column) const
    {
        // Cells lie row after row. Row and column have to be inside the terminal, as the index is
        // used unchecked: in 100 columns, raw(2, 3) is element 102.
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    // The cursor in picture cells.
    int pictureRow() const { return row - top_ + 1; }
    int pictureColumn() const { return column - left_ + 1; }
    // Both ends are included: from 3 to 7 gives five glyphs.
    std::u32string rowGlyphs(int row, int from, int to) const
    {
        std::u32string text;
        for (int c = from; c <= to; ++c) {
            text += at(row, c).glyph;
        }
        return text;
    }

    // The cursor in terminal cells, from 1. It may stand outside the terminal, for instance one
    // column past the right edge after a full line; a glyph written there is the fault.
    int row = 1;
    int column = 1;
    bool cursorVisible = true;
    bool synchronized = false;
    int glyphsWritten = 0;
    // Counts colour sequences, not the numbers in them, so one sequence that sets both foreground
    // and background adds one.
    int colourChanges = 0;
    int faults = 0;

private:
    // Takes the index of the escape byte and returns the index where reading goes on, past the
    // sequence's last byte.
    std::size_t escape(std::string_view bytes, std::size_t i)
    {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            ++faults;
            return i + 1;
        }
        std::size_t end = i + 2;
        // The first byte from 0x40 to 0x7e ends the sequence and names the command; what stands
        // before it are the parameters.
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) {
            ++end;
        }
        // The bytes ran out inside a sequence. Returning the end of the input stops the loop in
        // feed.
        if (end >= bytes.size()) {
            ++faults;
            return end;
        }
        std::string params(bytes.substr(i + 2, end - i - 2));
        const char final = bytes[end];
        // The question mark is taken off so that the rest reads as plain numbers.
        const bool privateMode = !params.empty() && params[0] == '?';
        if (privateMode) {
            params.erase(0, 1);
        }
        std::vector<int> numbers;
        std::size_t start = 0;
        // Runs at least once, even for empty parameters, so numbers has an element 0 whatever
        // came: "19;50" gives 19 and 50, an empty string gives a single 0. The commands below read
        // numbers[0] without asking.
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
                // 1049, the switch to the alternate screen, is accepted without effect, since just
                // one screen is kept here.
                synchronized = on;
            } else if (numbers[0] != 1049) {
                ++faults;
            }
        } else if (final == 'A' || final == 'B' || final == 'C' || final == 'D') {
            // A missing or zero count means one step. The move is not held at the terminal's
            // edges.
            const int n = numbers[0] > 0 ? numbers[0] : 1;
            row += final == 'A' ? -n : final == 'B' ? n : 0;
            column += final == 'D' ? -n : final == 'C' ? n : 0;
        } else if (final == 'X' || final == 'K') {
            // X blanks the given number of cells from the cursor and K the rest of the line: at
            // column 11, a count of 60 covers columns 11 to 70. Blanks take the current
            // background, and the cursor stays where it was, so the writer has to move it before
            // the next glyph.
            const int end = final == 'K' ? columns_ : std::min(columns_, column + (numbers[0] > 0 ? numbers[0] : 1) - 1);
            for (int c = column; c <= end; ++c) {
                cells_[static_cast<std::size_t>((row - 1) * columns_ + (c - 1))] = {U' ', foreground_, background_};
            }
        } else if (final == 'H') {
            // Rows and columns count from 1, and a missing or zero number means 1, so a bare H
            // goes to the top left corner.
            row = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
            column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
        } else if (final == 'm') {
            ++colourChanges;
            for (const int n : numbers) {
                if (n == 0) {
                    // Zero puts both colours back to the terminal's default. Codes other than this
                    // one and the 16 foregrounds and backgrounds are faults, bold among them.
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
            // Clearing fills the terminal with the current background and leaves the cursor alone.
            // The writer depends on this to paint blank cells without sending them.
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
        // Output that is no valid UTF-8 is a fault of the writer.
        const Utf8Step step = decodeUtf8(bytes.substr(i));
        // The decoder says how many bytes to skip for a bad sequence too, so one fault does not
        // spoil the characters after it.
        if (step.kind != Utf8Step::Kind::Character) {
            ++faults;
            return i + step.length;
        }
        const char32_t code = step.character;
        const std::size_t length = step.length;
        if (row >= 1 && row <= rows_ && column >= 1 && column <= columns_) {
            cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))] = {code, foreground_, background_};
        } else {
            ++faults;
        }
        // Every glyph moves the cursor one column, and there is no wrapping: after column 80 of an
        // 80-column terminal the cursor is at 81, and another glyph without a move is a fault.
        ++column;
        ++glyphsWritten;
        return i + length;
    }

    int rows_;
    int columns_;
    int top_ = 1;
    int left_ = 1;
    std::vector<Shown> cells_;
    // The colours set last. Glyphs, erases and clears take them, and they stay in force from one
    // feed to the next.
    int foreground_ = -1;
    int background_ = -1;
};

// Large enough for the 30 rows and 80 columns of mode 12 with a margin on all sides, so these
// tests see exact pictures that do not start at the corner.
constexpr TerminalSize kBig{40, 100};

// A console over the test device, for screens made the way the game makes them.
struct Fixture {
    // Has to stand before the console, which is built on it: members are constructed in the order
    // they are declared.
    test::TestDevice device;
    Console console{device};
    FrameWriter writer;
    Emulator terminal{kBig.rows, kBig.columns};

    // Writes the console's screen as the next frame; the bytes written.
    std::string frame(bool cursor = false)
    {
        // Centred: 80 columns, the mode's rows.
        terminal.setOrigin(1 + (kBig.rows - console.screen().rows()) / 2, 1 + (kBig.columns - 80) / 2);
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
        // The background number is the foreground's plus 10, also for the bright colours: colour
        // 14 is 93 in front and 103 behind.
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
    // Searching backwards from position 0 can match nowhere but at the start, so this is a test
    // for a prefix.
    ASSERT_EQ(bytes.rfind("\x1b[?2026h", 0), 0u) << "a frame opens synchronized output";
    // Guards the next line: with fewer than 8 bytes the subtraction would wrap round to a huge
    // position, and substr would throw.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
    EXPECT_EQ(f.terminal.faults, 0);
    EXPECT_EQ(f.terminal.glyphsWritten, 5) << "the clear in black makes every blank";
    EXPECT_EQ(f.terminal.rowGlyphs(2, 3, 7), U"Hello");
    EXPECT_EQ(f.terminal.at(2, 3).foreground, 93);
    EXPECT_EQ(f.terminal.at(2, 3).background, 40);
    EXPECT_EQ(f.terminal.at(2, 8).glyph, U' ');
    EXPECT_EQ(f.terminal.at(2, 8).background, 40);
    // The last cell holds nothing and got no glyph of its own; its black comes from the clear
    // alone.
    EXPECT_EQ(f.terminal.at(25, 80).background, 40);
    EXPECT_FALSE(f.terminal.cursorVisible);
}

TEST(TerminalFrameWriterTest, AOneCellChangeWritesOnlyThatCell)
{
    Fixture f;
    f.console.clear();
    f.console.print("Ring");
    f.frame();
    // The writer compares with the frame it wrote last. These bytes are not fed to the emulator,
    // which is harmless as there are none.
    EXPECT_TRUE(f.writer.write(composeFrame(f.console.screen(), false), kBig).empty())
        << "an unchanged screen writes nothing";

    f.console.locate(12, 40);
    f.console.print("X");
    const std::string bytes = f.frame();
    EXPECT_EQ(f.terminal.glyphsWritten, 1);
    EXPECT_EQ(f.terminal.colourChanges, 0) << "the colour is the one set already";
    EXPECT_EQ(f.terminal.at(12, 40).glyph, U'X');
    // The picture starts at (8, 11), so cell (12, 40) stands at 8 + 11 = 19 and 11 + 39 = 50.
    EXPECT_EQ(bytes, "\x1b[19;50HX") << "centred in 40 x 100; one stretch needs no brackets";
}

TEST(TerminalFrameWriterTest, ColourCodesOnlyWhereTheColourChanges)
{
    Fixture f;
    f.console.clear();
    // A first frame to compare with, so that the counts after the next one cover the six letters
    // in row 5 and the two in row 6 and nothing else.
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
    // Moving to row 6 does not end the colour in force, so GH needs no code of its own.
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
    EXPECT_EQ(f.terminal.pictureRow(), 8);
    // "Name? " is six characters from column 1, which leaves the cursor on column 7.
    EXPECT_EQ(f.terminal.pictureColumn(), 7);
    // The screen is the same and just the cursor differs, so the sequence that hides it is the
    // whole frame.
    const std::string moved = f.frame(false);
    EXPECT_EQ(moved, "\x1b[?25l");
    EXPECT_FALSE(f.terminal.cursorVisible);
}

// The title's three outlines in mode 12: (1,1)-(601,451), (25,20)-(575,420),
// (50,40)-(550,390), in 8 x 16 cells.
TEST(TerminalFrameWriterTest, DrawnRectanglesBecomeBoxesWithTheirCorners)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(12);
    // In these strings bm moves to a pixel, c sets the colour, and d, r, u and l draw down, right,
    // up and left. A pixel's cell is x / 8 + 1 and y / 16 + 1: the far corner (601, 451) is in
    // column 76 and row 29, as the first Box below says.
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
        // The corners are left out, so both loops look at the sides alone.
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
    // The horizontal line runs from x = 140 to 196 and the vertical one here stands at x = 196, in
    // column 25. Nothing goes on to the right of it, so the cell joins up, down and left, while
    // the cell (10, 20) is crossed on all four sides.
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
    // Draws the outer left side once more, right through the T at column 1, so that text has to
    // win over a line whichever came last.
    f.console.draw("bm1,1d190");
    f.frame();
    EXPECT_EQ(f.terminal.at(5, 1).glyph, U'T');
    // A cell is two terminal columns wide here, so the second letter stands in column 3.
    EXPECT_EQ(f.terminal.at(5, 3).glyph, U'h');
    EXPECT_EQ(f.terminal.at(4, 1).glyph, U'│');
    EXPECT_EQ(f.terminal.at(6, 1).glyph, U'│');
    // The second outline's side at x = 10 is in the left half of the second cell, pixels 8 to 15,
    // and so in terminal column 3.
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
    // The outline: corners and the line between cells stay joined; the
    // right side at x = 311 stands in the right half of its double cell.
    EXPECT_EQ(f.terminal.rowGlyphs(1, 1, 4), U"┌───");
    EXPECT_EQ(f.terminal.rowGlyphs(1, 75, 80), U"───┐  ");
    // 311 / 8 puts the side in cell 39, which is terminal columns 77 and 78. It is the last of
    // that cell's eight pixels, hence the second column.
    EXPECT_EQ(f.terminal.rowGlyphs(2, 77, 78), U" │");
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
    // The second letter of a 40-column screen is in terminal column 3, not 2.
    EXPECT_EQ(f.terminal.at(1, 3).foreground, 32) << "green";
    EXPECT_EQ(f.terminal.at(1, 1).background, 44);
    EXPECT_EQ(f.terminal.at(25, 80).background, 44);
}

// Puts all 256 byte values on a screen in a text mode and in a graphics mode, then looks at the
// result twice: in the raw bytes for stray control codes, and in the emulator for the right glyph
// in the right cell.
TEST(TerminalFrameWriterTest, EveryByteIsAGlyphNeverAControlCode)
{
    for (const int mode : {0, 12}) {
        Screen screen;
        ModeGeometry geometry{};
        ASSERT_TRUE(geometryOf(mode, 80, geometry));
        screen.setMode(geometry, 7);
        for (int byte = 0; byte < 256; ++byte) {
            // 64 bytes to a row fill four rows: byte 200 goes to row 4, column 9. The check at the
            // end finds its cells with the same sum.
            screen.locate(1 + byte / 64, 1 + byte % 64);
            // Put straight on the screen, without going through the console's print.
            screen.putByte(static_cast<std::uint8_t>(byte));
        }
        FrameWriter writer;
        const std::string bytes = writer.write(composeFrame(screen, true), kBig);
        const int top = 1 + (kBig.rows - screen.rows()) / 2;
        // Outside the writer's own escape sequences no byte is a control code.
        std::string text;
        // Drops whole sequences from the escape and bracket to the final byte. An escape without a
        // bracket stays in the text and so fails the check that follows.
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
            // Bytes from 0x80 up pass, as they are parts of UTF-8 characters.
            ASSERT_TRUE(b >= 0x20 && b != 0x7f) << "mode " << mode << ": control byte " << int(b);
        }
        Emulator terminal(kBig.rows, kBig.columns);
        terminal.setOrigin(top, 11);
        terminal.feed(bytes);
        EXPECT_EQ(terminal.faults, 0);
        for (int byte = 0; byte < 256; ++byte) {
            // Bytes 0 and 255 have to show as a blank; the others follow the code page table.
            const char32_t expected = byte == 0 || byte == 255 ? U' ' : cp437ToUnicode(static_cast<std::uint8_t>(byte));
            ASSERT_EQ(terminal.at(1 + byte / 64, 1 + byte % 64).glyph, expected) << "byte " << byte;
        }
    }
}

// The screens the game shows, made with the console calls the game makes.
void sixteenColourTitle(Console& console)
{
    console.clear();
    console.setMode(12);
    drawFrames(console, DisplayKind::Vga16);
    console.setColor(14);
    console.locate(4, 13);
    console.printLine("The Rattle's Quarry Wrestling Federation Presents...");
    console.locate(7, 27);
    console.setColor(13);
    console.printLine("RQPA-THE VIDEO GAME");
    console.setColor(15);
    console.locate(12, 30);
    console.printLine("HIGHEST SCORER");
    console.locate(14, 20);
    console.print("Bench Presser");
    console.printLine(" got to");
    // Back to row 14, which printLine has just left: the second name shares the row with "Bench
    // Presser got to", which ends in column 39.
    console.locate(14, 50);
    console.printLine("Hal Brackman");
    console.locate(16, 30);
    console.print("On ");
    console.printLine("12-23-2026");
}

void fourColourTitle(Console& console)
{
    console.clear();
    console.setMode(1);
    drawFrames(console, DisplayKind::Cga4);
    console.locate(5, 1);
    // 40 characters fill the row from edge to edge and run over the sides of the outlines, so
    // these have to give way to the text there.
    console.printLine("The Rattle's Quarry Wrestling Federation");
    console.locate(6, 11);
    console.printLine("Proudly Presents...");
    console.locate(12, 13);
    console.printLine("HIGHEST SCORER");
}

void creationScreen(Console& console)
{
    console.clear();
    console.setMode(0);
    console.locate(2, 5);
    console.setColor(11);
    console.printLine("This game is based on the Rattle's Quarry Wrestling Federation, a fantasy");
    console.setColor(13);
    // Enough answers to fill the text window: the cursor ends on row 24.
    for (int i = 0; i < 30; ++i) {
        console.printLine("What is your wrestler's name? Bench Presser");
    }
    console.print("Which move? ");
}

// Text without outlines, the last of it on row 20 of 30. That is why it is Exact at 24 rows where
// the 16-colour title has to be fitted.
void announcement(Console& console)
{
    console.clear();
    console.setMode(12);
    console.locate(3, 28);
    console.printLine("MAIN EVENT:");
    console.locate(10, 28);
    console.printLine("Hal Brackman");
    console.locate(15, 34);
    console.printLine("vs.");
    console.locate(20, 28);
    console.printLine("Bench Presser");
}

// Sets mode 0 but no width, so the report has 80 or 40 columns depending on what the console
// showed before.
void fatalReport(Console& console)
{
    console.clear();
    console.setMode(0);
    console.printLine("File not found in module RQPA     at address 0000:0000");
    console.printLine();
    console.print("Hit any key to return to system");
}

// What a terminal of `size` shows, row by row, as UTF-8.
std::vector<std::string> shownText(const Emulator& terminal, TerminalSize size)
{
    std::vector<std::string> rows;
    for (int row = 1; row <= size.rows; ++row) {
        std::string text;
        for (int column = 1; column <= size.columns; ++column) {
            appendUtf8(text, terminal.raw(row, column).glyph);
        }
        rows.push_back(text);
    }
    return rows;
}

// The words have to stand in one row. A phrase that wraps is not found, so the cases ask for
// pieces that stay together.
bool shows(const std::vector<std::string>& rows, std::string_view words)
{
    for (const std::string& row : rows) {
        if (row.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Finds light corners alone: the plus signs of an ASCII terminal are not counted.
int cornersIn(const Emulator& terminal, TerminalSize size)
{
    int corners = 0;
    for (int row = 1; row <= size.rows; ++row) {
        for (int column = 1; column <= size.columns; ++column) {
            const char32_t glyph = terminal.raw(row, column).glyph;
            corners += glyph == U'┌' || glyph == U'┐' || glyph == U'└' || glyph == U'┘' ? 1 : 0;
        }
    }
    return corners;
}

// Asks planFrame and the writer about the same frame and size, and expects the plan, the words and
// the corners to agree with the table.
TEST(TerminalFrameWriterTest, EachScreenIsExactFittedOrAsksForRoomByTheTerminalsSize)
{
    using Fit = FramePlan::Fit;
    const std::vector<std::string> titleWords = {"The Rattle's Quarry Wrestling Federation Presents...",
                                                 "RQPA-THE VIDEO GAME", "HIGHEST SCORER", "Bench Presser got to",
                                                 "Hal Brackman", "On 12-23-2026"};
    // Rows of the 16-colour title that repeat no row above them: the three
    // tops, the three bottoms, the text rows and the first row after each.
    const std::vector<int> titleRows = {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 17, 25, 26, 27, 28, 29};
    // One row of the table. For a request, the corners and picture sizes are left at 0 and not
    // compared.
    struct Case {
        const char* what;
        void (*screen)(Console&);
        bool cursor;
        TerminalSize size;
        Fit fit;
        std::vector<std::string> words;
        int corners;
        std::vector<int> rowsKept; // each of these rows is the first of a picture row
        int pictureRows;
        int pictureColumns;
    };
    // A size is rows, then columns. The 4-colour title is 40 cells wide: 60 columns can't hold it
    // doubled, so its picture is 40 columns, while 80 columns give two to a cell. Its outer
    // outline ends at y = 191, in row 24 of 25, so 24 rows lose nothing. At 12 rows the list
    // leaves out the three bottoms; the 12 corners check those.
    const Case cases[] = {
        {"creation, mode 0, at 80 x 24", creationScreen, true, {24, 80}, Fit::Exact,
         {"What is your wrestler's name? Bench Presser", "Which move?"}, 0, {}, 24, 80},
        {"the announcement, mode 12, at 80 x 24", announcement, false, {24, 80}, Fit::Exact,
         {"MAIN EVENT:", "Hal Brackman", "vs.", "Bench Presser"}, 0, {}, 24, 80},
        {"the 16-colour title at 80 x 29", sixteenColourTitle, false, {29, 80}, Fit::Exact, titleWords, 12, {}, 29, 80},
        {"the 16-colour title at 80 x 24", sixteenColourTitle, false, {24, 80}, Fit::Fitted, titleWords, 12,
         titleRows, 24, 80},
        {"the 16-colour title at 80 x 25", sixteenColourTitle, false, {25, 80}, Fit::Fitted, titleWords, 12,
         titleRows, 25, 80},
        {"the 16-colour title at the floor, 12 rows", sixteenColourTitle, false, {12, 80}, Fit::Fitted, titleWords,
         12, {1, 2, 3, 4, 7, 12, 14, 16}, 12, 80},
        {"the 16-colour title in 60 columns", sixteenColourTitle, false, {29, 60}, Fit::Fitted, titleWords, 12,
         {}, 29, 60},
        {"no fit keeps the title's words in 50 columns", sixteenColourTitle, false, {29, 50}, Fit::TooSmall,
         {"Please make this window larger:", "do not fit in 50 columns and 29", "HIGHEST SCORER"}, 0, {}, 0, 0},
        {"the 4-colour title at 60 columns", fourColourTitle, false, {24, 60}, Fit::Exact,
         {"The Rattle's Quarry Wrestling Federation", "Proudly Presents...", "HIGHEST SCORER"}, 12, {}, 24, 40},
        {"the 4-colour title at 80 columns, two a cell", fourColourTitle, false, {24, 80}, Fit::Exact,
         {"H I G H E S T   S C O R E R"}, 12, {}, 24, 80},
        {"below the floor: 16-colour title at 80 x 11", sixteenColourTitle, false, {11, 80}, Fit::TooSmall,
         {"Please make this window larger: the game needs 40 columns and 12 rows.", "On 12-23-2026"}, 0, {}, 0, 0},
        {"below the floor: 39 columns", sixteenColourTitle, false, {30, 39}, Fit::TooSmall,
         {"Please make this", "HIGHEST SCORER"}, 0, {}, 0, 0},
        {"the fatal report fits at 40 x 6", fatalReport, true, {6, 60}, Fit::Exact,
         {"File not found in module RQPA", "Hit any key to return to system"}, 0, {}, 6, 60},
        {"the fatal report below the floor", fatalReport, true, {8, 36}, Fit::TooSmall,
         {"File not found in module RQPA", "Hit any key to return to system"}, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new console for every case, so no mode or width carries over from the one before.
        test::TestDevice device;
        Console console{device};
        c.screen(console);
        const TerminalFrame frame = composeFrame(console.screen(), c.cursor);
        const FramePlan plan = planFrame(frame, c.size);
        EXPECT_EQ(plan.fit, c.fit);
        if (c.fit != Fit::TooSmall) {
            EXPECT_EQ(static_cast<int>(plan.rows.size()), c.pictureRows);
            EXPECT_EQ(static_cast<int>(plan.columns.size()), c.pictureColumns);
        }
        for (const int row : c.rowsKept) {
            EXPECT_NE(std::find(plan.rows.begin(), plan.rows.end(), row), plan.rows.end()) << "row " << row;
        }
        FrameWriter writer;
        Emulator terminal(c.size.rows, c.size.columns);
        terminal.feed(writer.write(frame, c.size));
        EXPECT_EQ(terminal.faults, 0);
        const auto rows = shownText(terminal, c.size);
        for (const std::string& words : c.words) {
            EXPECT_TRUE(shows(rows, words)) << words;
        }
        if (c.fit != Fit::TooSmall) {
            EXPECT_EQ(cornersIn(terminal, c.size), c.corners);
        }
        // Stops at the first failing case and prints what its terminal showed, row by row between
        // bars, so that blanks at the ends can be seen.
        if (::testing::Test::HasFailure()) {
            for (const std::string& row : rows) {
                std::cerr << "  |" << row << "|\n";
            }
            return;
        }
    }
}

TEST(TerminalFrameWriterTest, AnAsciiTerminalGetsAsciiOutlinesAndGlyphs)
{
    const TerminalStyle ascii{false};
    for (const auto screen : {sixteenColourTitle, fourColourTitle}) {
        test::TestDevice device;
        Console console{device};
        screen(console);
        console.locate(20, 2);
        // Three single bytes: a backslash ends the hex digits of the escape before it.
        console.print("\x82\x01\xC9");
        FrameComposer composer;
        FrameWriter writer(ascii);
        const TerminalSize size{30, 80};
        const std::string bytes = writer.write(composer.compose(console.screen(), false), size);
        EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }), 0);
        Emulator terminal(size.rows, size.columns);
        terminal.feed(bytes);
        const auto rows = shownText(terminal, size);
        const bool wide = console.screen().columns() == 40;
        // (30 - 25) / 2 is 2 in whole numbers, so the picture starts on row 3.
        const int top = wide ? 3 : 1; // 25 rows centred in 30
        EXPECT_EQ(rows[static_cast<std::size_t>(top - 1)].substr(0, 4), "+---");
        EXPECT_EQ(terminal.raw(top + 1, 1).glyph, U'|');
        EXPECT_TRUE(shows(rows, wide ? "H I G H E S T   S C O R E R" : "HIGHEST SCORER"));
        EXPECT_TRUE(shows(rows, wide ? "e ? +" : "e?+")) << "the nearest ASCII or ?";
    }
}

TEST(TerminalFrameWriterTest, ALargerTerminalHasThePictureCentred)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(12);
    // Characters in the first and the last cell pin the picture at its full 30 x 80: no empty edge
    // can be left off, and both ends show where it stands.
    f.console.locate(1, 1);
    f.console.print("A");
    f.console.locate(30, 80);
    f.console.print("Z");
    // An odd spare row or column goes below or to the right: at 31 x 81 the picture still starts
    // at (1, 1), while 40 x 100 puts it at (6, 11).
    for (const TerminalSize size : {TerminalSize{40, 100}, TerminalSize{30, 120}, TerminalSize{31, 81}}) {
        FrameWriter writer;
        Emulator terminal(size.rows, size.columns);
        terminal.feed(writer.write(composeFrame(f.console.screen(), false), size));
        const int top = 1 + (size.rows - 30) / 2;
        const int left = 1 + (size.columns - 80) / 2;
        EXPECT_EQ(terminal.raw(top, left).glyph, U'A') << size.rows << "x" << size.columns;
        EXPECT_EQ(terminal.raw(top + 29, left + 79).glyph, U'Z') << size.rows << "x" << size.columns;
    }
}

// One writer, one terminal size, frames of every kind one after another:
// each shows what it must, whatever came before (a request shown once
// stood in the way of every later frame that did not fit).
TEST(TerminalFrameWriterTest, EveryWriteAtOneSizeShowsTheRightThing)
{
    for (const TerminalSize size : {TerminalSize{10, 60}, TerminalSize{25, 80}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        const bool small = size.rows < kSmallestFit.rows;
        test::TestDevice device;
        // One console for the whole run of steps, so the mode a step leaves behind is what the
        // next one starts from.
        Console console{device};
        FrameWriter writer;
        Emulator terminal(size.rows, size.columns);
        struct Step {
            void (*screen)(Console&);
            bool cursor;
            std::string_view words;
            bool request; // on the small terminal
        };
        // The order is part of the test. The same report is drawn twice, first after a mode of 80
        // columns and then after the 4-colour title, where it keeps 40 columns and shows doubled
        // at 80.
        const Step steps[] = {
            {sixteenColourTitle, false, "HIGHEST SCORER", true},
            {fatalReport, true, "Hit any key to return to system", false},
            {sixteenColourTitle, false, "On 12-23-2026", true},
            {announcement, false, "Bench Presser", true},
            {creationScreen, true, "Which move?", true},
            {fourColourTitle, false, small ? "HIGHEST SCORER" : "H I G H E S T", true},
            {fatalReport, true, small ? "File not found" : "F i l e   n o t", false},
        };
        int step = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(step++);
            s.screen(console);
            terminal.feed(writer.write(composeFrame(console.screen(), s.cursor), size));
            EXPECT_EQ(terminal.faults, 0);
            const auto rows = shownText(terminal, size);
            EXPECT_TRUE(shows(rows, s.words)) << s.words;
            // Compares in both directions, so a request left standing from an earlier step fails
            // as surely as a missing one.
            EXPECT_EQ(shows(rows, "Please make this window larger"), small && s.request);
            if (::testing::Test::HasFailure()) {
                for (const std::string& row : rows) {
                    std::cerr << "  |" << row << "|\n";
                }
                return;
            }
        }
    }
}

TEST(TerminalFrameWriterTest, AfterInvalidateTheFrameIsWrittenWhole)
{
    Fixture f;
    f.console.clear();
    f.console.print("Ring");
    f.frame();
    f.writer.invalidate();
    // A new terminal knows nothing of the earlier frame. It comes out right only if the writer
    // sends the clear, the position and the colour again, not just the cells.
    Emulator fresh(kBig.rows, kBig.columns);
    fresh.setOrigin(8, 11);
    fresh.feed(f.writer.write(composeFrame(f.console.screen(), false), kBig));
    EXPECT_EQ(fresh.glyphsWritten, 4);
    EXPECT_EQ(fresh.rowGlyphs(1, 1, 4), U"Ring");
    EXPECT_EQ(fresh.at(1, 1).foreground, 37);
}

// Line characters are remembered per cell and worked out again only where
// pixels changed: after every kind of change a remembering composer gives
// what a fresh one gives.
TEST(TerminalFrameWriterTest, ARememberingComposerGivesWhatAFreshOneGives)
{
    test::TestDevice device;
    Console console{device};
    FrameComposer composer;
    // The steps build on one another on a single console, so their order counts: lines, text over
    // lines, a scroll, a clear, and changes of cell size from mode 12 to mode 1 and back. The new
    // palette comes without any drawing, and the single pixel column at x = 200 is 25 x 8, the
    // first of cell 26, right against cell 25.
    const std::vector<std::pair<const char*, void (*)(Console&)>> steps = {
        {"title", sixteenColourTitle},
        {"a line meets an outline", [](Console& c) { c.draw("bm1,200c14r300"); }},
        {"text printed over a side", [](Console& c) {
             c.locate(15, 1);
             c.print("XY");
         }},
        {"the pixel beside a cell's edge", [](Console& c) { c.draw("bm200,100c10d1"); }},
        {"a scroll", [](Console& c) {
             c.locate(29, 1);
             c.printLine("scrolled");
         }},
        {"a clear", [](Console& c) { c.clear(); }},
        {"the 4-colour title", fourColourTitle},
        {"a new palette", [](Console& c) { c.setCgaColors(1, 0); }},
        {"mode 12 again", [](Console& c) {
             c.setMode(12);
             c.draw("bm1,1c12d450r600u450l600");
         }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step(console);
        const TerminalFrame remembered = composer.compose(console.screen(), false);
        // composeFrame starts with no memory, which makes it the measure for the composer that has
        // been through all the steps so far.
        const TerminalFrame fresh = composeFrame(console.screen(), false);
        // The sizes come first, since the loops take their limits from the fresh frame and read
        // the other one with them.
        ASSERT_EQ(remembered.rows, fresh.rows);
        ASSERT_EQ(remembered.columns, fresh.columns);
        for (int row = 1; row <= fresh.rows; ++row) {
            for (int column = 1; column <= fresh.columns; ++column) {
                ASSERT_EQ(remembered.at(row, column), fresh.at(row, column)) << row << "," << column;
            }
        }
    }
}

TEST(TerminalFrameWriterTest, ABlankedRunIsErasedNotWrittenAsBlanks)
{
    Fixture f;
    f.console.clear();
    f.console.locate(5, 1);
    f.console.print(std::string(60, 'x'));
    f.frame();
    f.console.locate(5, 1);
    f.console.print(std::string(60, ' '));
    const std::string bytes = f.frame();
    // A move to row 12, column 11 and an erase of 60 cells come to 13 bytes.
    EXPECT_LT(bytes.size(), 20u) << "an erase sequence, not 60 blanks";
    EXPECT_EQ(f.terminal.faults, 0);
    // One column more than was printed, to see that the erase left a blank after the run as well.
    EXPECT_EQ(f.terminal.rowGlyphs(5, 1, 61), std::u32string(61, U' '));
    // At the terminal's right edge, the erase to the end of the line.
    FrameWriter writer;
    Emulator exact(25, 80);
    f.console.locate(7, 11);
    // 70 characters from column 11 end in column 80, the terminal's last, so erasing to the end of
    // the line takes nothing that should stay.
    f.console.print(std::string(70, 'y'));
    exact.feed(writer.write(composeFrame(f.console.screen(), false), {25, 80}));
    f.console.locate(7, 11);
    f.console.print(std::string(70, ' '));
    const std::string erase = writer.write(composeFrame(f.console.screen(), false), {25, 80});
    exact.feed(erase);
    EXPECT_NE(erase.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(exact.rowGlyphs(7, 1, 80), std::u32string(80, U' '));
}

// The frames of a long run of changes, each written as a difference, add up
// to what each frame shows, cell for cell.
TEST(TerminalFrameWriterTest, DifferencesAddUpToTheWholeScreen)
{
    Fixture f;
    // A fixed seed, so a failing step comes back on the next run. Unsigned arithmetic may wrap
    // here, and the shift drops the low bits, which vary least in such a generator. next(n) gives
    // 0 to n - 1.
    std::uint32_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    f.console.clear();
    for (int step = 0; step < 300; ++step) {
        // Halfway the screen goes from 25 rows to 30, which also moves the centred picture from
        // terminal row 8 to row 6. The writer has to cope with this in the middle of its
        // differences.
        if (step == 150) {
            f.console.clear();
            f.console.setMode(12);
            f.console.draw("bm1,1c12d450r600u450l600");
        }
        const int rows = f.console.screen().rows();
        // Stays off the last row, and the text is 1 to 9 characters long, so from column 70 at
        // most it ends by column 78 and does not wrap.
        f.console.locate(1 + next(rows - 1), 1 + next(70));
        f.console.setColor(next(16));
        std::string text;
        for (int i = next(9); i >= 0; --i) {
            // About a third of the characters are blanks, so that letters are overwritten with
            // blanks too and erases get their share.
            text += static_cast<char>(next(3) == 0 ? ' ' : 'a' + next(26));
        }
        f.console.print(text);
        if (next(4) != 0) {
            continue; // several changes to one frame
        }
        f.frame(next(2) == 0);
        ASSERT_EQ(f.terminal.faults, 0) << step;
        // Composed without the cursor, whatever the frame was written with, because just the cells
        // are compared.
        const TerminalFrame expected = composeFrame(f.console.screen(), false);
        for (int r = 1; r <= expected.rows; ++r) {
            for (int c = 1; c <= expected.columns; ++c) {
                const TerminalCell& want = expected.at(r, c);
                const Emulator::Shown& got = f.terminal.at(r, c);
                ASSERT_EQ(got.glyph, want.glyph) << step << ": " << r << "," << c;
                ASSERT_EQ(got.background, sgrBackground(want.background)) << step << ": " << r << "," << c;
                // The foreground of a blank can't be seen, and an erased cell takes whatever
                // colour was in force, so it is not compared.
                if (want.glyph != U' ') {
                    ASSERT_EQ(got.foreground, sgrForeground(want.foreground)) << step << ": " << r << "," << c;
                }
            }
        }
    }
}

} // namespace
} // namespace rqpa
