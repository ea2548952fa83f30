// How each of the game's screens stands on terminals of every size: exact,
// fitted, or the request for a larger window, read back through a small
// terminal.

#include "console/console.h"
#include "console/devices/terminal/frame_changes.h"
#include "console/devices/terminal/frame_composer.h"
#include "console/devices/terminal/frame_fit.h"
#include "console/devices/terminal/size_notice.h"
#include "record/score_file.h"
#include "screens/announcement.h"
#include "screens/title.h"
#include "support/terminal_emulator.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using test::Emulator;
using test::shownText;
using test::shows;

// The title as the game shows it over a record of these names: the last
// screen presented in the title's mode.
Screen title(DisplayKind kind)
{
    // The record goes into a temporary folder that the console is then given as its own, so the
    // title has names and a date to show. The cases below look for words from it, such as "On
    // 12-23-2026".
    test::TempFolder folder;
    folder.write(kScoreFileName, "Bench Presser\r\nHal Brackman\r\n12-23-2026\r\n 0 \r\n");
    test::TestDevice device;
    // The fed answer picks the display: "y" has to lead to mode 12 and "n" to mode 1. It must
    // agree with the mode on the next line, or the filter in onPresent lets no title screen
    // through.
    device.answer(kind == DisplayKind::Vga16 ? "y" : "n");
    const int mode = kind == DisplayKind::Vga16 ? 12 : 1;
    std::optional<Screen> shown;
    // A screen in the wanted mode replaces the one kept before it, so the last one stays; screens
    // in other modes are passed over. The lambda refers to locals, so it must not be called once
    // this function has returned.
    device.onPresent = [&](const Screen& screen, Moment) {
        if (screen.mode() == mode) {
            shown = screen;
        }
    };
    Console console{device, ConsoleOptions{folder.path(), {}}};
    GameState state;
    runTitle(state, console);
    // ASSERT_TRUE returns without a value, which a function returning a Screen can't do. A missing
    // title is therefore recorded as a failure, and the console's present screen goes back so that
    // the test can carry on to its own checks.
    EXPECT_TRUE(shown.has_value());
    return shown.value_or(console.screen());
}

// Wrapped as functions without parameters because the case tables hold plain function pointers of
// that shape.
Screen sixteenColourTitle() { return title(DisplayKind::Vga16); }
Screen fourColourTitle() { return title(DisplayKind::Cga4); }

// A screen the way the game makes one, by console calls.
Screen drawnBy(void (*draw)(Console&))
{
    // Device and console last only for this call. The Screen goes back by value, so the caller
    // still has it after both are gone.
    test::TestDevice device;
    Console console{device};
    draw(console);
    return console.screen();
}

// The text screen creation leaves, its cursor on the text window's last row.
Screen creationScreen()
{
    // The lambda captures nothing, and must not: only then does it convert to the function pointer
    // drawnBy takes.
    return drawnBy([](Console& console) {
        console.clear();
        console.setMode(0);
        console.locate(2, 5);
        console.setColor(11);
        console.printLine("This game is based on the Rattle's Quarry Wrestling Federation, a fantasy");
        console.setColor(13);
        // Thirty lines from row 3 on are more than the text window holds, so it scrolls, and the
        // prompt printed after the loop stands on the window's last row.
        for (int i = 0; i < 30; ++i) {
            console.printLine("What is your wrestler's name? Bench Presser");
        }
        console.print("Which move? ");
    });
}

// The main event's announcement as the game flashes it, the colours from a
// fed random source.
Screen announcement()
{
    test::TestDevice device;
    std::optional<Screen> shown;
    // No filter on the mode here: whichever screen is presented last is the one the cases look at.
    device.onPresent = [&](const Screen& screen, Moment) { shown = screen; };
    Console console{device, ConsoleOptions{".", std::make_unique<test::FedRandom>()}};
    GameState state;
    state.display = DisplayKind::Vga16;
    state.player.name = "Bench Presser";
    state.opponent.name = "Hal Brackman";
    runAnnouncement(state, console);
    EXPECT_TRUE(shown.has_value());
    return shown.value_or(console.screen());
}

// At 80 columns the report takes three rows: the message, a blank row and the prompt, where the
// cursor stays because print ends no line. So little height is why it can be shown whole on a
// terminal of 6 or 10 rows.
void drawFatalReport(Console& console)
{
    console.clear();
    console.setMode(0);
    console.printLine("File not found in module RQPA     at address 0000:0000");
    console.printLine();
    console.print("Hit any key to return to system");
}

Screen fatalReport() { return drawnBy(drawFatalReport); }

