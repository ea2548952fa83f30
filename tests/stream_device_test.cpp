// The stream device: plain text out, lines in, a clean end at the end of input.

#include "console/console.h"
#include "console/devices/stream/stream_device.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

} // namespace
} // namespace rqpa
