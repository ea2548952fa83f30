// The stream device: plain text out, lines in, a clean end at the end of input.

#include "console/console.h"
#include "console/devices/stream/stream_device.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace rqpa {
namespace {

// A file in memory holding `text`, for the device's input.
struct MemoryFile {
    explicit MemoryFile(const std::string& text) : file(std::tmpfile())
    {
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
    }
    ~MemoryFile() { std::fclose(file); }
    std::string contents() const
    {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
    std::FILE* file;
};

struct StreamFixture : ::testing::Test {
    void feed(const std::string& input)
    {
        std::fwrite(input.data(), 1, input.size(), in.file);
        std::rewind(in.file);
    }
    MemoryFile in{""};
    MemoryFile out{""};
    MemoryFile err{""};
    test::TempFolder folder;
    StreamDevice device{in.file, out.file, err.file};
    Console console{device, ConsoleOptions{folder.path(), nullptr}};
};

TEST_F(StreamFixture, QuestionsAndAnswersMakeAPlainTranscript)
{
    feed("Y\ny\n");
    EXPECT_EQ(console.inputText("Do you have a VGA monitor"), "Y");
    EXPECT_EQ(console.inputText("Do you have a VGA monitor"), "y");
    EXPECT_EQ(out.contents(), "Do you have a VGA monitor? Y\nDo you have a VGA monitor? y\n");
}

TEST_F(StreamFixture, BytesOfTheCharacterSetComeOutAsTheirGlyphs)
{
    console.printLine(std::string("\x01 \x03 caf\x82 \x1b[31m"));
    EXPECT_EQ(out.contents(), "\u263A \u2665 caf\u00E9 \u2190[31m\n");
}

TEST_F(StreamFixture, TypedUtf8IsMappedToTheCharacterSet)
{
    feed("Jos\xC3\xA9 \xE2\x82\xAC!\n\xC0\xAE" "Ann\r\n");
    EXPECT_EQ(console.inputText("Name"), "Jos\x82 ?!") << "the euro sign is not in the set";
    EXPECT_EQ(console.inputText("Name"), "Ann") << "an overlong form is no character";
}

TEST_F(StreamFixture, FinishedGraphicsScreenIsShownOnceAsRowsOfText)
{
    feed("\n");
    console.setMode(12);
    for (int pass = 0; pass < 150; ++pass) {
        console.locate(3, 28);
        console.printLine("MAIN EVENT:");
    }
    console.locate(10, 28);
    console.printLine("Tusk Varga");
    console.waitForKey();
    EXPECT_EQ(out.contents(), std::string(27, ' ') + "MAIN EVENT:\n" + std::string(27, ' ') + "Tusk Varga\n\n");
}

TEST_F(StreamFixture, PauseTakesAWholeLine)
{
    feed("go on\nAnn\n");
    console.waitForKey();
    EXPECT_EQ(console.inputText("Name"), "Ann");
}

// Answers typed at a terminal while the transcript goes elsewhere (`rqpa |
// cat`): a terminal that echoes has shown each answer and its line end
// already, so the transcript leaves them out and the answer stands once;
// one that does not echo gets them in the transcript. The question and the
// game's own reply are written either way.
TEST(StreamDeviceTest, AnswersTypedAtAnEchoingTerminalStandOnce)
{
    struct Case {
        bool echo;
        const char* transcript;
    };
    const Case cases[] = {
        {true, "Name? Redo from start\nName? Hit Points? "},
        {false, "Name? a,b\nRedo from start\nName? Ann\nHit Points? 15\n"},
    };
    for (const Case& test : cases) {
        int master = -1;
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios mode{};
        ASSERT_EQ(::tcgetattr(slave, &mode), 0);
        mode.c_lflag = test.echo ? (mode.c_lflag | ECHO) : (mode.c_lflag & ~tcflag_t{ECHO});
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &mode), 0);
        const std::string typed = "a,b\nAnn\n15\n";
        ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        std::FILE* in = ::fdopen(slave, "r");
        ASSERT_NE(in, nullptr);
        MemoryFile out{""};
        MemoryFile err{""};
        test::TempFolder folder;
        StreamDevice device{in, out.file, err.file};
        Console console{device, ConsoleOptions{folder.path(), nullptr}};
        EXPECT_EQ(console.inputText("Name"), "Ann");
        EXPECT_EQ(console.inputNumber("Hit Points"), 15.0F);
        EXPECT_EQ(out.contents(), test.transcript) << "echo " << test.echo;
        // The screen holds the answers whoever showed them.
        EXPECT_EQ(console.screen().rowText(4), "Hit Points? 15") << "echo " << test.echo;
        std::fclose(in);
        ::close(master);
    }
}

