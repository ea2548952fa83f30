// The console's services over the test device: modes, printing, line
// input, keys, pacing, drawing, files and the end.

#include "console/console.h"
#include "support/screen_check.h"
#include "support/scripted_file_calls.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;
using test::isFatalReport;
using test::TestDevice;
using test::runToEnd;

// Drives a real Console over a TestDevice with a virtual clock, then checks what the run left in
// three places: the console's screen, the device's records (transcript, frames, notes, waits,
// ending) and the files of a temporary folder. Keys and answers are queued on the device before
// the call that reads them, since that call blocks the test until it returns. A call expected to
// end the run goes through runToEnd, which hands back the exit status. The test groups are aliases
// of this one fixture, so a change here reaches them all. The console is declared last because it
// is built from the folder and the device, and so is destroyed before them.
struct ConsoleFixture : ::testing::Test {
    TempFolder folder;
    TestDevice device;
    Console console{device, ConsoleOptions{folder.path(), nullptr}};
    const Screen& screen() { return console.screen(); }
};

using ModesTest = ConsoleFixture;

TEST_F(ModesTest, TextModeKeepsTheRowWidthOfTheModeBefore)
{
    // The order of the steps carries the meaning: mode 0 has no width of its own and takes the
    // columns of the mode it replaces. After mode 1 it has 40 columns and still 40 when set again;
    // after mode 2 or 12 it has 80. Reordering the rows changes the expected numbers.
    struct Step {
        int mode;
        int columns, rows;
        std::uint8_t foreground;
    };
    // Each step from the one before it.
    const Step steps[] = {
        {1, 40, 25, 3}, {0, 40, 25, 7}, {0, 40, 25, 7}, {2, 80, 25, 1},
        {0, 80, 25, 7}, {12, 80, 30, 15}, {1, 40, 25, 3}, {12, 80, 30, 15}, {0, 80, 25, 7},
    };
    for (const Step& step : steps) {
        console.setMode(step.mode);
        EXPECT_EQ(screen().mode(), step.mode);
        EXPECT_EQ(screen().columns(), step.columns) << "mode " << step.mode;
        EXPECT_EQ(screen().rows(), step.rows) << "mode " << step.mode;
        EXPECT_EQ(screen().foreground(), step.foreground) << "mode " << step.mode;
    }
}

TEST_F(ModesTest, NewModeClearsAndHomesButTheCurrentOneChangesNothing)
{
    console.setMode(12);
    console.setColor(4);
    console.locate(5, 5);
    console.print("kept");
    // Setting the mode already in force must not clear, recolour or move the cursor. The cursor
    // stands at column 9 because "kept" started at column 5 and took four cells; the four blanks
    // before it in the row text are columns 1 to 4.
    console.setMode(12);
    EXPECT_EQ(screen().rowText(5), "    kept");
    EXPECT_EQ(screen().foreground(), 4);
    EXPECT_EQ(screen().cursorColumn(), 9);

    console.setMode(1);
    EXPECT_EQ(screen().rowText(5), "");
    EXPECT_EQ(screen().cursorRow(), 1);
    EXPECT_EQ(screen().cursorColumn(), 1);
}

TEST_F(ModesTest, ClearBlanksAndHomes)
{
    console.locate(3, 3);
    console.printLine("text");
    console.clear();
    EXPECT_EQ(screen().rowText(3), "");
    EXPECT_EQ(screen().cursorRow(), 1);
    EXPECT_EQ(screen().cursorColumn(), 1);
    EXPECT_FALSE(screen().isInline());
}

TEST_F(ModesTest, PrintNumberLineUsesTheNumberFormat)
{
    console.printNumberLine(15);
    console.printNumberLine(-3);
    console.printNumberLine(17.5f);
    console.printNumberLine(0.5f);
    EXPECT_EQ(screen().rowText(1), " 15");
    EXPECT_EQ(screen().rowText(2), "-3");
    EXPECT_EQ(screen().rowText(3), " 17.5");
    EXPECT_EQ(screen().rowText(4), " .5");
    // A number is printed with a blank in place of a plus sign, a blank after it, and no zero
    // before the point. The row text drops blanks at the end of a row, so only the transcript can
    // show that the trailing one was printed.
    EXPECT_EQ(device.transcriptText(), " 15 \n-3 \n 17.5 \n .5 \n");
}

