// The change writer: the bytes that bring a terminal from the frame it
// shows to the next, from pairs of frames.

#include "console/cp437.h"
#include "console/devices/terminal/frame_changes.h"
#include "console/devices/terminal/terminal_codes.h"
#include "support/terminal_emulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa {
namespace {

using test::Emulator;

// Checks the change writer in two ways: by comparing its exact bytes for chosen pairs of frames,
// and by feeding its bytes to an Emulator and reading back cells, cursor and faults. Frames start
// in frameOf and are varied by helpers that return altered copies. frameChanges returns the bytes
// together with the ShownFrame they lead to, and the caller must pass that on to the next call.
// FrameWriter keeps this state itself between writes until invalidate drops it.
constexpr TerminalSize kExact{25, 80};

// Rows and columns count from 1. The text is only a view, but frameOf copies its glyphs into
// cells, so a temporary string in the call lives long enough.
struct Words {
    int row;
    int column;
    std::u32string_view text;
    std::uint8_t colour = 7;
};

// A text screen of 25 rows of 80 columns on `background`, with these words.
TerminalFrame frameOf(std::initializer_list<Words> words, std::uint8_t background = 0)
{
    TerminalFrame frame;
    frame.rows = kExact.rows;
    frame.columns = kExact.columns;
    frame.background = background;
    frame.cells.assign(static_cast<std::size_t>(frame.rows * frame.columns), TerminalCell{U' ', 7, background, 0});
    // Later words overwrite earlier ones where they overlap. Nothing wraps, so the text has to end
    // by column 80: 60 glyphs from column 1 fill columns 1 to 60.
    for (const Words& w : words) {
        for (std::size_t i = 0; i < w.text.size(); ++i) {
            frame.at(w.row, w.column + static_cast<int>(i)) = {w.text[i], w.colour, background, 0};
        }
    }
    return frame;
}

// Takes the frame by value, so one frame can serve as both the before and, with a cursor added,
// the next of a case.
TerminalFrame withCursor(TerminalFrame frame, int row, int column)
{
    frame.showCursor = true;
    frame.cursorRow = row;
    frame.cursorColumn = column;
    return frame;
}

TerminalFrame withForeground(TerminalFrame frame, int row, int column, std::uint8_t colour)
{
    frame.at(row, column).foreground = colour;
    return frame;
}

// What a terminal that has been sent `before` shows: unknown when none.
ShownFrame shownAfter(const std::optional<TerminalFrame>& before, TerminalSize size)
{
    // The state comes from the function under test, run from an unknown terminal at the same size
    // as the case; the bytes of that first write are dropped.
    return before ? frameChanges(ShownFrame{}, *before, size).shown : ShownFrame{};
}

TEST(TerminalFrameChangesTest, ConsoleColoursMapToTheTerminalsOwn)
{
    // Blue and red swap places; colour 6 is brown, SGR 33; the bright ones 90-97.
    const int foregrounds[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    // The index is the console colour. Colour 1 gives 34 and colour 4 gives 31; a background is
    // the foreground code plus 10, so colour 9 gives 94 and 104.
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(escape::sgrForeground(static_cast<std::uint8_t>(c)), foregrounds[c]) << c;
        EXPECT_EQ(escape::sgrBackground(static_cast<std::uint8_t>(c)), foregrounds[c] + 10) << c;
    }
}

TEST(TerminalFrameChangesTest, EachPairOfFramesGivesItsBytes)
{
    const TerminalFrame ring = frameOf({{1, 1, U"Ring"}});
    const TerminalFrame prompt = frameOf({{8, 1, U"Name? "}});
    const TerminalFrame bell = frameOf({{1, 1, U"Ring"}, {20, 1, U"Bell"}});
    // The nine blanks in columns 61 to 69 matter: when the x's go, one erase of 69 cells covers
    // them too and stops just before the y.
    const TerminalFrame xs = frameOf({{5, 1, std::u32string(60, U'x')}, {5, 70, U"y"}});
    struct Case {
        const char* what;
        std::optional<TerminalFrame> before; // what the terminal was sent first
        TerminalFrame next;
        TerminalSize size;
        std::string_view bytes;
    };
    // Expected moves depend on where the earlier write left the cursor. After "Ring" it stands in
    // column 5, so three steps back reach the "i" in column 2, and "ng" is rewritten on the way to
    // "!". With Q in column 20 it stands in column 21: 19 back reach column 2, writing "u" leaves
    // column 3, and 17 on reach column 20. On 40 x 100 the picture starts at row 1 + 15 / 2 = 8
    // and column 1 + 20 / 2 = 11.
    const Case cases[] = {
        {"an unknown terminal: cleared in the background, then the words, held together", std::nullopt,
         frameOf({{2, 3, U"Hello", 14}}), kExact,
         "\x1b[?2026h\x1b[?25l\x1b[0;40m\x1b[2J\x1b[2;3H\x1b[93mHello\x1b[?2026l"},
        {"the same frame again: nothing", ring, ring, kExact, ""},
        {"one cell, one stretch: no brackets, no colour code", ring, frameOf({{1, 1, U"Ring"}, {12, 40, U"X"}}),
         kExact, "\x1b[12;40HX"},
        {"colour codes only where the colour changes", ring,
         frameOf({{1, 1, U"Ring"}, {5, 1, U"ABCD", 12}, {5, 5, U"EF", 10}, {6, 1, U"GH", 10}}), kExact,
         "\x1b[?2026h\x1b[5H\x1b[91mABCD\x1b[92mEF\x1b[6HGH\x1b[?2026l"},
        {"a new foreground on a blank shows nothing", ring, withForeground(ring, 3, 3, 12), kExact, ""},
        {"a short gap in the same colours is written again, not jumped", ring, frameOf({{1, 1, U"Rang!"}}),
         kExact, "\x1b[3Dang!"},
        {"a gap of blanks is written as blanks", ring, frameOf({{1, 1, U"Ring  XY"}}), kExact,
         "  XY"},
        {"back along the row and on by steps", frameOf({{1, 1, U"Ring"}, {1, 20, U"Q"}}),
         frameOf({{1, 1, U"Rung"}, {1, 20, U"R"}}), kExact, "\x1b[?2026h\x1b[19Du\x1b[17CR\x1b[?2026l"},
        {"a blanked run to the edge is erased to the line's end", frameOf({{5, 1, std::u32string(60, U'x')}}),
         frameOf({}), kExact, "\x1b[5H\x1b[K"},
        {"a blanked run inside the row is erased by count", xs, frameOf({{5, 70, U"y"}}), kExact,
         "\x1b[5H\x1b[69X"},
        {"the cursor shown where the frame puts it", prompt, withCursor(prompt, 8, 7), kExact,
         " \x1b[?25h"},
        {"the cursor hidden again", withCursor(prompt, 8, 7), prompt, kExact, "\x1b[?25l"},
        {"after the right edge the cursor's place is unknown", frameOf({}),
         frameOf({{1, 80, U"A"}, {2, 1, U"B"}}), kExact, "\x1b[?2026h\x1b[1;80H\x1b[37mA\x1b[2HB\x1b[?2026l"},
        {"a new background: written whole", ring, frameOf({{1, 1, U"Ring"}}, 1), kExact,
         "\x1b[?2026h\x1b[0;44m\x1b[2J\x1b[1H\x1b[37mRing\x1b[?2026l"},
        {"centred on a larger terminal", std::nullopt, ring, {40, 100},
         "\x1b[?2026h\x1b[?25l\x1b[0;40m\x1b[2J\x1b[8;11H\x1b[37mRing\x1b[?2026l"},
        {"below the floor: the request, and the screen's words under it", std::nullopt, bell, {11, 80},
         "\x1b[?2026h\x1b[0m\x1b[2J\x1b[1HPlease make this window larger: the game needs 40 columns and 12 "
         "rows.\x1b[3HRing\x1b[4HBell\x1b[?25l\x1b[?2026l"},
        {"a new colour under the same request: nothing", bell, frameOf({{1, 1, U"Ring", 12}, {20, 1, U"Bell"}}),
         {11, 80}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownFrame shown = shownAfter(c.before, c.size);
        const FrameChanges changes = frameChanges(shown, c.next, c.size);
        EXPECT_EQ(changes.bytes, c.bytes) << testing::PrintToString(changes.bytes);
        // Whatever the terminal showed, it shows the next frame now.
        Emulator terminal(c.size.rows, c.size.columns);
        // These bytes start from an unknown terminal, not from the case's earlier frame, so the
        // check is that a whole write of the next frame at this size causes no fault.
        terminal.feed(frameChanges(ShownFrame{}, c.next, c.size).bytes);
        EXPECT_EQ(terminal.faults, 0);
    }
}

TEST(TerminalFrameChangesTest, OnceTheFrameFitsAgainItIsWrittenWhole)
{
    const TerminalFrame ring = frameOf({{1, 1, U"Ring"}});
    FrameWriter writer;
    Emulator terminal(kExact.rows, kExact.columns);
    // The writer is told 11 rows, one below the floor of 12, while the emulator keeps its 25, so
    // both writes can go to the same terminal.
    terminal.feed(writer.write(frameOf({{1, 1, U"Ring"}, {20, 1, U"Bell"}}), {11, 80}));
    EXPECT_NE(test::shownText(terminal, 1, 80)[0].find("Please make this window larger"), std::string::npos);
    const std::string bytes = writer.write(ring, kExact);
    // Unlike a first write, this has no code to hide the cursor: the request already hid it and
    // the writer still knows that.
    EXPECT_EQ(bytes, "\x1b[?2026h\x1b[0;40m\x1b[2J\x1b[1H\x1b[37mRing\x1b[?2026l") << testing::PrintToString(bytes);
    terminal.feed(bytes);
    // Two columns past the word are read on purpose. The request began in column 1, so without the
    // clear the "se" of "Please" would still stand in columns 5 and 6.
    EXPECT_EQ(terminal.rowGlyphs(1, 1, 6), U"Ring  ");
    EXPECT_EQ(terminal.faults, 0);
}

// A terminal whose contents were lost (a resize, a return from the
// background) gets the whole frame, and the cursor hidden again: the
// shell showed it meanwhile.
TEST(TerminalFrameChangesTest, AfterInvalidateTheFrameIsWrittenWholeWithTheCursorHidden)
{
    const TerminalFrame ring = frameOf({{1, 1, U"Ring"}});
    FrameWriter writer;
    writer.write(ring, kExact);
    // An empty second write shows that the writer remembers the frame, so the whole write further
    // down can only come from invalidate.
    EXPECT_EQ(writer.write(ring, kExact), "");
    writer.invalidate();
    const std::string bytes = writer.write(ring, kExact);
    EXPECT_EQ(bytes, "\x1b[?2026h\x1b[?25l\x1b[0;40m\x1b[2J\x1b[1H\x1b[37mRing\x1b[?2026l")
        << testing::PrintToString(bytes);
    Emulator terminal(kExact.rows, kExact.columns);
    terminal.feed(bytes);
    EXPECT_FALSE(terminal.cursorVisible);
    EXPECT_EQ(terminal.rowGlyphs(1, 1, 5), U"Ring ");
}

TEST(TerminalFrameChangesTest, ALargerTerminalHasThePictureCentred)
{
    TerminalFrame frame = frameOf({{1, 1, U"A"}});
    frame.rows = 30; // a mode of 30 rows
    // Adds 400 cells at the end for rows 26 to 30, growing the 2000 cells to 2400; the count must
    // match the new row number.
    frame.cells.resize(static_cast<std::size_t>(30 * 80), TerminalCell{});
    frame.at(30, 80).glyph = U'Z';
    // The sizes leave room both ways, in columns only, and by a single row and column. Halves
    // round down, so at 31 x 81 the picture stays at (1, 1) and the spare row and column fall at
    // the bottom and right.
    for (const TerminalSize size : {TerminalSize{40, 100}, TerminalSize{30, 120}, TerminalSize{31, 81}}) {
        Emulator terminal(size.rows, size.columns);
        terminal.feed(frameChanges(ShownFrame{}, frame, size).bytes);
        const int top = 1 + (size.rows - 30) / 2;
        const int left = 1 + (size.columns - 80) / 2;
        EXPECT_EQ(terminal.raw(top, left).glyph, U'A') << size.rows << "x" << size.columns;
        EXPECT_EQ(terminal.raw(top + 29, left + 79).glyph, U'Z') << size.rows << "x" << size.columns;
        EXPECT_EQ(terminal.faults, 0);
    }
}

// A long run of frames, each written as the difference from the one before,
// adds up to what each frame shows, cell for cell and colour for colour.
TEST(TerminalFrameChangesTest, DifferencesAddUpToTheWholeFrame)
{
    // The fixed seed and the plain remainder give the same sequence with every standard library,
    // so a failing step can be repeated. The generator runs on from the first size into the
    // second.
    std::mt19937 random(12345);
    const auto next = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
    const std::u32string glyphs = U"abcxyz \u2500\u2502\u250C\u00E9\u2591";
    for (const TerminalSize size : {kExact, TerminalSize{30, 90}}) {
        SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
        TerminalFrame frame = frameOf({});
        ShownFrame shown;
        Emulator terminal(size.rows, size.columns);
        // Lets picture coordinates be compared directly with the frame's. It has to match the
        // writer's centring: (1, 1) for the exact size, (3, 6) for 30 x 90.
        terminal.setOrigin(1 + (size.rows - frame.rows) / 2, 1 + (size.columns - frame.columns) / 2);
        for (int step = 0; step < 300; ++step) {
            // True at steps 99, 199 and 299. The new frame is also blank, so the glyphs gathered
            // so far have to vanish from the terminal.
            if (step % 100 == 99) {
                // Another background: the next frame is written whole.
                frame = frameOf({}, static_cast<std::uint8_t>(next(8)));
            }
            for (int changes = 1 + next(12); changes > 0; --changes) {
                const int row = 1 + next(frame.rows);
                // Starts in columns 1 to 70, and a run holds one to nine cells, so it ends by
                // column 78 and stays within its row.
                const int column = 1 + next(frame.columns - 10);
                const auto colour = static_cast<std::uint8_t>(next(16));
                for (int i = next(9); i >= 0; --i) {
                    frame.at(row, column + i) = {glyphs[static_cast<std::size_t>(next(static_cast<int>(glyphs.size())))],
                                                 colour, frame.background, 0};
                }
            }
            frame.showCursor = next(2) == 0;
            frame.cursorRow = 1 + next(frame.rows);
            frame.cursorColumn = 1 + next(frame.columns);
            FrameChanges changes = frameChanges(shown, frame, size);
            terminal.feed(changes.bytes);
            // Carrying the state forward is what makes the next write a difference. It holds only
            // if the terminal was fed all the bytes of this step.
            shown = std::move(changes.shown);
            ASSERT_EQ(terminal.faults, 0) << step;
            ASSERT_EQ(terminal.cursorVisible, frame.showCursor) << step;
            if (frame.showCursor) {
                ASSERT_EQ(terminal.pictureRow(), frame.cursorRow) << step;
                ASSERT_EQ(terminal.pictureColumn(), frame.cursorColumn) << step;
            }
            for (int r = 1; r <= frame.rows; ++r) {
                for (int c = 1; c <= frame.columns; ++c) {
                    const TerminalCell& want = frame.at(r, c);
                    const Emulator::Shown& got = terminal.at(r, c);
                    ASSERT_EQ(got.glyph, want.glyph) << step << ": " << r << "," << c;
                    ASSERT_EQ(got.background, escape::sgrBackground(want.background)) << step << ": " << r << "," << c;
                    // A blank's foreground can't be seen and the writer sends nothing when only
                    // that changes, so the emulator may hold another colour there. The background
                    // shows on blanks too and is compared for every cell.
                    if (want.glyph != U' ') {
                        ASSERT_EQ(got.foreground, escape::sgrForeground(want.foreground))
                            << step << ": " << r << "," << c;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace rqpa
