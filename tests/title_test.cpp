// The display question and the framed title with the score banner and the
// title tune, in both presentations.

#include "screens/title.h"

#include "record/score_file.h"
#include "support/screen_check.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;
using test::FedRandom;
using test::Span;
using test::expectScreen;
using test::Outline;
using test::expectOutlines;
using test::kCgaOutlines;
using test::kVgaOutlines;
using test::TempFolder;
using test::isFatalReport;
using test::TestDevice;
using test::runToEnd;


constexpr std::string_view kStarter = "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n";

// A console over the test device with a fed random source, in a folder of
// its own. It keeps the last screen presented in each mode, as the player
// saw it before the next mode or the end replaced it.
struct TitleRig {
    TempFolder folder;
    TestDevice device;
    FedRandom* random = nullptr;
    std::optional<Console> console;
    std::optional<Screen> lastInMode[13];

    TitleRig()
    {
        auto source = std::make_unique<FedRandom>();
        random = source.get();
        console.emplace(device, ConsoleOptions{folder.path(), std::move(source)});
        device.onPresent = [this](const Screen& screen, Moment) { lastInMode[screen.mode()] = screen; };
    }

    void record(std::string_view bytes) const { folder.write(kScoreFileName, bytes); }

    const Screen& shown(int mode)
    {
        EXPECT_TRUE(lastInMode[mode].has_value()) << "nothing shown in mode " << mode;
        if (!lastInMode[mode]) {
            lastInMode[mode] = console->screen();
        }
        return *lastInMode[mode];
    }
};

TEST(DisplayQuestionTest, AskedAgainOnTheNextRowUntilExactlyYOrN)
{
    struct Case {
        std::vector<std::string> answers;
        DisplayKind kind;
    };
    const Case cases[] = {
        {{"Y", "yes", "", "no", "n"}, DisplayKind::Cga4},
        {{" y "}, DisplayKind::Vga16},
        {{"N", "  n"}, DisplayKind::Cga4},
        {{"yes", "y"}, DisplayKind::Vga16},
    };
    for (const Case& c : cases) {
        TitleRig rig;
        // Something already on the start-up screen, which the question keeps.
        rig.console->printLine("C>rqpa");
        for (const std::string& answer : c.answers) {
            rig.device.answer(answer);
        }
        EXPECT_EQ(askDisplayKind(*rig.console), c.kind);
        const Screen& screen = rig.console->screen();
        EXPECT_EQ(screen.mode(), 0);
        EXPECT_TRUE(screen.isInline()) << "the question must not clear";
        EXPECT_EQ(screen.rowText(1), "C>rqpa");
        int row = 2;
        for (const std::string& answer : c.answers) {
            // The echo shows the answer as typed, blanks and all.
            std::string echoed = "Do you have a VGA monitor? " + answer;
            echoed.erase(echoed.find_last_not_of(' ') + 1);
            EXPECT_EQ(screen.rowText(row), echoed) << "answer '" << answer << "'";
            ++row;
        }
        EXPECT_EQ(screen.rowText(row), "");
        EXPECT_EQ(screen.cursorRow(), row);
        EXPECT_EQ(screen.cursorColumn(), 1);
        EXPECT_EQ(rig.device.keysLeft(), 0u);
    }
}

// Each presentation's title over the starter record: the screen it is drawn
// in, and the mode the title hands over in (mode 2, 80 columns, after the
// 4-colour one).
struct TitleCase {
    const char* answer;
    DisplayKind display;
    int titleMode;
    int handOverMode;
    std::vector<Span> words;
    const std::vector<Outline>& outlines;
};