TEST_F(ModesTest, BadArgumentsAreAnIllegalFunctionCall)
{
    // The text screen has 25 rows, so row 26 is the first one out of range. The call does not
    // return to the test; it ends the run with status 1 and the report as the only final words.
    const int status = runToEnd([&] { console.locate(26, 1); });
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(device.ending());
    ASSERT_EQ(device.ending()->finalWords.size(), 1u);
    EXPECT_TRUE(isFatalReport(device.ending()->finalWords[0], "Illegal function call")) << device.ending()->finalWords[0];
}

using InputTest = ConsoleFixture;

TEST_F(InputTest, AnswerIsEchoedAfterThePromptAndTheRowEnds)
{
    device.answer("  Ann  ");
    EXPECT_EQ(console.inputText("What is your wrestler's name"), "Ann");
    // The echo keeps the blanks as typed while the returned answer loses them at both ends: one
    // blank belongs to the prompt and two were typed, which makes three before "Ann".
    EXPECT_EQ(screen().rowText(1), "What is your wrestler's name?   Ann");
    EXPECT_EQ(screen().cursorRow(), 2);
    EXPECT_EQ(screen().cursorColumn(), 1);
}

TEST_F(InputTest, BackspaceTakesBackTheLastCharacter)
{
    device.type("Anx");
    device.press(Key::Backspace);
    device.press(Key::Backspace);
    device.press(Key::Backspace);
    device.press(Key::Backspace); // nothing left to take back
    device.answer("Bo");
    EXPECT_EQ(console.inputText("Name"), "Bo");
    EXPECT_EQ(screen().rowText(1), "Name? Bo");
    // Three characters were typed and four backspaces pressed, yet the transcript holds only three
    // \b. The fourth finds an empty answer and must send nothing, or it would start eating the
    // prompt.
    EXPECT_EQ(device.transcriptText(), "Name? Anx\b\b\bBo\n");
}

TEST_F(InputTest, AnswersStopAt255Characters)
{
    device.answer(std::string(300, 'a'));
    // The limit is read from the constant, so the check follows a change of it. The 300 characters
    // typed must stay above the limit for the test to prove that the rest is dropped.
    EXPECT_EQ(console.inputText("Name").size(), Console::kMaxAnswer);
}

TEST_F(InputTest, RedoFromStartStandsOnItsOwnRowThenTheQuestionComesAgain)
{
    // A bare comma splits the answer into two fields where one was asked for, so it is refused.
    // Inside quotes the comma is part of the text, and the quotes themselves are not returned,
    // though the echo on row 3 shows them.
    device.answer("a, b");
    device.answer("\"a, b\"");
    EXPECT_EQ(console.inputText("Name"), "a, b");
    EXPECT_EQ(screen().rowText(1), "Name? a, b");
    EXPECT_EQ(screen().rowText(2), "Redo from start");
    EXPECT_EQ(screen().rowText(3), "Name? \"a, b\"");
}

TEST_F(InputTest, NumberAnswers)
{
    struct Case {
        const char* typed;
        float value;
        int redos;
    };
    const Case cases[] = {
        {"12.5", 12.5f, 0}, {"", 0, 0}, {" -5 ", -5, 0}, {"7x\n8", 8, 1}, {"ten\n\n", 0, 1}, {"1e39\n3", 3, 1},
    };
    for (const Case& c : cases) {
        // Each case needs its own device and console: the cursor check below counts rows from the
        // top of a fresh screen, and an answer left unread by one case would otherwise feed the
        // next.
        TestDevice local;
        Console con(local, ConsoleOptions{folder.path(), nullptr});
        std::string typed = c.typed;
        std::size_t start = 0;
        // Splits the typed text at each '\n' into separate answers, with the rest after the last
        // one as the final answer. "ten\n\n" becomes "ten", "" and "": the first is refused, the
        // second counts as 0 and the third is never read.
        for (std::size_t end; (end = typed.find('\n', start)) != std::string::npos; start = end + 1) {
            local.answer(typed.substr(start, end - start));
        }
        local.answer(typed.substr(start));
        EXPECT_EQ(con.inputNumber("How many"), c.value) << c.typed;
        // A refused answer costs two rows, its question and the message, and the accepted one
        // costs one. For "7x\n8" the question is on row 1, the message on row 2, the question
        // again on row 3, and the cursor ends on row 4, which is 2 + 2 * 1.
        EXPECT_EQ(con.screen().cursorRow(), 2 + 2 * c.redos) << c.typed;
    }
}