TEST_F(StreamFixture, EndOfInputEndsCleanlyWithAMessageAndFailure)
{
    feed("y\n");
    const int status = test::runToEnd([&] {
        console.inputText("One");
        console.inputText("Two");
    });
    EXPECT_NE(status, 0);
    EXPECT_NE(err.contents().find("input ended"), std::string::npos) << err.contents();
}

// The lines of the output, without their line ends.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// A run on a stream console of its own: its status, its output and the
// output's lines without the blank lines a picture closes with.
struct StreamRun {
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> lines;
};

StreamRun runOnStream(const std::function<void(Console&)>& play)
{
    MemoryFile in(""), out(""), err("");
    StreamDevice device(in.file, out.file, err.file);
    Console console(device);
    StreamRun run{test::runToEnd([&] { play(console); }), out.contents(), err.contents(), {}};
    run.lines = linesOf(run.out);
    while (!run.lines.empty() && run.lines.back().empty()) {
        run.lines.pop_back();
    }
    return run;
}

// A report on a graphics screen ends the run: its words stand whole, once,
// as the output's last words. On a 40-column screen the picture cuts the
// report at the row's end, so the final words give it whole once more; on
// an 80-column screen the picture's last row is the report already.
TEST(StreamDeviceTest, ReportOnAGraphicsScreenStandsWholeOnce)
{
    const std::string report = "File not found in module RQPA     at address 0F2A:0430";
    for (const int mode : {1, 12}) {
        SCOPED_TRACE(mode);
        const StreamRun run = runOnStream([&](Console& console) {
            console.setMode(mode);
            console.fatal(ConsoleError::FileNotFound);
        });
        EXPECT_NE(run.status, 0);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.back(), report) << run.out;
        EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), report), 1) << run.out;
    }
}

TEST_F(StreamFixture, FinalWordsOfTheTextScreenStandOnce)
{
    EXPECT_EQ(test::runToEnd([&] {
                  console.printLine("Come back when you want to be realistic.");
                  console.end();
              }),
              0);
    EXPECT_EQ(out.contents(), "Come back when you want to be realistic.\n");
}

// The note about the record is for a screen given back: a defeat's
// transcript ends with the game's own line, exactly, on either screen.
TEST(StreamDeviceTest, TheTranscriptEndsWithTheGamesWordsAlone)
{
    for (const int mode : {1, 12}) {
        SCOPED_TRACE(mode);
        const StreamRun run = runOnStream([&](Console& console) {
            console.setMode(mode);
            console.locate(12, 20);
            console.printLine("WINNER: Tusk Varga!!!");
            console.end("WINNER: Tusk Varga!!!", "The score record now holds your run.");
        });
        EXPECT_EQ(run.status, 0);
        ASSERT_FALSE(run.lines.empty());
        // The picture's row, where the line stands from its column.
        EXPECT_EQ(run.lines.back(), std::string(19, ' ') + "WINNER: Tusk Varga!!!") << run.out;
        EXPECT_EQ(run.out.find("record"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// As cat does: output that is lost is said on standard error, and the run
// fails, whether the loss shows while the game goes on or at its end.
TEST(StreamDeviceTest, TranscriptThatCannotBeWrittenFailsTheRun)
{
    struct Run {
        const char* input;
        std::function<void(Console&)> body;
    };
    const Run runs[] = {
        {"Ann\nBob\n", [](Console& console) {
             console.inputText("Name");
             console.inputText("Name");
             ADD_FAILURE() << "the run went on after its output was lost";
         }},
        {"", [](Console& console) {
             console.printLine("Bye");
             console.end();
         }},
    };
    for (const Run& run : runs) {
        MemoryFile in{run.input};
        MemoryFile err{""};
        // A stream opened for reading refuses every write.
        std::FILE* lost = std::fopen("/dev/null", "r");
        ASSERT_NE(lost, nullptr);
        test::TempFolder folder;
        StreamDevice device{in.file, lost, err.file};
        Console console{device, ConsoleOptions{folder.path(), nullptr}};
        EXPECT_NE(test::runToEnd([&] { run.body(console); }), 0) << run.input;
        EXPECT_NE(err.contents().find("rqpa: write error: "), std::string::npos) << err.contents();
        std::fclose(lost);
    }
}

} // namespace
} // namespace rqpa
