// Whole runs of the game over the test device, with real bouts whose rolls
// are fed so that each one ends as the run needs: the order of the screens,
// the repeats, the hidden names, the level handed to the score update and
// every way a run ends.

#include "app/flow.h"

#include "core/roster.h"
#include "record/score_file.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace rqpa {
namespace {

using test::FedRandom;
using test::TempFolder;
using test::TestDevice;
using test::runToEnd;

// Player, opponent, date and level, each line ended by CR LF and the level set between blanks. A
// run lost at level 0 still replaces it, so an equal level is enough. A test that finds these
// bytes afterwards shows that nothing was recorded.
constexpr std::string_view kStarterRecord = "Ann\r\nTusk Varga\r\n01-02-2026\r\n 0 \r\n";

std::string trimmed(std::string text)
{
    // For an empty or all-blank text the search gives npos, and erase then clears the whole
    // string.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

bool shows(const Screen& screen, std::string_view text)
{
    // Rows count from 1 and are searched one by one, so a text that runs on into the next row is
    // not found.
    for (int row = 1; row <= screen.rows(); ++row) {
        if (screen.rowText(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string modeOf(const Screen& screen)
{
    std::string mode = std::to_string(screen.mode());
    // Only mode 0 carries its width, as in "0/80"; a graphics mode stays a bare number such as
    // "12".
    if (screen.mode() == 0) {
        mode.append("/").append(std::to_string(screen.columns()));
    }
    return mode;
}

// What a screen was when it went away, or "" for a blank one.
std::string nameOf(const Screen& screen)
{
    const std::string mode = std::string(" ").append(modeOf(screen));
    if (shows(screen, "MAIN EVENT:")) {
        // Where the opponent's name stands depends on the display: row 10 in mode 12, otherwise
        // row 5, or row 6 when row 5 is empty.
        const int row = screen.mode() == 12 ? 10 : (screen.rowText(5).empty() ? 6 : 5);
        return "announcement" + mode + " " + trimmed(screen.rowText(row));
    }
    if (shows(screen, "WINNER:")) {
        // Both results of a bout show "WINNER:". The prompt for a key tells them apart, as a
        // defeat does not wait for one.
        return (shows(screen, "Press any key when you are ready") ? "victory" : "defeat") + mode;
    }
    if (shows(screen, "I can't believe it!")) {
        return "championship" + mode;
    }
    if (shows(screen, " covers! 1...2...3!!!")) {
        return "bout" + mode;
    }
    if (shows(screen, "What is your wrestler's name?")) {
        return "creation" + mode;
    }
    if (shows(screen, "HIGHEST SCORER")) {
        return "title" + mode;
    }
    if (shows(screen, "Do you have a VGA monitor?")) {
        // Refused prompts stay on the screen above the new one, so counting the rows that open
        // with the prompt tells how often it was asked.
        int asked = 0;
        for (int row = 1; row <= screen.rows(); ++row) {
            asked += screen.rowText(row).starts_with("Do you have a VGA monitor?") ? 1 : 0;
        }
        return "question asked " + std::to_string(asked);
    }
    return "";
}

class FlowTest : public ::testing::Test {
protected:
    FlowTest()
    {
        folder.write(kScoreFileName, kStarterRecord);
        // The console takes ownership of the source, so its address is kept first for feeding
        // rolls later. This local hides the counter of the same name, which stays 0 here.
        auto fed = std::make_unique<FedRandom>();
        random = fed.get();
        console.emplace(device, ConsoleOptions{folder.path(), std::move(fed)});
        // Screens are named only at Discard, so each gives one entry however often it was
        // presented, and one that nameOf does not know gives none. A test that sets its own
        // onPresent loses this log.
        device.onPresent = [this](const Screen& screen, Moment moment) {
            if (moment == Moment::Discard) {
                if (std::string name = nameOf(screen); !name.empty()) {
                    screens.push_back(std::move(name));
                }
            }
        };
    }

    // --- the script of a run: keys typed and rolls fed, phase by phase ---

    void title(DisplayKind kind)
    {
        // The later steps read the kind to know how many values to feed, so title comes first in a
        // script.
        this->kind = kind;
        device.answer(kind == DisplayKind::Vga16 ? "y" : "n");
    }

    // One pass of creation reads these three answers in this order. After a confirmation of "n"
    // the game asks for all three again, so the script needs another call.
    void creation(std::string_view name, std::string_view hitPoints, std::string_view confirmation)
    {
        device.answer(name);
        device.answer(hitPoints);
        device.answer(confirmation);
    }

    // Values that any roll takes, for the screens' colours and confetti.
    void feedAny(int count)
    {
        for (int i = 0; i < count; ++i) {
            random->feed(0.5f);
        }
        // expectScriptUsed compares this total with what the run drew, so values must be fed
        // through feedAny or feedRoll, not to the source directly.
        fed += static_cast<std::size_t>(count);
    }

    void feedRoll(int n, int result)
    {
        random->feedRoll(n, result);
        ++fed;
    }

    // Only the 16-colour announcement draws random values; in 4 colours it takes none.
    void announcement() { feedAny(kind == DisplayKind::Vga16 ? 600 : 0); }

    // The player moves first and lands every move: Elbows of 16 and 15 in
    // turn until the opponent is down to 10 or less, then the finishing
    // move. Needs a row whose finishing move can land (levels 0 to 5).
    void wonBout(int level)
    {
        // This roll settles who moves first: 30 gives the bout's first move to the player, 1 (in
        // lostBout) to the opponent.
        feedRoll(30, 30);
        // Tracks the opponent's health to know how many turns to script. A row of 20 hit points
        // would start at 60 and go 44, 29, 13, -2: four Elbows, then the finishing move.
        float health = 3 * kRoster[static_cast<std::size_t>(level)].hitPoints;
        int move = 16;
        while (health > 10) {
            // A turn takes one answer, two rolls and one key. Leaving one out would shift every
            // later input of the run.
            device.answer(std::to_string(move));
            feedRoll(50, 1);
            feedRoll(7, 1);
            device.press(charKey('x')); // the pause after the move
            health -= static_cast<float>(move);
            move = move == 16 ? 15 : 16;
        }
        // The finishing move takes the roll of 50 but no roll of 7; feeding one here would put the
        // following rolls out of step.
        device.answer("17");
        feedRoll(50, 1);
        device.press(charKey('x'));
    }

    // The opponent moves first and lands two Elbows of 16 on a player of 10
    // hit points (dexterity 20), then the forced finishing move.
    void lostBout()
    {
        feedRoll(30, 1);
        for (int landed = 0; landed < 2; ++landed) {
            // The roll of 17 is the opponent's choice of move. The player never gets a turn in
            // this bout, so no move is typed.
            feedRoll(17, 16);
            feedRoll(50, 1);
            feedRoll(7, 1);
            device.press(charKey('x'));
        }
        // The choice is rolled even when the move is forced, so a value must be fed for it, though
        // its result of 1 is not the move made.
        feedRoll(17, 1);
        feedRoll(50, 1);
        device.press(charKey('x'));
    }

    void victoryScreen()
    {
        // The count must be exact: expectScriptUsed fails on a value left over as well as on a
        // draw too many.
        feedAny(kind == DisplayKind::Vga16 ? 800 : 100);
        device.press(charKey('x'));
    }

    // As many values as after a victory, but no key: the run ends from this screen by itself.
    void defeatScreen() { feedAny(kind == DisplayKind::Vga16 ? 800 : 100); }

    void championship() { device.press(charKey('x')); }

    int run()
    {
        // A status of 0 or more means that the game ended through the device; -1 would mean that
        // runGame merely returned.
        return runToEnd([this] { runGame(*console); });
    }

    // Everything scripted was used, no more and no less.
    void expectScriptUsed()
    {
        EXPECT_EQ(device.keysLeft(), 0u);
        EXPECT_EQ(random->left(), 0u);
        // An empty queue alone would not reveal draws made after it ran dry; equal totals do.
        EXPECT_EQ(random->drawn(), fed);
    }

    std::string modeName(int vgaMode, int cgaMode) const
    {
        return std::to_string(kind == DisplayKind::Vga16 ? vgaMode : cgaMode);
    }

    // The folder and the device are declared before the console that uses them, so they are
    // destroyed after it.
    TempFolder folder;
    TestDevice device;
    // Not owned: the console holds the source, and this pointer is good only as long as the
    // console lives.
    FedRandom* random = nullptr;
    std::optional<Console> console;
    DisplayKind kind = DisplayKind::Vga16;
    std::size_t fed = 0;
    std::vector<std::string> screens;
};

struct Ladder {
    DisplayKind kind;
    // Bouts won before the lost one. It is also the roster index of the opponent who wins and the
    // level the record receives.
    int victories;
};

// How the case reads in the test list.
void PrintTo(const Ladder& p, std::ostream* os)
{
    *os << (p.kind == DisplayKind::Vga16 ? "16 colours, " : "4 colours, ") << p.victories << " victories";
}

class Ladders : public FlowTest, public ::testing::WithParamInterface<Ladder> {};

TEST_P(Ladders, VictoriesThenADefeatPassTheLevelToTheScoreUpdate)
{
    const int k = GetParam().victories;
    title(GetParam().kind);
    creation("Bob", "10", "y");
    // Bouts at levels 0 to k - 1 are won and the one at level k is lost, so even k = 6 asks
    // wonBout for nothing past level 5.
    for (int level = 0; level < k; ++level) {
        announcement();
        wonBout(level);
        victoryScreen();
    }
    announcement();
    lostBout();
    defeatScreen();

    EXPECT_EQ(run(), 0);

    const std::string graphics = modeName(12, 1);
    std::vector<std::string> expected{"question asked 1", "title " + graphics, "creation 0/80"};
    // Three screens a level: k = 1 gives announcement, bout, victory, then announcement, bout,
    // defeat.
    for (int level = 0; level <= k; ++level) {
        expected.push_back("announcement " + graphics + " " +
                           std::string(kRoster[static_cast<std::size_t>(level)].name));
        expected.push_back("bout 0/80");
        expected.push_back(level < k ? "victory " + graphics : "defeat " + graphics);
    }
    EXPECT_EQ(screens, expected);
    EXPECT_EQ(folder.read(kScoreFileName), "Bob\r\n" + std::string(kRoster[static_cast<std::size_t>(k)].name) +
                                               "\r\n12-23-2026\r\n " + std::to_string(k) + " \r\n");
    EXPECT_EQ(device.ending()->status, 0);
    EXPECT_EQ(console->screen().mode(), 0);
    expectScriptUsed();
}

// Both displays are tried at each end of the range: 0 only equals the starter record's level, and
// 6 loses to the champion.
INSTANTIATE_TEST_SUITE_P(Runs, Ladders,
                         ::testing::Values(Ladder{DisplayKind::Vga16, 0}, Ladder{DisplayKind::Cga4, 0},
                                           Ladder{DisplayKind::Vga16, 1}, Ladder{DisplayKind::Cga4, 3},
                                           Ladder{DisplayKind::Vga16, 6}, Ladder{DisplayKind::Cga4, 6}));

TEST_F(FlowTest, EachQuestionOfTheGameTellsTheDeviceWhatItAsksFor)
{
    title(DisplayKind::Vga16);
    creation("Bob", "10", "y");
    announcement();
    wonBout(0);
    victoryScreen();
    announcement();
    lostBout();
    defeatScreen();

    EXPECT_EQ(run(), 0);
    // The questions, in order, with the highest number of a choice: the
    // moves are listed 1 to 17 above "Which move".
    std::vector<std::pair<Awaited, int>> questions;
    bool anyKey = false;
    for (const TestDevice::Awaiting& awaiting : device.awaited()) {
        anyKey = anyKey || awaiting.what == Awaited::AnyKey;
        // Pauses are only flagged, not listed, since their number follows the length of the bouts.
        if (awaiting.what != Awaited::Nothing && awaiting.what != Awaited::AnyKey) {
            questions.emplace_back(awaiting.what, awaiting.choices);
        }
    }
    std::vector<std::pair<Awaited, int>> expected{
        {Awaited::YesNo, 0}, {Awaited::Text, 0}, {Awaited::Number, 0}, {Awaited::YesNo, 0}};
    // After the four fixed questions every further one must be a choice of 17. Their number
    // depends on the roster row, so the list takes its length from what was asked. The next check
    // makes sure that at least one move question was among them.
    expected.resize(questions.size(), {Awaited::Choice, 17});
    ASSERT_GT(questions.size(), 4u);
    EXPECT_EQ(questions, expected);
    EXPECT_TRUE(anyKey); // the pauses after the moves
    expectScriptUsed();
}

TEST_F(FlowTest, DisplayQuestionIsAskedUntilTheAnswerIsExactlyYOrN)
{
    // Four refusals, then the "n" from title, make the five askings expected below.
    for (const std::string_view answer : {"Y", "yes", "no", ""}) {
        device.answer(answer);
    }
    title(DisplayKind::Cga4);
    creation("qoxtul", "10", "y");
    championship();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(screens, (std::vector<std::string>{"question asked 5", "title 1", "creation 0/80", "championship 1"}));
    expectScriptUsed();
}

// A refusal starts a new creation screen without going back to the title. The opponent is still
// the one of level 0, and only the confirmed name reaches the record.
TEST_F(FlowTest, RefusedWrestlerRepeatsCreationAndKeepsTheLevel)
{
    title(DisplayKind::Vga16);
    creation("Bob", "10", "n");
    creation("Ann", "12", "n");
    creation("Cid", "10", "y");
    announcement();
    lostBout();
    defeatScreen();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(screens, (std::vector<std::string>{"question asked 1", "title 12", "creation 0/80", "creation 0/80",
                                                 "creation 0/80", "announcement 12 Tusk Varga", "bout 0/80",
                                                 "defeat 12"}));
    EXPECT_EQ(folder.read(kScoreFileName), "Cid\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n");
    expectScriptUsed();
}

TEST_F(FlowTest, QoxtulGoesStraightToTheChampionship)
{
    title(DisplayKind::Vga16);
    creation("qoxtul", "10", "y");
    championship();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(screens, (std::vector<std::string>{"question asked 1", "title 12", "creation 0/80", "championship 12"}));
    EXPECT_EQ(folder.read(kScoreFileName), kStarterRecord);
    EXPECT_EQ(device.ending()->status, 0);
    // No values were fed, so this also proves that the run drew none.
    expectScriptUsed();
}

// The champion's bout first; the record keeps "bimzek" out only on the
// 16-colour defeat, and a later ordinary name keeps the preset.
struct ChampionFirst {
    DisplayKind kind;
    std::vector<std::string> names; // one creation pass each; all but the last refused
    // Whether the run replaces the starter record.
    bool written;
};

// How the case reads in the test list.
void PrintTo(const ChampionFirst& p, std::ostream* os)
{
    *os << (p.kind == DisplayKind::Vga16 ? "16 colours:" : "4 colours:");
    for (const std::string& name : p.names) {
        *os << " " << name;
    }
}

class ChampionFirsts : public FlowTest, public ::testing::WithParamInterface<ChampionFirst> {};

TEST_P(ChampionFirsts, BimzekMeetsTheChampionFirst)
{
    const ChampionFirst& example = GetParam();
    title(example.kind);
    for (std::size_t i = 0; i < example.names.size(); ++i) {
        // With {"bimzek", "Ann"} the first pass is answered "n" and the second "y".
        creation(example.names[i], "10", i + 1 < example.names.size() ? "n" : "y");
    }
    announcement();
    lostBout();
    defeatScreen();

    EXPECT_EQ(run(), 0);

    const std::string graphics = modeName(12, 1);
    std::vector<std::string> expected{"question asked 1", "title " + graphics};
    expected.insert(expected.end(), example.names.size(), "creation 0/80");
    expected.push_back("announcement " + graphics + " Glorious Paladin (Heavyweight Champ)");
    expected.push_back("bout 0/80");
    expected.push_back("defeat " + graphics);
    EXPECT_EQ(screens, expected);
    // The level is 6 although no bout was won, because the run begins at the champion.
    const std::string written =
        example.names.back() + "\r\nGlorious Paladin (Heavyweight Champ)\r\n12-23-2026\r\n 6 \r\n";
    EXPECT_EQ(folder.read(kScoreFileName), example.written ? written : std::string(kStarterRecord));
    expectScriptUsed();
}

// In the third case the refused first name still sets the opponent, while the confirmed last name
// decides that the record is written.
INSTANTIATE_TEST_SUITE_P(Runs, ChampionFirsts,
                         ::testing::Values(ChampionFirst{DisplayKind::Vga16, {"bimzek"}, false},
                                           ChampionFirst{DisplayKind::Cga4, {"bimzek"}, true},
                                           ChampionFirst{DisplayKind::Vga16, {"bimzek", "Ann"}, true}));

TEST_F(FlowTest, RejectedShareEndsTheRunInTextMode)
{
    title(DisplayKind::Cga4);
    device.answer("Bob");
    // A share of 30 ends the run at once, so no confirmation is typed; it would be left over as an
    // unused key.
    device.answer("30");

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(screens, (std::vector<std::string>{"question asked 1", "title 1", "creation 0/80"}));
    ASSERT_TRUE(device.ending().has_value());
    EXPECT_EQ(device.ending()->status, 0);
    EXPECT_EQ(device.ending()->finalWords, std::vector<std::string>{"Come back when you want to be realistic."});
    EXPECT_EQ(console->screen().mode(), 0);
    EXPECT_EQ(console->screen().rowText(12), "Come back when you want to be realistic.");
    EXPECT_EQ(folder.read(kScoreFileName), kStarterRecord);
    expectScriptUsed();
}

// The player leaves (closes the window) at a moment of the run: the console
// ends the run at once through the device's end, with no words, the record
// as it was and no other file in its folder.
struct Leaving {
    const char* when;
    DisplayKind kind;
    // Whether the player leaves at this present.
    bool (*now)(const Screen&, Moment, const TestDevice&);
};

void PrintTo(const Leaving& p, std::ostream* os) { *os << p.when; }

class Leavings : public FlowTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(Leavings, EndTheRunAtOnceWritingNothing)
{
    const Leaving& leaving = GetParam();
    // Only the title and the creation are scripted, as the run breaks off early; expectScriptUsed
    // is therefore not called.
    title(leaving.kind);
    creation("Ann", "15", "y");
    std::optional<Instant> leftAt;
    // Takes the place of the fixture's callback, so screens stays empty here. Only the first
    // matching present counts, and the player leaves at that very instant, which lets the test
    // demand that the clock has not moved since.
    device.onPresent = [&](const Screen& screen, Moment moment) {
        if (!leftAt && leaving.now(screen, moment, device)) {
            leftAt = device.now();
            device.leaveAt(*leftAt);
        }
    };

    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(leftAt.has_value());
    EXPECT_EQ(device.now(), *leftAt) << "no time is spent after the player has left";
    ASSERT_TRUE(device.ending().has_value());
    EXPECT_EQ(device.ending()->status, 0);
    EXPECT_TRUE(device.ending()->finalWords.empty());
    EXPECT_TRUE(device.ending()->notice.empty());
    EXPECT_EQ(console->screen().mode(), 0) << "the start-up mode is given back";
    EXPECT_EQ(folder.read(kScoreFileName), kStarterRecord);
    EXPECT_EQ(folder.names(), std::vector<std::string>{std::string(kScoreFileName)});
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Leavings,
    ::testing::Values(Leaving{"during the title tune", DisplayKind::Vga16,
                              [](const Screen& screen, Moment, const TestDevice& device) {
                                  // The title's text alone does not show that the tune has begun;
                                  // a recorded note does.
                                  return shows(screen, "HIGHEST SCORER") && !device.notes().empty();
                              }},
                      Leaving{"during the announcement's pause", DisplayKind::Cga4,
                              [](const Screen& screen, Moment, const TestDevice&) {
                                  return shows(screen, "MAIN EVENT:") && shows(screen, "Ann");
                              }},
                      Leaving{"waiting for a key in the ring", DisplayKind::Vga16,
                              [](const Screen& screen, Moment moment, const TestDevice& device) {
                                  // Earlier questions also wait in mode 0, but with typed keys
                                  // still queued. The first such wait with none left is in the
                                  // bout.
                                  return moment == Moment::Wait && screen.mode() == 0 && device.keysLeft() == 0;
                              }}));

TEST_F(FlowTest, LeavingTheErrorReportEndsAsTheReportDoes)
{
    // Without the record the run ends in the error report, whose prompt is the moment to leave at.
    std::filesystem::remove(folder.path() / std::string(kScoreFileName));
    device.isInteractive = true;
    title(DisplayKind::Vga16);
    device.onPresent = [&](const Screen& screen, Moment) {
        if (shows(screen, "Hit any key to return to system")) {
            device.leaveAt(device.now());
        }
    };

    // The status stays 1: leaving at the prompt does not turn the failure into an ordinary end.
    EXPECT_EQ(run(), 1);
    ASSERT_TRUE(device.ending().has_value());
    ASSERT_EQ(device.ending()->finalWords.size(), 1u);
    EXPECT_TRUE(device.ending()->finalWords[0].starts_with("File not found in module RQPA"));
}

} // namespace
} // namespace rqpa