TEST_F(InputTest, TooLargeANumberIsAnsweredWithOverflow)
{
    // 1e39 is well formed but beyond the largest float, about 3.4e38. It gets a message of its own
    // in the row where "Redo from start" would stand, and the question is asked again in the same
    // way.
    device.answer("1e39");
    device.answer("3");
    EXPECT_EQ(console.inputNumber("Hit Points"), 3);
    EXPECT_EQ(screen().rowText(2), "Overflow");
    EXPECT_EQ(screen().rowText(3), "Hit Points? 3");
}

TEST_F(InputTest, EndOfInputEndsTheRunWithANotice)
{
    device.answer("x");
    // One answer is queued for two questions, so the second finds the input at its end. That must
    // end the run with a notice and a failing status rather than return an empty name.
    const int status = runToEnd([&] {
        console.inputText("One");
        console.inputText("Two");
    });
    EXPECT_NE(status, 0);
    ASSERT_TRUE(device.ending());
    EXPECT_FALSE(device.ending()->notice.empty());
}

using KeysTest = ConsoleFixture;

TEST_F(KeysTest, KeysTypedDuringAPauseStayQueued)
{
    EXPECT_FALSE(console.pollKey());
    device.type("q");
    console.idle(10000);
    EXPECT_EQ(console.pollKey(), charKey('q'));
    EXPECT_FALSE(console.pollKey());
}

TEST_F(KeysTest, WaitForKeyReturnsTheNextKey)
{
    device.press(Key::F5);
    device.type("z");
    EXPECT_EQ(console.waitForKey(), Key::F5);
    EXPECT_EQ(console.waitForKey(), charKey('z'));
}

TEST_F(KeysTest, WithLinesAsKeysAPauseTakesTheWholeLine)
{
    device.lineKeys = true;
    device.answer("anything");
    device.answer("next");
    // With lines as keys the pause has to consume "anything" up to its Enter. Were it to take just
    // the first character, the rest of the line would become the answer to the question that
    // follows.
    console.waitForKey();
    EXPECT_EQ(console.inputText("Q"), "next");
}