// Straight after mode 1, mode 0 has 40 columns.
Screen fatalReportInFortyColumns()
{
    return drawnBy([](Console& console) {
        // Has to come before the report is drawn. The clear and the mode 0 in drawFatalReport keep
        // the 40 columns set here, which an 80-column terminal then shows two columns to a cell,
        // as "F i l e   n o t".
        console.setMode(1);
        drawFatalReport(console);
    });
}

// Looks over the whole terminal and not just the picture, so a stray corner outside it counts too.
// A rectangle has four corners, so the title's three outlines give 12 if fitting loses none.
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

// Each case is checked from two sides. planFrame is asked directly for the fit and for the rows
// and columns it picks; then a new writer turns the same frame and size into bytes, and the
// emulator's glyphs are searched for the words and corners.
TEST(TerminalFrameFitTest, EachScreenIsExactFittedOrAsksForRoomByTheTerminalsSize)
{
    using Fit = FramePlan::Fit;
    // The first line is 52 characters long. It can be kept whole in 60 columns but not in 50,
    // which is why the title is Fitted at the one width and TooSmall at the other.
    const std::vector<std::string> titleWords = {"The Rattle's Quarry Wrestling Federation Presents...",
                                                 "RQPA-THE VIDEO GAME", "HIGHEST SCORER", "Bench Presser got to",
                                                 "Hal Brackman", "On 12-23-2026"};
    // Rows of the 16-colour title that repeat no row above them: the three
    // tops, the three bottoms, the text rows and the first row after each.
    const std::vector<int> titleRows = {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 17, 25, 26, 27, 28, 29};
    struct Case {
        const char* what;
        Screen (*screen)();
        bool cursor;
        TerminalSize size;
        Fit fit;
        std::vector<std::string> words;
        int corners;
        std::vector<int> rowsKept; // each of these rows is the first of a picture row
        int pictureRows;
        int pictureColumns;
    };
    // Sizes give rows first: 80 x 24 in a name is {24, 80} in the data. Exact does not need the
    // mode's full height, as empty rows at the bottom may be left off: the 16-colour title's outer
    // outline ends on row 29 of 30, so 29 rows do. At the floor, three tops, five text rows and
    // three bottoms take 11 of the 12 rows. The fatal report is Exact even in 6 rows, under the
    // floor, because nothing of it has to go.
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
        const TerminalFrame frame = composeFrame(c.screen(), c.cursor);
        const FramePlan plan = planFrame(frame, c.size);
        EXPECT_EQ(plan.fit, c.fit);
        // A request for a larger window has no picture to measure, so the zeros in the TooSmall
        // cases are not compared; the same holds for their corners further down.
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
        const auto rows = shownText(terminal, c.size.rows, c.size.columns);
        for (const std::string& words : c.words) {
            EXPECT_TRUE(shows(rows, words)) << words;
        }
        if (c.fit != Fit::TooSmall) {
            EXPECT_EQ(cornersIn(terminal, c.size), c.corners);
        }
        // HasFailure looks at the whole test so far. Leaving at the first bad case means the rows
        // printed belong to the case that failed.
        if (::testing::Test::HasFailure()) {
            for (const std::string& row : rows) {
                std::cerr << "  |" << row << "|\n";
            }
            return;
        }
    }
}

TEST(TerminalFrameFitTest, AnAsciiTerminalGetsAsciiOutlinesAndGlyphs)
{
    const TerminalStyle ascii{false};
    for (const auto screen : {sixteenColourTitle, fourColourTitle}) {
        Screen shown = screen();
        // The three bytes go into row 20 of the copied screen, below the title's text. In code
        // page 437 they are an accented e, a face and a double-line corner, which have to come out
        // as "e", "?" and "+".
        shown.locate(20, 2);
        for (const std::uint8_t byte : {0x82, 0x01, 0xC9}) {
            shown.putByte(byte);
        }
        FrameWriter writer(ascii);
        const TerminalSize size{30, 80};
        const std::string bytes = writer.write(composeFrame(shown, false), size);
        // Every byte of a multi-byte UTF-8 character has its top bit set, so a count of zero means
        // pure ASCII.
        EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }), 0);
        Emulator terminal(size.rows, size.columns);
        terminal.feed(bytes);
        const auto rows = shownText(terminal, size.rows, size.columns);
        const bool wide = shown.columns() == 40;
        const int top = wide ? 3 : 1; // 25 rows centred in 30
        // The left edge is column 1 for both titles: 80 single cells or 40 double ones fill the 80
        // columns.
        EXPECT_EQ(rows[static_cast<std::size_t>(top - 1)].substr(0, 4), "+---");
        EXPECT_EQ(terminal.raw(top + 1, 1).glyph, U'|');
        EXPECT_TRUE(shows(rows, wide ? "H I G H E S T   S C O R E R" : "HIGHEST SCORER"));
        EXPECT_TRUE(shows(rows, wide ? "e ? +" : "e?+")) << "the nearest ASCII or ?";
    }
}

