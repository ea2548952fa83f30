// The victory and defeat screens in both presentations: confetti, the
// winner line, the level, the prompts, the score update and the end.

#include "screens/celebration.h"

#include "core/roster.h"
#include "record/score_file.h"
#include "support/screen_check.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;
using test::FedRandom;
using test::Span;
using test::expectScreen;
using test::TempFolder;
using test::TestDevice;
using test::runToEnd;

// The console shows paced output at most once a frame, so a screen may
// show up to this much before a pause starts.
constexpr Duration kOneFrame = 16ms;

// A test device that notes the virtual clock when the date is asked for:
// the score update asks for it when it writes the record.
class DatedDevice : public TestDevice {
public:
    LocalTime localTime() override
    {
        dateAskedAt = now();
        return TestDevice::localTime();
    }
    std::optional<Instant> dateAskedAt;
};

struct Dot {
    int row;
    int column;
    int colour; // unused in the 4-colour presentation
};

class CelebrationTest : public ::testing::Test {
protected:
    CelebrationTest()
    {
        auto fed = std::make_unique<FedRandom>();
        random = fed.get();
        console.emplace(device, ConsoleOptions{folder.path(), std::move(fed)});
        // The screen as the bout left it.
        console->print("Pembrey: Ann covers! 1...2...3!!!");
        device.onPresent = [this](const Screen& screen, Moment moment) {
            if (moment != Moment::Frame && screen.geometry().graphics()) {
                lastGraphicsScreen = screen;
            }
        };
    }

    void meet(int level, std::string playerName, DisplayKind kind)
    {
        state.level = static_cast<float>(level);
        loadOpponent(state);
        state.player.name = std::move(playerName);
        state.display = kind;
    }

    // The confetti's rolls: the dots given, then the last one again until
    // `count` dots are fed.
    void feedDots(const std::vector<Dot>& dots, int count, bool coloured)
    {
        const int columns = coloured ? 79 : 39;
        for (int i = 0; i < count; ++i) {
            const Dot& dot = dots[std::min(static_cast<std::size_t>(i), dots.size() - 1)];
            random->feedRoll(24, dot.row);
            random->feedRoll(columns, dot.column);
            if (coloured) {
                random->feedRoll(15, dot.colour);
            }
        }
    }

    // The 500 passes of the winner line, the last one in `lastColour`.
    void feedWinnerFlash(int lastColour)
    {
        for (int pass = 1; pass <= 500; ++pass) {
            random->feedRoll(15, pass == 500 ? lastColour : 2 + pass % 2);
        }
    }

    void writeRecord(int storedLevel)
    {
        folder.write(kScoreFileName,
                     "Ann\r\nTusk Varga\r\n01-02-2026\r\n " + std::to_string(storedLevel) + " \r\n");
    }

    TempFolder folder;
    DatedDevice device;
    FedRandom* random = nullptr;
    std::optional<Console> console;
    GameState state;
    // The last graphics screen that waited for a key or was cleared,
    // replaced or ended.
    std::optional<Screen> lastGraphicsScreen;
};

// Four dots of their own, two on the same cell, one under the winner line,
// then 96 more on (2, 2).
const std::vector<Dot> kVgaDots{{1, 1, 4}, {12, 22, 5}, {24, 79, 6}, {7, 40, 2}, {7, 40, 9}, {2, 2, 11}};

std::vector<Span> vgaDotSpans(const std::vector<Span>& more)
{
    std::vector<Span> spans{{1, 1, ".", 4}, {2, 2, ".", 11}, {7, 40, ".", 9}};
    spans.insert(spans.end(), more.begin(), more.end());
    spans.push_back({24, 79, ".", 6});
    return spans;
}