TEST_F(KeysTest, TheDeviceIsToldWhatEachWaitIsFor)
{
    struct Case {
        const char* name;
        std::function<void(Console&)> ask;
        std::string typed; // '\n' for Enter
        std::vector<std::pair<Awaited, int>> told; // with the highest choice
    };
    const std::pair none{Awaited::Nothing, 0};
    // Nobody hands the console a list of choices: it gets only these printed rows and the prompt,
    // so it has to find the choices on the screen above the question. The highest number there is
    // 3, from "3: Kick". The same inputNumber call with no such rows above it is told as a plain
    // number.
    const std::vector<std::string_view> menu{"1 or 2: Punch", "3: Kick", ""};
    const auto ask = [](Console& c, const std::vector<std::string_view>& rows, std::string_view prompt) {
        for (const std::string_view row : rows) {
            c.printLine(row);
        }
        c.inputNumber(prompt);
    };
    const std::vector<Case> cases = {
        {"a name", [](Console& c) { c.inputText("Name"); }, "Ann\n", {{Awaited::Text, 0}, none}},
        {"yes or no", [](Console& c) { c.inputText("Is this correct"); }, "y\n", {{Awaited::YesNo, 0}, none}},
        {"a number", [](Console& c) { c.inputNumber("Hit Points"); }, "10\n", {{Awaited::Number, 0}, none}},
        {"a number asked again", [](Console& c) { c.inputNumber("Hit Points"); }, "ten\n10\n",
         {{Awaited::Number, 0}, none, {Awaited::Number, 0}, none}},
        {"a choice", [&](Console& c) { ask(c, menu, "Which"); }, "2\n", {{Awaited::Choice, 3}, none}},
        // Below its "Redo from start" the question still asks for a choice.
        {"a choice asked again", [&](Console& c) { ask(c, menu, "Which"); }, "x\n2\n",
         {{Awaited::Choice, 3}, none, {Awaited::Choice, 3}, none}},
        {"any key", [](Console& c) { c.waitForKey(); }, " ", {{Awaited::AnyKey, 0}, none}},
        {"a pause takes keys ahead", [](Console& c) { c.idle(10000); }, " ", {}},
        {"a key polled", [](Console& c) { c.pollKey(); }, " ", {}},
    };
    for (const Case& c : cases) {
        TestDevice local;
        Console con(local, ConsoleOptions{folder.path(), nullptr});
        for (const char key : c.typed) {
            if (key == '\n') {
                local.press(Key::Enter);
            } else {
                local.type(std::string(1, key));
            }
        }
        c.ask(con);
        std::vector<std::pair<Awaited, int>> told;
        for (const TestDevice::Awaiting& awaiting : local.awaited()) {
            told.emplace_back(awaiting.what, awaiting.choices);
            // framesBefore counts the frames shown when the device was told, so the one at
            // framesBefore - 1 is the last the player saw, and it must already be the waiting
            // screen. The assertion above the lookup keeps the index from wrapping round at 0.
            // Nothing entries are skipped because they mark the end of a wait.
            if (awaiting.what != Awaited::Nothing) {
                // Told with the question on show, before the wait.
                ASSERT_GT(awaiting.framesBefore, 0u) << c.name;
                EXPECT_EQ(local.frames()[awaiting.framesBefore - 1].moment, Moment::Wait) << c.name;
            }
        }
        EXPECT_EQ(told, c.told) << c.name;
    }
}

TEST_F(KeysTest, TheErrorReportWaitsForAnyKey)
{
    device.isInteractive = true;
    device.pressLater(Key::Enter);
    EXPECT_EQ(runToEnd([&] { console.openForInput("missing.rqp"); }), 1);
    ASSERT_EQ(device.awaited().size(), 2u);
    EXPECT_EQ(device.awaited()[0].what, Awaited::AnyKey);
    EXPECT_EQ(device.awaited()[1].what, Awaited::Nothing);
}

using PacingTest = ConsoleFixture;

TEST_F(PacingTest, CountedPauseTakesTwoHundredMicrosecondsAPass)
{
    const Instant start = device.now();
    console.idle(10000);
    EXPECT_EQ(device.now() - start, 2s);
    console.idle(4000);
    // Both pauses are measured from the same start: 10000 passes of 200 microseconds make 2 s, and
    // 4000 more add 800 ms. A rounding error in either would show in the total.
    EXPECT_EQ(device.now() - start, 2800ms);
}

TEST_F(PacingTest, OneFlashingRowTakesAboutSixTenthsOfASecond)
{
    console.setMode(12);
    const Instant start = device.now();
    // In a graphics mode each printed line owes 4 ms, so 150 lines make 600 ms. The debt may be
    // paid in larger steps than one line, which is why the clock is read only after a wait has
    // settled it.
    for (int pass = 0; pass < 150; ++pass) {
        console.printLine("x");
    }
    console.idle(0);
    device.answer("");
    console.inputText("?"); // a wait settles what is still owed
    EXPECT_EQ(device.now() - start, 600ms);
}