// One writer, one terminal size, frames of every kind one after another:
// each shows what it must, whatever came before (a request shown once
// stood in the way of every later frame that did not fit).
TEST(TerminalFrameFitTest, EveryWriteAtOneSizeShowsTheRightThing)
{
    // 10 rows lie under the floor of 12, so there a screen that can't be shown whole becomes a
    // request; at 25 x 80 none of the steps does.
    for (const TerminalSize size : {TerminalSize{10, 60}, TerminalSize{25, 80}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        const bool small = size.rows < kSmallestFit.rows;
        FrameWriter writer;
        Emulator terminal(size.rows, size.columns);
        struct Step {
            Screen (*screen)();
            bool cursor;
            std::string_view words;
            bool request; // on the small terminal
        };
        // The order matters: requests follow a picture and also one another, so text left over
        // from the step before would show up. The 40-column screens are doubled at 80 columns but
        // not inside a request or at 60 columns, hence the two spellings.
        const Step steps[] = {
            {sixteenColourTitle, false, "HIGHEST SCORER", true},
            {fatalReport, true, "Hit any key to return to system", false},
            {sixteenColourTitle, false, "On 12-23-2026", true},
            {announcement, false, "Bench Presser", true},
            {creationScreen, true, "Which move?", true},
            {fourColourTitle, false, small ? "HIGHEST SCORER" : "H I G H E S T", true},
            {fatalReportInFortyColumns, true, small ? "File not found" : "F i l e   n o t", false},
        };
        int step = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(step++);
            terminal.feed(writer.write(composeFrame(s.screen(), s.cursor), size));
            EXPECT_EQ(terminal.faults, 0);
            const auto rows = shownText(terminal, size.rows, size.columns);
            EXPECT_TRUE(shows(rows, s.words)) << s.words;
            // Checked both ways: the request has to appear where it is due and has to be gone
            // again once a screen fits.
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

// A screen too wide for the terminal leaves its last words under the
// request, every line broken where words meet and none wider than the
// terminal; a word longer than a line is cut.
TEST(TerminalFrameFitTest, TheRequestAndTheLastWordsWrapAtWordBoundaries)
{
    struct Case {
        const char* what;
        Screen (*screen)();
        TerminalSize size;
        std::vector<std::string> lines;
    };
    // At 60 columns the first line stops at 58 characters, since " fit" would make it 62. The
    // first two cases are over the floor and name the terminal's size; the last two are under it
    // and name the floor. Indents and blank rows of the screen are dropped, but the five spaces
    // inside "RQPA     at" stay, and that line is exactly 36 wide. With 5 rows, the request and
    // its blank line take three, which leaves room for the last two lines.
    const Case cases[] = {
        {"creation's first words at 60 x 20", [] {
             return drawnBy([](Console& console) {
                 console.clear();
                 console.locate(2, 5);
                 console.printLine("This game is based on the Rattle's Quarry Wrestling Federation, a fantasy");
                 console.printLine("wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!");
                 console.printLine();
                 console.print("What is your wrestler's name? ");
             });
         },
         {20, 60},
         {"Please make this window larger: this screen's words do not", "fit in 60 columns and 20 rows.", "", "This game is based on the Rattle's Quarry Wrestling",
          "Federation, a fantasy", "wrestling leauge in Tarnby, Westmoria. This time, you create",
          "your own wrestler!", "What is your wrestler's name?"}},
        {"a long word", [] {
             return drawnBy([](Console& console) {
                 console.clear();
                 console.printLine(std::string(70, 'x') + " and more");
             });
         },
         {20, 60},
         {"Please make this window larger: this screen's words do not", "fit in 60 columns and 20 rows.", "", std::string(60, 'x'), "xxxxxxxxxx and more"}},
        {"below the floor", fatalReport, {8, 36},
         {"Please make this window larger: the", "game needs 40 columns and 12 rows.", "",
          "File not found in module RQPA     at", "address 0000:0000", "Hit any key to return to system"}},
        {"only the last lines where the rows run out", fatalReport, {5, 36},
         {"Please make this window larger: the", "game needs 40 columns and 12 rows.", "", "address 0000:0000",
          "Hit any key to return to system"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asked directly and not through a writer, so the list of lines is compared in full, blank
        // line included.
        const std::vector<std::string> lines = tooSmallNotice(composeFrame(c.screen(), false), c.size);
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace
} // namespace rqpa