TEST_F(CelebrationTest, SixteenColourDefeatUpdatesTheRecordAndEnds)
{
    meet(0, "Bob", DisplayKind::Vga16);
    writeRecord(0);
    feedDots(kVgaDots, 100, true);
    feedWinnerFlash(13);

    EXPECT_EQ(runToEnd([&] { runDefeat(state, *console); }), 0);

    ASSERT_TRUE(lastGraphicsScreen.has_value());
    EXPECT_EQ(lastGraphicsScreen->mode(), 12);
    expectScreen(*lastGraphicsScreen, vgaDotSpans({{12, 20, "WINNER: Tusk Varga!!!", 13}}));
    EXPECT_EQ(random->drawn(), 800u);
    EXPECT_EQ(folder.read(kScoreFileName), "Bob\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n");
    ASSERT_TRUE(device.ending().has_value());
    EXPECT_EQ(device.ending()->status, 0);
    EXPECT_EQ(console->screen().mode(), 0);
    EXPECT_EQ(state.level, 0.0f);
}

// Dots before and after one on row 24, whose line end scrolls the window
// up a row; the last is under the winner line.
const std::vector<Dot> kCgaDots{{3, 5, 0}, {10, 16, 0}, {10, 30, 0}, {24, 2, 0}, {10, 17, 0}, {1, 39, 0}};

std::vector<Span> cgaDotSpans(const std::vector<Span>& more)
{
    std::vector<Span> spans{{1, 39, ".", 3}, {2, 5, ".", 3}, {9, 16, ".", 3}, {9, 30, ".", 3}};
    spans.insert(spans.end(), more.begin(), more.end());
    spans.push_back({23, 2, ".", 3});
    return spans;
}

// Each presentation's victory: the confetti, the winner line (flashing in
// 16 colours), the prompt, and the next level, which counts only once the
// prompt shows. The 4-colour one hands over in mode 2, 80 columns.
struct VictoryCase {
    const char* what;
    int level;
    DisplayKind display;
    const std::vector<Dot>* dots;
    int dotCount;
    std::optional<int> flashColour; // the winner line's last colour
    int mode;
    int winnerRow;
    int promptRow;
    std::vector<Span> atPrompt;
    std::size_t rolls;
    int modeAfter;
};

std::ostream& operator<<(std::ostream& out, const VictoryCase& c) { return out << c.what; }

class VictoryTest : public CelebrationTest, public ::testing::WithParamInterface<VictoryCase> {};