TEST_F(PacingTest, WakingLateDoesNotSlowAFlashingRow)
{
    // A real timer wakes a little after its time; the next steps make up
    // for it, and the row takes its 600 ms, not 150 late wake-ups longer.
    for (const Duration late : {Duration{}, Duration{2ms}, Duration{15ms}}) {
        device.wakeLate = late;
        console.setMode(12);
        const Instant start = device.now();
        for (int pass = 0; pass < 150; ++pass) {
            console.printLine("x");
        }
        device.pressLater(Key::Enter);
        console.waitForKey(); // a wait settles what is still owed
        EXPECT_GE(device.now() - start, 600ms) << late.count();
        // At most one late wake-up may remain in the total. With 15 ms of lateness that allows 615
        // ms, where paying it on every line would take 600 + 150 * 15 = 2850 ms.
        EXPECT_LE(device.now() - start, 600ms + late) << late.count();
    }
}

TEST_F(PacingTest, EveryFourPrintsInAGraphicsModeMakeAFrame)
{
    // The clock moves on a little while the game works, as a real one does:
    // four 4 ms prints still make a frame, about 60 a second, not 50.
    device.workTime = 1us;
    console.setMode(12);
    const std::size_t before = device.frames().size();
    const Instant start = device.now();
    for (int line = 0; line < 40; ++line) {
        console.printLine("x");
    }
    std::vector<Instant> frames;
    for (std::size_t i = before; i < device.frames().size(); ++i) {
        if (device.frames()[i].moment == Moment::Frame) {
            frames.push_back(device.frames()[i].at);
        }
    }
    // Forty lines of 4 ms make ten frames: the first comes with the first line, the next with the
    // fifth, and so on every 16 ms. Starting at `before` and counting only Moment::Frame leaves
    // out what the mode change itself presented.
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_LT(frames.front() - start, 1ms);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const auto apart = frames[i] - frames[i - 1];
        EXPECT_GT(apart, 15900us);
        EXPECT_LT(apart, 16100us);
    }
}

TEST_F(PacingTest, TextModePrintingTakesNoTime)
{
    const Instant start = device.now();
    for (int i = 0; i < 1000; ++i) {
        console.printLine("line");
    }
    EXPECT_EQ(device.now(), start);
}

TEST_F(PacingTest, ForegroundTuneReturnsWhenPlayedBackgroundAtOnce)
{
    const Instant start = device.now();
    // The lengths add up to 3.75 whole notes, and at two seconds a whole note (120 quarter notes a
    // minute) that is 7.5 s over 25 notes. The background tune adds four notes, giving 29, but no
    // time, because its call returns at once.
    console.play("mfd32d32d32d32d4e8f8e8f8e8d2c8c8f8e8f8e8f8g4g8f8g8f8e8d2");
    EXPECT_EQ(device.now() - start, 7500ms);
    EXPECT_EQ(device.notes().size(), 25u);

    const Instant later = device.now();
    console.play("mbo4c8c16c16c8");
    EXPECT_EQ(device.now(), later);
    EXPECT_EQ(device.notes().size(), 29u);
}

TEST_F(PacingTest, ForegroundTuneWaitsForABackgroundTuneStillPlaying)
{
    const Instant start = device.now();
    console.play("mbc4c4");    // 1 s in the background
    console.play("mfc4");      // then half a second more
    // A foreground tune that cut in on the background one would return after 500 ms; 1500 ms shows
    // that it queued behind both quarter notes and then waited for its own.
    EXPECT_EQ(device.now() - start, 1500ms);
}

using DrawTest = ConsoleFixture;

TEST_F(DrawTest, OutlinesOfTheTitle)
{
    console.setMode(12);
    // From (1, 1) the pen goes down to (1, 451), right to (601, 451), up to (601, 1) and left to
    // the start. Both ends of a line are drawn, so x = 601 is lit and x = 602 is not.
    console.draw("bm1,1c12d450r600u450l600");
    EXPECT_EQ(screen().pixel(0, 0), Screen::kNoPixel) << "B moves without drawing";
    for (const auto& [x, y] : {std::pair{1, 1}, {601, 1}, {1, 451}, {601, 451}, {300, 1}, {1, 200}}) {
        EXPECT_EQ(screen().pixel(x, y), 12) << x << "," << y;
    }
    EXPECT_EQ(screen().pixel(602, 451), Screen::kNoPixel);
    EXPECT_EQ(screen().pixel(2, 2), Screen::kNoPixel);

    console.setMode(1);
    console.draw("bm1,1d190r310u190l310");
    EXPECT_EQ(screen().pixel(311, 191), 3) << "no C: the current foreground";
}