TEST(TitleScreenTest, EachPresentationsTitleAndTheModeItHandsOverIn)
{
    const TitleCase cases[] = {
        {"y",
         DisplayKind::Vga16,
         12,
         12,
         {
             {4, 13, "The Rattle's Quarry Wrestling Federation Presents...", 14},
             {7, 27, "RQPA-THE VIDEO GAME", 13},
             {12, 30, "HIGHEST SCORER", 15},
             {14, 20, "Brick Hollander got to", 15},
             {14, 50, "Tusk Varga", 15},
             {16, 30, "On 12-23-2026", 15},
         },
         kVgaOutlines},
        {"n",
         DisplayKind::Cga4,
         1,
         2,
         {
             {5, 1, "The Rattle's Quarry Wrestling Federation", 3},
             {6, 11, "Proudly Presents...", 3},
             {8, 11, "RQPA-THE VIDEO GAME", 3},
             {12, 13, "HIGHEST SCORER", 3},
             {14, 7, "Brick Hollander got to", 3},
             {15, 25, "Tusk Varga", 3},
             {17, 13, "On 12-23-2026", 3},
         },
         kCgaOutlines},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.answer);
        TitleRig rig;
        rig.record(kStarter);
        rig.device.answer(c.answer);
        GameState state;
        runTitle(state, *rig.console);
        EXPECT_EQ(state.display, c.display);
        EXPECT_EQ(rig.console->screen().mode(), c.handOverMode);
        EXPECT_EQ(rig.console->screen().columns(), 80);
        const Screen& screen = rig.shown(c.titleMode);
        expectScreen(screen, c.words);
        expectOutlines(screen, c.outlines);
        EXPECT_EQ(rig.random->drawn(), 0u);
    }
}

// The test device sounds through the silent speaker: no audio, and still the
// title's 7.5 seconds on the clock.
TEST(TitleScreenTest, TuneOfTwentyFiveNotesHoldsTheTitleForSevenAndAHalfSeconds)
{
    for (const char* answer : {"y", "n"}) {
        TitleRig rig;
        rig.record(kStarter);
        rig.device.answer(answer);
        GameState state;
        runTitle(state, *rig.console);
        const auto& notes = rig.device.notes();
        ASSERT_EQ(notes.size(), 25u) << answer;
        Duration total{};
        for (const auto& played : notes) {
            total += played.note.length;
            EXPECT_EQ(played.queuedAt, notes.front().queuedAt);
        }
        EXPECT_EQ(total, 7500ms) << answer;
        // Foreground: the phase returns only when the last note has played.
        EXPECT_EQ(rig.device.now() - notes.front().queuedAt, 7500ms) << answer;
        // D of the default octave 4 first and last, the last a half note.
        const double d4 = 4186.0 / 4 * std::pow(2.0, 2.0 / 12);
        EXPECT_NEAR(notes.front().note.frequency, d4, 0.01);
        EXPECT_NEAR(notes.back().note.frequency, d4, 0.01);
        EXPECT_EQ(notes.back().note.length, 1000ms);
    }
}

TEST(TitleScreenTest, MissingRecordStopsTheRunWithTheTitleLinesUp)
{
    TitleRig rig;
    rig.device.answer("y");
    GameState state;
    const int status = runToEnd([&] { runTitle(state, *rig.console); });
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    ASSERT_TRUE(rig.device.ending().has_value());
    ASSERT_EQ(rig.device.ending()->finalWords.size(), 1u);
    EXPECT_TRUE(isFatalReport(rig.device.ending()->finalWords[0], "File not found"))
        << rig.device.ending()->finalWords[0];
    // The report follows the title lines, before the banner and the tune.
    const Screen& screen = rig.shown(12);
    EXPECT_EQ(screen.rowText(4), std::string(12, ' ') + "The Rattle's Quarry Wrestling Federation Presents...");
    EXPECT_EQ(screen.rowText(7), std::string(26, ' ') + "RQPA-THE VIDEO GAME");
    EXPECT_EQ(screen.rowText(9), rig.device.ending()->finalWords[0]);
    EXPECT_EQ(screen.rowText(12), "");
    EXPECT_EQ(screen.pixel(601, 451), 12);
    EXPECT_TRUE(rig.device.notes().empty());
}

TEST(TitleScreenTest, ThreeFieldsAreEnoughForTheTitle)
{
    TitleRig rig;
    rig.record("Only Three\r\nVic Tempest\r\n01-02-2027");
    rig.device.answer("y");
    GameState state;
    runTitle(state, *rig.console);
    EXPECT_EQ(rig.console->screen().rowText(14), std::string(19, ' ') + "Only Three got to" +
                                                 std::string(13, ' ') + "Vic Tempest");
    EXPECT_EQ(rig.console->screen().rowText(16), std::string(29, ' ') + "On 01-02-2027");
}