TEST_P(VictoryTest, RaisesTheLevelAtThePrompt)
{
    const VictoryCase& c = GetParam();
    meet(c.level, "Ann", c.display);
    feedDots(*c.dots, c.dotCount, c.display == DisplayKind::Vga16);
    if (c.flashColour) {
        feedWinnerFlash(*c.flashColour);
    }
    // The level while the winner line shows and the prompt does not yet.
    std::vector<float> levelBeforePrompt;
    std::optional<float> levelAtPrompt;
    std::optional<Screen> shownAtPrompt;
    device.onPresent = [&](const Screen& screen, Moment moment) {
        if (screen.mode() != c.mode) {
            return;
        }
        if (moment == Moment::Wait) {
            levelAtPrompt = state.level;
            shownAtPrompt = screen;
        } else if (screen.rowText(c.winnerRow).find("WINNER") != std::string::npos &&
                   screen.rowText(c.promptRow).empty()) {
            levelBeforePrompt.push_back(state.level);
        }
    };
    device.press(charKey('x'));

    runVictory(state, *console);

    ASSERT_TRUE(shownAtPrompt.has_value());
    expectScreen(*shownAtPrompt, c.atPrompt);
    EXPECT_EQ(random->drawn(), c.rolls);
    EXPECT_EQ(random->left(), 0u);
    EXPECT_EQ(state.level, static_cast<float>(c.level + 1));
    if (c.flashColour) {
        ASSERT_FALSE(levelBeforePrompt.empty()) << "no frame of the flashing winner line";
    }
    for (const float level : levelBeforePrompt) {
        EXPECT_EQ(level, static_cast<float>(c.level));
    }
    EXPECT_EQ(levelAtPrompt, static_cast<float>(c.level + 1));
    EXPECT_EQ(console->screen().mode(), c.modeAfter);
    EXPECT_EQ(console->screen().columns(), 80);
    EXPECT_EQ(device.keysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EachPresentation, VictoryTest,
    ::testing::Values(VictoryCase{"SixteenColours", 2, DisplayKind::Vga16, &kVgaDots, 100, 9, 12, 12, 16,
                                  vgaDotSpans({
                                      {12, 20, "WINNER: Ann!!!", 9},
                                      {16, 15, "Press any key when you are ready for your next challenge!", 14},
                                  }),
                                  800, 12},
                      VictoryCase{"FourColours", 5, DisplayKind::Cga4, &kCgaDots, 50, std::nullopt, 1, 10, 20,
                                  cgaDotSpans({
                                      {10, 15, "WINNER: Ann!!!", 3},
                                      {20, 1, "Press any key when you are ready for", 3},
                                      {21, 1, "       your next challenge!", 3},
                                  }),
                                  100, 2}),
    [](const ::testing::TestParamInfo<VictoryCase>& info) { return std::string(info.param.what); });

TEST_F(CelebrationTest, FourColourDefeatPausesThenUpdatesTheRecordAndEnds)
{
    meet(3, "Bob", DisplayKind::Cga4);
    writeRecord(1);
    feedDots(kCgaDots, 50, false);
    std::optional<Instant> completeAt;
    device.onPresent = [&](const Screen& screen, Moment moment) {
        if (screen.mode() != 1) {
            return;
        }
        if (!completeAt && screen.rowText(10).find("!!!") != std::string::npos) {
            completeAt = device.now();
        }
        if (moment == Moment::Discard) {
            lastGraphicsScreen = screen;
        }
    };

    EXPECT_EQ(runToEnd([&] { runDefeat(state, *console); }), 0);

    ASSERT_TRUE(lastGraphicsScreen.has_value());
    expectScreen(*lastGraphicsScreen, cgaDotSpans({{10, 15, "WINNER: Hal Brackman!!!", 3}}));
    EXPECT_EQ(random->drawn(), 100u);
    EXPECT_EQ(folder.read(kScoreFileName), "Bob\r\nHal Brackman\r\n12-23-2026\r\n 3 \r\n");
    ASSERT_TRUE(completeAt && device.dateAskedAt);
    EXPECT_GE(*device.dateAskedAt - *completeAt, 2s);
    EXPECT_LE(*device.dateAskedAt - *completeAt, 2s + kOneFrame);
    ASSERT_TRUE(device.ending().has_value());
    EXPECT_EQ(device.ending()->status, 0);
    EXPECT_EQ(console->screen().mode(), 0);
}

// Who is written at a defeat, by presentation, name and levels.
struct DefeatRecord {
    DisplayKind kind;
    std::string player;
    int level;
    int storedLevel;
    bool written;
};

// How the case reads in the test list.
void PrintTo(const DefeatRecord& p, std::ostream* os)
{
    *os << (p.kind == DisplayKind::Vga16 ? "16 colours" : "4 colours") << ", " << p.player << " at " << p.level << " over " << p.storedLevel;
}

class DefeatRecords : public CelebrationTest, public ::testing::WithParamInterface<DefeatRecord> {};

TEST_P(DefeatRecords, FollowTheLevelAndTheHiddenNameRule)
{
    const DefeatRecord& example = GetParam();
    meet(example.level, example.player, example.kind);
    writeRecord(example.storedLevel);
    const std::string before = folder.read(kScoreFileName);

    EXPECT_EQ(runToEnd([&] { runDefeat(state, *console); }), 0);

    const std::string written = example.player + "\r\n" + state.opponent.name + "\r\n12-23-2026\r\n " +
                                std::to_string(example.level) + " \r\n";
    EXPECT_EQ(folder.read(kScoreFileName), example.written ? written : before);
    EXPECT_EQ(random->drawn(), example.kind == DisplayKind::Vga16 ? 800u : 100u);
    // The game's line stays after the screen is given back, exactly, and
    // a note of its own says whether the record changed.
    ASSERT_TRUE(device.ending().has_value());
    EXPECT_EQ(device.ending()->finalWords, std::vector<std::string>{"WINNER: " + state.opponent.name + "!!!"});
    EXPECT_EQ(device.ending()->note, example.written ? "The score record now holds your run." : "");
}

INSTANTIATE_TEST_SUITE_P(Examples, DefeatRecords,
                         ::testing::Values(DefeatRecord{DisplayKind::Vga16, "Bob", 0, 0, true},
                                           DefeatRecord{DisplayKind::Cga4, "Bob", 3, 3, true},
                                           DefeatRecord{DisplayKind::Vga16, "Bob", 2, 3, false},
                                           DefeatRecord{DisplayKind::Cga4, "Bob", 2, 3, false},
                                           DefeatRecord{DisplayKind::Vga16, "bimzek", 6, 0, false},
                                           DefeatRecord{DisplayKind::Cga4, "bimzek", 6, 0, true},
                                           DefeatRecord{DisplayKind::Vga16, "Bimzek", 6, 0, true}));

// Winner lines that do not fit the rest of their row.
struct LongWinner {
    DisplayKind kind;
    bool victory;
    int level;
    std::string player;
    std::vector<std::string> rows; // from the winner line's row on
};

// How the case reads in the test list.
void PrintTo(const LongWinner& p, std::ostream* os)
{
    *os << (p.kind == DisplayKind::Vga16 ? "16 colours " : "4 colours ") << (p.victory ? "victory" : "defeat") << ", level " << p.level << ", player of " << p.player.size();
}

class LongWinners : public CelebrationTest, public ::testing::WithParamInterface<LongWinner> {};

TEST_P(LongWinners, FollowThePrintRule)
{
    const LongWinner& example = GetParam();
    meet(example.level, example.player, example.kind);
    writeRecord(9); // kept: nothing reaches level 9
    const bool coloured = example.kind == DisplayKind::Vga16;
    feedDots({{1, 1, 1}}, coloured ? 100 : 50, coloured);
    if (coloured) {
        feedWinnerFlash(5);
    }
    device.press(charKey('x'));

    if (example.victory) {
        runVictory(state, *console);
    } else {
        EXPECT_EQ(runToEnd([&] { runDefeat(state, *console); }), 0);
    }

    ASSERT_TRUE(lastGraphicsScreen.has_value());
    const int first = coloured ? 12 : 10;
    for (std::size_t i = 0; i < example.rows.size(); ++i) {
        EXPECT_EQ(lastGraphicsScreen->rowText(first + static_cast<int>(i)), example.rows[i]) << "row " << first + i;
    }
}

const std::string kCgaWinner = std::string(14, ' ') + "WINNER:";
const std::string kVgaWinner = std::string(19, ' ') + "WINNER:";
const std::string k16(16, 'p');
const std::string k18(18, 'q');
const std::string k19(19, 'r');
const std::string k50(50, 's');
const std::string k51(51, 't');
const std::string k54(54, 'u');

INSTANTIATE_TEST_SUITE_P(
    Examples, LongWinners,
    ::testing::Values(
        LongWinner{DisplayKind::Cga4, false, 4, "Ann", {kCgaWinner + " The Moth Baron!!!", ""}},
        LongWinner{DisplayKind::Cga4, false, 5, "Ann", {kCgaWinner, "Cole Vantrel (I-C Champ)!!!", ""}},
        LongWinner{DisplayKind::Cga4, false, 6, "Ann", {kCgaWinner, "Glorious Paladin (Heavyweight Champ)!!!", ""}},
        LongWinner{DisplayKind::Cga4, true, 0, k16, {kCgaWinner + " " + k16, "!!!", ""}},
        LongWinner{DisplayKind::Cga4, true, 0, k18, {kCgaWinner + " " + k18, "!!!", ""}},
        LongWinner{DisplayKind::Cga4, true, 0, k19, {kCgaWinner, k19 + "!!!", ""}},
        LongWinner{DisplayKind::Vga16, false, 6, "Ann", {kVgaWinner + " Glorious Paladin (Heavyweight Champ)!!!", ""}},
        LongWinner{DisplayKind::Vga16, true, 0, k50, {kVgaWinner + " " + k50 + "!!!", ""}},
        LongWinner{DisplayKind::Vga16, true, 0, k51, {kVgaWinner + " " + k51, "!!!", ""}},
        LongWinner{DisplayKind::Vga16, true, 0, k54, {kVgaWinner, k54 + "!!!", ""}}));

} // namespace
} // namespace rqpa