TEST_F(DrawTest, DrawingOnTheTextScreenIsAnIllegalFunctionCall)
{
    EXPECT_EQ(runToEnd([&] { console.draw("r5"); }), 1);
}

TEST_F(DrawTest, BadDrawingOrMusicStringIsAnIllegalFunctionCall)
{
    console.setMode(12);
    EXPECT_EQ(runToEnd([&] { console.draw("q5"); }), 1);
    // The first run has already ended on the bad drawing, so the music string needs a device and
    // console of its own.
    TestDevice other;
    Console second(other, ConsoleOptions{folder.path(), nullptr});
    EXPECT_EQ(runToEnd([&] { second.play("o9c"); }), 1);
}

using FilesTest = ConsoleFixture;

TEST_F(FilesTest, WrittenLinesReadBackByTheFieldRules)
{
    console.openForOutput("record.txt");
    console.writeLine("Ann Lee");
    console.writeLine("Tusk Varga");
    console.writeLine(3.0f);
    console.close();
    // Text is written as it is, numbers in the printed format with a blank on each side, and each
    // line ends in CR LF. Reading the number back must therefore accept those blanks, while the
    // blank inside "Ann Lee" must not split the name.
    EXPECT_EQ(folder.read("record.txt"), "Ann Lee\r\nTusk Varga\r\n 3 \r\n");

    console.openForInput("record.txt");
    std::string name;
    std::string opponent;
    float level = 0;
    console.readField(name);
    console.readField(opponent);
    console.readField(level);
    console.close();
    EXPECT_EQ(name, "Ann Lee");
    EXPECT_EQ(opponent, "Tusk Varga");
    EXPECT_EQ(level, 3);
}

TEST_F(FilesTest, ReplacementLeavesNoTemporaryFileBehind)
{
    folder.write("record.txt", "old\r\n");
    console.openForOutput("record.txt");
    console.writeLine("new");
    console.close();
    // Only a listing of the folder can show a leftover: reading the record alone would pass even
    // if the file used for the replacement were still beside it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"record.txt"});
    EXPECT_EQ(folder.read("record.txt"), "new\r\n");
}