// Banner fields that do not fit the rest of their row start the next row at
// column 1; an empty one prints nothing of its own.
TEST(TitleScreenTest, BannerEdgeCases)
{
    struct Case {
        const char* what;
        DisplayKind kind;
        std::string file;
        std::vector<Span> banner; // rows from the banner heading down
    };
    const std::string champ = "Glorious Paladin (Heavyweight Champ)";
    const std::string name24 = "Maximilian Thunderstrike";
    const std::vector<Case> cases{
        {"champion moves below the name",
         DisplayKind::Vga16,
         "Rex Mauler\r\n" + champ + "\r\n05-06-2027\r\n 6 \r\n",
         {{12, 30, "HIGHEST SCORER", 15},
          {14, 20, "Rex Mauler got to", 15},
          {15, 1, champ, 15},
          {16, 30, "On 05-06-2027", 15}}},
        {"a name of 24 characters is overwritten from column 50",
         DisplayKind::Vga16,
         name24 + "\r\nEl Torreon\r\n05-06-2027\r\n 2 \r\n",
         {{12, 30, "HIGHEST SCORER", 15},
          {14, 20, name24 + " got tEl Torreon", 15},
          {16, 30, "On 05-06-2027", 15}}},
        {"empty fields",
         DisplayKind::Vga16,
         "\r\n\r\n\r\n 0 \r\n",
         {{12, 30, "HIGHEST SCORER", 15}, {14, 21, "got to", 15}, {16, 30, "On", 15}}},
        {"I-C champion moves below the opponent row",
         DisplayKind::Cga4,
         "Rex Mauler\r\nCole Vantrel (I-C Champ)\r\n05-06-2027\r\n 5 \r\n",
         {{12, 13, "HIGHEST SCORER", 3},
          {14, 7, "Rex Mauler got to", 3},
          {16, 1, "Cole Vantrel (I-C Champ)", 3},
          {17, 13, "On 05-06-2027", 3}}},
        {"champion moves below the opponent row",
         DisplayKind::Cga4,
         "Rex Mauler\r\n" + champ + "\r\n05-06-2027\r\n 6 \r\n",
         {{12, 13, "HIGHEST SCORER", 3},
          {14, 7, "Rex Mauler got to", 3},
          {16, 1, champ, 3},
          {17, 13, "On 05-06-2027", 3}}},
        {"The Moth Baron still fits",
         DisplayKind::Cga4,
         "Rex Mauler\r\nThe Moth Baron\r\n05-06-2027\r\n 4 \r\n",
         {{12, 13, "HIGHEST SCORER", 3},
          {14, 7, "Rex Mauler got to", 3},
          {15, 25, "The Moth Baron", 3},
          {17, 13, "On 05-06-2027", 3}}},
        {"empty fields",
         DisplayKind::Cga4,
         "\r\n\r\n\r\n 0 \r\n",
         {{12, 13, "HIGHEST SCORER", 3}, {14, 8, "got to", 3}, {17, 13, "On", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TitleRig rig;
        rig.record(c.file);
        rig.device.answer(c.kind == DisplayKind::Vga16 ? "y" : "n");
        GameState state;
        runTitle(state, *rig.console);
        const int mode = c.kind == DisplayKind::Vga16 ? 12 : 1;
        std::vector<Span> spans;
        if (c.kind == DisplayKind::Vga16) {
            spans = {{4, 13, "The Rattle's Quarry Wrestling Federation Presents...", 14},
                     {7, 27, "RQPA-THE VIDEO GAME", 13}};
        } else {
            spans = {{5, 1, "The Rattle's Quarry Wrestling Federation", 3},
                     {6, 11, "Proudly Presents...", 3},
                     {8, 11, "RQPA-THE VIDEO GAME", 3}};
        }
        spans.insert(spans.end(), c.banner.begin(), c.banner.end());
        expectScreen(rig.shown(mode), spans);
    }
}

} // namespace
} // namespace rqpa
