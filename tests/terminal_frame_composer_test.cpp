// The screen model as terminal cells: glyphs, colours and the lines that
// drawn pixels make, read back through a small terminal.

#include "console/console.h"
#include "console/cp437.h"
#include "console/devices/terminal/frame_changes.h"
#include "console/devices/terminal/frame_composer.h"
#include "screens/title.h"
#include "support/terminal_emulator.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rqpa {
namespace {

using test::Emulator;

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
        // Centred: 80 columns, the mode's rows.
        terminal.setOrigin(1 + (kBig.rows - console.screen().rows()) / 2, 1 + (kBig.columns - 80) / 2);
        const std::string bytes = writer.write(composeFrame(console.screen(), cursor), kBig);
        terminal.feed(bytes);
        return bytes;
    }
};

// The title's three outlines in mode 12: (1,1)-(601,451), (25,20)-(575,420),
// (50,40)-(550,390), in 8 x 16 cells.
TEST(TerminalFrameComposerTest, DrawnRectanglesBecomeBoxesWithTheirCorners)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(12);
    drawFrames(f.console, DisplayKind::Vga16);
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

TEST(TerminalFrameComposerTest, LinesMeetingMidwayJoinAsTeesAndCrosses)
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

TEST(TerminalFrameComposerTest, APrintedCharacterBeatsALineThroughItsCell)
{
    Fixture f;
    f.console.clear();
    f.console.setMode(1);
    drawFrames(f.console, DisplayKind::Cga4);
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

TEST(TerminalFrameComposerTest, FortyColumnCellsAreTwoTerminalColumnsWide)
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
    EXPECT_EQ(f.terminal.rowGlyphs(2, 77, 78), U" │");
    EXPECT_EQ(f.terminal.rowGlyphs(24, 1, 2), U"└─");
    EXPECT_EQ(f.terminal.rowGlyphs(2, 1, 2), U"│ ");
    // Mode 1's default colour 3 is palette 1's white on black.
    EXPECT_EQ(f.terminal.at(10, 21).foreground, 37);
    EXPECT_EQ(f.terminal.at(1, 1).foreground, 37);
}

TEST(TerminalFrameComposerTest, ModeOnePalettesAndBackgroundShowTheirColours)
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

TEST(TerminalFrameComposerTest, EveryByteIsAGlyphNeverAControlCode)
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
        const int top = 1 + (kBig.rows - screen.rows()) / 2;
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
        terminal.setOrigin(top, 11);
        terminal.feed(bytes);
        EXPECT_EQ(terminal.faults, 0);
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t expected = byte == 0 || byte == 255 ? U' ' : cp437ToUnicode(static_cast<std::uint8_t>(byte));
            ASSERT_EQ(terminal.at(1 + byte / 64, 1 + byte % 64).glyph, expected) << "byte " << byte;
        }
    }
}

// Line characters are remembered per cell and worked out again only where
// pixels changed: after every kind of change a remembering composer gives
// what a fresh one gives.
TEST(TerminalFrameComposerTest, ARememberingComposerGivesWhatAFreshOneGives)
{
    test::TestDevice device;
    Console console{device};
    FrameComposer composer;
    const std::vector<std::pair<const char*, void (*)(Console&)>> steps = {
        {"outlines and words", [](Console& c) {
             c.setMode(12);
             drawFrames(c, DisplayKind::Vga16);
             c.locate(12, 30);
             c.print("HIGHEST SCORER");
         }},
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
        {"mode 1's outlines and words", [](Console& c) {
             c.setMode(1);
             drawFrames(c, DisplayKind::Cga4);
             c.locate(12, 13);
             c.print("HIGHEST SCORER");
         }},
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
        const TerminalFrame fresh = composeFrame(console.screen(), false);
        ASSERT_EQ(remembered.rows, fresh.rows);
        ASSERT_EQ(remembered.columns, fresh.columns);
        for (int row = 1; row <= fresh.rows; ++row) {
            for (int column = 1; column <= fresh.columns; ++column) {
                ASSERT_EQ(remembered.at(row, column), fresh.at(row, column)) << row << "," << column;
            }
        }
    }
}

} // namespace
} // namespace rqpa