TEST_F(FilesTest, AnEndBeforeCloseLeavesTheOldFileWhole)
{
    folder.write("record.txt", "old\r\n");
    const int status = runToEnd([&] {
        console.openForOutput("record.txt");
        console.writeLine("half");
        // The new text may take the old file's place only at close(). Ending the run here, after a
        // line was written, must leave the old bytes untouched and also remove whatever held the
        // half-written text.
        console.locate(99, 1); // a fatal error before the close
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(folder.read("record.txt"), "old\r\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"record.txt"});
}

TEST_F(FilesTest, MissingFileGivesTheReportInItsLayout)
{
    console.setMode(12);
    console.locate(5, 1);
    console.printLine("before");
    std::string rows;
    device.onPresent = [&](const Screen& s, Moment moment) {
        // The end of the run switches back to mode 0 and blanks the rows, so the report has to be
        // caught when the graphics screen is discarded. "before" left the cursor on row 6; the
        // report skips that row, stands on row 7 and leaves row 8 empty.
        if (moment == Moment::Discard && s.mode() == 12) {
            rows = s.rowText(6) + "|" + s.rowText(7) + "|" + s.rowText(8);
        }
    };
    const int status = runToEnd([&] { console.openForInput("missing.rqp"); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(rows, "|File not found in module RQPA     at address 0F2A:0430|");
    ASSERT_TRUE(device.ending());
    EXPECT_EQ(device.ending()->finalWords,
              std::vector<std::string>{"File not found in module RQPA     at address 0F2A:0430"});
    EXPECT_EQ(screen().mode(), 0) << "the end gives back the start-up mode";
    EXPECT_EQ(screen().rowText(6), "");
}

// The open that the system refuses, as it may refuse it to any player:
// the report names the error.
TEST(FileOpenFaultsTest, AFileThatWillNotOpenIsReportedByItsError)
{
    const struct {
        int error;
        const char* report;
    } cases[] = {
        {EACCES, "Permission denied"},       // a record the player may not read
        {EMFILE, "Path/File access error"}, // no descriptor left to the game
    };
    for (const auto& fault : cases) {
        TempFolder folder;
        folder.write("record.rqp", "one\r\n");
        auto calls = std::make_unique<test::ScriptedFileCalls>();
        calls->before = [&](const test::ScriptedFileCalls::Call& call) {
            return call.name == "open" ? test::ScriptedFileCalls::Fault{fault.error} : test::ScriptedFileCalls::Fault{};
        };
        // Moving the unique_ptr hands over the pointer and not the object, so this reference still
        // names the same log after the options take the calls. The log must hold a single "open":
        // no second try and no other call once it is refused.
        const test::ScriptedFileCalls& log = *calls;
        ConsoleOptions options{folder.path(), nullptr};
        options.files = std::move(calls);
        TestDevice device;
        Console console{device, std::move(options)};
        EXPECT_EQ(runToEnd([&] { console.openForInput("record.rqp"); }), 1);
        EXPECT_EQ(log.log, std::vector<std::string>{"open"}) << "the file is opened through the console's file calls";
        ASSERT_TRUE(device.ending());
        EXPECT_TRUE(isFatalReport(device.ending()->finalWords[0], fault.report)) << device.ending()->finalWords[0];
    }
}

TEST_F(FilesTest, InteractiveReportWaitsForAFreshKey)
{
    device.isInteractive = true;
    device.type("a"); // typed before the report: not the key it waits for
    console.pollKey();
    device.type("b");
    bool sawPrompt = false;
    device.onPresent = [&](const Screen& s, Moment moment) {
        if (moment == Moment::Wait && s.rowText(4) == "Hit any key to return to system") {
            sawPrompt = true;
        }
    };
    // "b" is still queued when the report comes; the report waits for the
    // key that comes after it.
    device.pressLater(Key::Enter);
    const int status = runToEnd([&] { console.openForInput("missing.rqp"); });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(sawPrompt);
    // No key left means that "b", queued before the report, was thrown away and the later Enter
    // was the key that ended the wait. Had "b" been accepted, Enter would still be there.
    EXPECT_EQ(device.keysLeft(), 0u);
}

// Left while the report waits for its key: the report's status, unless a
// signal (or its key) ends the run, which says so as everywhere.
TEST(ReportLeftTest, ASignalAtTheReportGivesItsOwnStatus)
{
    // Leaving codes of 0 and 1 give way to the report's own status, 1. Codes above 128 stand for
    // 128 plus the signal number and are kept: 130 is 128 + 2 for SIGINT, 131 is 128 + 3 for
    // SIGQUIT, 143 is 128 + 15 for SIGTERM.
    const struct {
        const char* how;
        int leaving;
        int status;
    } cases[] = {
        {"the window closed", 0, 1},
        {"the transcript not written", 1, 1},
        {"Ctrl-C", 130, 130},
        {"Ctrl-\\ or SIGQUIT", 131, 131},
        {"SIGTERM", 143, 143},
        {"a real-time signal", 128 + 40, 128 + 40},
    };
    for (const auto& leave : cases) {
        SCOPED_TRACE(leave.how);
        TempFolder folder;
        TestDevice device;
        device.isInteractive = true;
        // No key is queued, and an hour on the virtual clock is long after the report appears, so
        // the leave always falls within the report's wait.
        device.leaveAt(Instant{1h}, leave.leaving);
        Console console{device, ConsoleOptions{folder.path(), nullptr}};
        EXPECT_EQ(runToEnd([&] { console.openForInput("missing.rqp"); }), leave.status);
        ASSERT_TRUE(device.ending());
        EXPECT_EQ(device.ending()->status, leave.status);
        ASSERT_FALSE(device.ending()->finalWords.empty());
        EXPECT_TRUE(isFatalReport(device.ending()->finalWords[0], "File not found")) << device.ending()->finalWords[0];
    }
}

TEST_F(FilesTest, FieldAfterTheEndIsInputPastEndOfFile)
{
    folder.write("short.rqp", "one\r\n");
    const int status = runToEnd([&] {
        console.openForInput("short.rqp");
        std::string text;
        console.readField(text);
        console.readField(text);
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(isFatalReport(device.ending()->finalWords[0], "Input past end of file")) << device.ending()->finalWords[0];
}

// Writing never opens what is not a regular file, nor waits on one: the
// record's setups, reading included, are record_faults_test's.
TEST_F(FilesTest, OnlyARegularFileIsOpenedForWriting)
{
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.rqp").c_str(), 0644), 0);
    std::filesystem::create_directory(folder.path() / "folder.rqp");
    std::filesystem::create_symlink("fifo.rqp", folder.path() / "link.rqp");
    for (const char* name : {"fifo.rqp", "folder.rqp", "link.rqp"}) {
        SCOPED_TRACE(name);
        TestDevice other;
        Console writer(other, ConsoleOptions{folder.path(), nullptr});
        // Opening a FIFO for writing normally blocks until a reader comes, so a wrong kind of open
        // would hang here instead of failing. The link is relative and leads to that FIFO, which
        // checks that a link is refused too.
        EXPECT_EQ(runToEnd([&] { writer.openForOutput(name); }), 1);
        ASSERT_TRUE(other.ending());
        EXPECT_TRUE(isFatalReport(other.ending()->finalWords.at(0), "Path/File access error"))
            << other.ending()->finalWords.at(0);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(folder.path() / "fifo.rqp"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "folder.rqp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.rqp"));
    // The entries must keep their kinds as well as their names, because a replacement by rename
    // would put a regular file in their place. The exact listing also shows that no temporary file
    // was created and left.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo.rqp", "folder.rqp", "link.rqp"}));
}

using EndTest = ConsoleFixture;

TEST_F(EndTest, EndInTextModeKeepsTheLastLineAsFinalWords)
{
    console.clear();
    console.setMode(0);
    console.printLine("Come back when you want to be realistic.");
    EXPECT_EQ(runToEnd([&] { console.end(); }), 0);
    // The printed line moved the cursor to an empty row below it, yet the final words are the last
    // row that holds text.
    EXPECT_EQ(device.ending()->finalWords,
              std::vector<std::string>{"Come back when you want to be realistic."});
}

TEST_F(EndTest, EndInAGraphicsModeRestoresTheStartUpMode)
{
    console.setMode(1);
    console.printLine("WINNER");
    EXPECT_EQ(runToEnd([&] { console.end(); }), 0);
    EXPECT_EQ(screen().mode(), 0);
    // Mode 1 has 40 columns and mode 0 on its own would keep them, so 80 shows that the end
    // restores the start-up width too. An ordinary line printed in a graphics mode does not become
    // final words.
    EXPECT_EQ(screen().columns(), 80);
    EXPECT_TRUE(device.ending()->finalWords.empty());
}

TEST_F(EndTest, DateIsMonthDayYear)
{
    // The first three values are year, month and day; month and day are padded to two digits, and
    // the time of day does not appear in the result.
    device.time = LocalTime{2027, 3, 9, 1, 2, 3, 4};
    EXPECT_EQ(console.date(), "03-09-2027");
}

TEST_F(EndTest, SameClockGivesTheSameRandomNumbers)
{
    TestDevice other;
    Console second(other, ConsoleOptions{folder.path(), nullptr});
    // Both devices start with the same local time, so both consoles get the same seed. The numbers
    // are compared pair by pair, so one extra draw in either console would put the sequences out
    // of step.
    console.seedFromClock();
    second.seedFromClock();
    for (int i = 0; i < 100; ++i) {
        const float a = console.random();
        EXPECT_EQ(a, second.random());
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 1.0f);
    }
}

} // namespace
} // namespace rqpa
