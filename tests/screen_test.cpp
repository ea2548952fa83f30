// The screen model's print, wrap and scroll rules.

#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace rqpa {
namespace {

// Sets the mode with foreground 7, which the colour test on a printed cell relies on. The check is
// an EXPECT because the function returns a value and a gtest ASSERT needs a void one, so a refused
// mode marks the test failed but still carries on.
Screen screenInMode(int mode, int textColumns = 80)
{
    Screen screen;
    ModeGeometry geometry{};
    EXPECT_TRUE(geometryOf(mode, textColumns, geometry));
    screen.setMode(geometry, 7);
    return screen;
}

TEST(ScreenTest, GeometryOfEveryMode)
{
    struct Case {
        int mode;
        int textColumns;
        int columns, rows, width, height;
    };
    // The asked text width counts in mode 0 alone: 40 gives 40 columns there, while mode 1 stays
    // at 40 though 80 is asked. Cells are 8 pixels wide throughout (80 * 8 = 640), but 16 high in
    // modes 0 and 12 (480 / 30) and 8 high in modes 1 and 2 (200 / 25).
    const Case cases[] = {
        {0, 80, 80, 25, 640, 400}, {0, 40, 40, 25, 320, 400}, {1, 80, 40, 25, 320, 200},
        {2, 80, 80, 25, 640, 200}, {12, 80, 80, 30, 640, 480},
    };
    for (const Case& c : cases) {
        ModeGeometry g{};
        ASSERT_TRUE(geometryOf(c.mode, c.textColumns, g)) << c.mode;
        EXPECT_EQ(g.columns, c.columns) << c.mode;
        EXPECT_EQ(g.rows, c.rows) << c.mode;
        EXPECT_EQ(g.pixelWidth(), c.width) << c.mode;
        EXPECT_EQ(g.pixelHeight(), c.height) << c.mode;
    }
    ModeGeometry g{};
    EXPECT_FALSE(geometryOf(3, 80, g));
    EXPECT_FALSE(geometryOf(13, 80, g));
}

TEST(ScreenTest, StartsInlineInTextModeUntilCleared)
{
    Screen screen;
    EXPECT_TRUE(screen.isInline());
    EXPECT_EQ(screen.mode(), 0);
    EXPECT_EQ(screen.columns(), 80);
    EXPECT_EQ(screen.foreground(), 7);
    // Clearing is enough to leave the inline state; no mode has to be set first.
    screen.clear();
    EXPECT_FALSE(screen.isInline());
}

// Where a piece lands and where the cursor goes, for pieces printed from a
// given column of an 80-column row.
TEST(ScreenTest, PieceThatDoesNotFitStartsTheNextRow)
{
    struct Case {
        int column;
        int length;
        int startRow, startColumn; // where the first byte lands
        int cursorRow, cursorColumn;
    };
    // A piece fits when column + length - 1 is at most 80: 20 + 61 - 1 = 80 stays, 20 + 62 - 1 =
    // 81 moves. The cursor column never reads 81, so 80 can also mean a full row.
    const Case cases[] = {
        {20, 61, 1, 20, 1, 80},  // fills the row exactly: the cursor waits at the edge
        {20, 62, 2, 1, 2, 63},   // one too many: the whole piece moves down
        {1, 100, 1, 1, 2, 21},   // at column 1 a long piece wraps instead
        {80, 1, 1, 80, 1, 80},   // the last cell takes one byte
        {80, 2, 2, 1, 2, 3},
    };
    for (const Case& c : cases) {
        Screen screen = screenInMode(0);
        screen.locate(1, c.column);
        screen.print(std::string(static_cast<std::size_t>(c.length), 'x'));
        const int row = c.startRow;
        EXPECT_EQ(screen.cell(row, c.startColumn).byte, 'x') << c.column << "+" << c.length;
        // A blank to the left proves the piece starts here and not earlier; column 1 has no such
        // neighbour.
        if (c.startColumn > 1) {
            EXPECT_EQ(screen.cell(row, c.startColumn - 1).byte, ' ') << c.column << "+" << c.length;
        }
        // The piece of 100 from column 1 fills row 1 before it wraps, and its start row of 1 keeps
        // it out of this check.
        if (c.startRow == 2 && c.column > 1) {
            EXPECT_EQ(screen.rowText(1), "") << "the row the piece left stays empty";
        }
        EXPECT_EQ(screen.cursorRow(), c.cursorRow) << c.column << "+" << c.length;
        EXPECT_EQ(screen.cursorColumn(), c.cursorColumn) << c.column << "+" << c.length;
    }
}

TEST(ScreenTest, FilledRowWrapsOnlyBeforeAFurtherCharacter)
{
    Screen screen = screenInMode(1); // 40 columns
    screen.locate(5, 1);
    screen.print(std::string(40, 'a'));
    // The row is full but the wrap is still pending, so this line end moves to row 6 and not to
    // row 7.
    screen.lineEnd();
    screen.print("b");
    EXPECT_EQ(screen.rowText(5), std::string(40, 'a'));
    EXPECT_EQ(screen.rowText(6), "b") << "the line end after a full row adds no blank row";

    screen.locate(10, 1);
    screen.print(std::string(40, 'c'));
    screen.print("d");
    EXPECT_EQ(screen.rowText(11), "d") << "a further character wraps";
}

TEST(ScreenTest, LineEndOnTheNextToLastRowScrollsAllButTheLastRow)
{
    Screen screen = screenInMode(0);
    screen.locate(1, 1);
    screen.print("top");
    screen.locate(2, 1);
    screen.print("second");
    // Row 25 is filled before the cursor goes back to row 24, since the line end must come from
    // row 24 to scroll.
    screen.locate(25, 1);
    screen.print("status");
    screen.locate(24, 1);
    screen.print("bottom");
    screen.lineEnd();
    EXPECT_EQ(screen.rowText(1), "second");
    EXPECT_EQ(screen.rowText(23), "bottom");
    EXPECT_EQ(screen.rowText(24), "");
    EXPECT_EQ(screen.rowText(25), "status") << "the last row is outside the text window";
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenTest, ScrollMovesDrawnPixelsWithTheText)
{
    Screen screen = screenInMode(1);
    // Rows are 8 pixels high here, so y 10 lies in row 2 and moves up to y 2, replacing the pixel
    // drawn there in row 1. Row 25 starts at y 192, so y 193 keeps its place.
    screen.setPixel(3, 8 + 2, 2);  // in row 2
    screen.setPixel(3, 2, 1);      // in row 1: scrolled away
    screen.setPixel(3, 24 * 8 + 1, 3); // row 25 stays
    screen.locate(24, 1);
    screen.lineEnd();
    EXPECT_EQ(screen.pixel(3, 2), 2);
    // y 186 lies in row 24, the row the scroll opens, which must hold no drawing.
    EXPECT_EQ(screen.pixel(3, 23 * 8 + 2), Screen::kNoPixel);
    EXPECT_EQ(screen.pixel(3, 24 * 8 + 1), 3);
}

TEST(ScreenTest, PrintingPaintsTheWholeCellOverDrawing)
{
    Screen screen = screenInMode(12);
    // Cells are 8 by 16 pixels here: x 8 to 15 and y 16 to 31 make cell (2, 2). The second pixel,
    // at x 16, is just past its right edge and catches a paint that is one pixel too wide.
    screen.setPixel(8, 16, 12);  // inside cell (2, 2)
    screen.setPixel(16, 16, 12); // inside cell (2, 3)
    screen.locate(2, 2);
    screen.print("A");
    EXPECT_EQ(screen.pixel(8, 16), Screen::kNoPixel);
    EXPECT_EQ(screen.pixel(16, 16), 12);
    EXPECT_EQ(screen.cell(2, 2).byte, 'A');
    EXPECT_EQ(screen.cell(2, 2).colour, 7);
}

TEST(ScreenTest, EraseBackStepsOverARowEdge)
{
    Screen screen = screenInMode(0);
    screen.locate(3, 79);
    screen.print("ab");
    screen.print("c"); // wraps to row 4
    screen.eraseBack();
    EXPECT_EQ(screen.rowText(4), "");
    // Row 4 has nothing left to erase, so this one goes back to row 3 and removes the b in column
    // 80. The cursor then stands on that emptied cell, with the a still in column 79.
    screen.eraseBack();
    EXPECT_EQ(screen.rowText(3), std::string(78, ' ') + "a");
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST(ScreenTest, DisplayColoursOfEachMode)
{
    Screen text = screenInMode(0);
    EXPECT_EQ(text.displayColour(14), 14);

    Screen cga = screenInMode(1);
    EXPECT_EQ(cga.displayColour(0), 0);
    EXPECT_EQ(cga.displayColour(3), 7) << "palette 1 by default";
    // The first argument becomes the colour shown for 0, the second picks the palette for 1 to 3.
    // Palette 0 gives 2, 4, 6, and palette 1 is one higher: 3, 5, 7.
    cga.setCgaColors(1, 0);
    EXPECT_EQ(cga.displayColour(0), 1);
    EXPECT_EQ(cga.displayColour(1), 2);
    EXPECT_EQ(cga.displayColour(2), 4);
    EXPECT_EQ(cga.displayColour(3), 6);
    cga.setCgaColors(0, 1);
    EXPECT_EQ(cga.displayColour(1), 3);
    EXPECT_EQ(cga.displayColour(2), 5);

    Screen mono = screenInMode(2);
    // With two colours, 1 shows as 15 and not as itself, unlike text mode, where 14 stays 14.
    EXPECT_EQ(mono.displayColour(1), 15);
    EXPECT_EQ(mono.displayColour(0), 0);
}

} // namespace
} // namespace rqpa
