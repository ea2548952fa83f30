// The main-event announcement in both presentations: the rows, their
// colours, the random draws, the 4-colour pause and the hand-over mode.

#include "screens/announcement.h"

#include "core/roster.h"
#include "support/screen_check.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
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

// The console shows paced output at most once a frame, so a screen may
// show up to this much before a pause starts.
constexpr Duration kOneFrame = 16ms;

// Runs the announcement on a test device with a random source whose results are fed in advance. A
// test calls meet, feeds the rolls it expects to be drawn, installs an observer if it needs a
// screen from the middle of the run, and then compares rows and draw counts.
class AnnouncementTest : public ::testing::Test {
protected:
    AnnouncementTest()
    {
        // The raw pointer is taken before the move, which leaves fed empty. It stays usable as
        // long as the console keeps the source.
        auto fed = std::make_unique<FedRandom>();
        random = fed.get();
        console.emplace(device, ConsoleOptions{folder.path(), std::move(fed)});
    }

    void meet(int level, std::string playerName, DisplayKind kind)
    {
        // The level has to be set before loadOpponent, which picks the opponent from it: 0 gives
        // Tusk Varga, 6 the reigning champion.
        state.level = static_cast<float>(level);
        loadOpponent(state);
        state.player.name = std::move(playerName);
        state.display = kind;
    }

    // The last mode-1 screen before it was replaced.
    void captureCgaScreen()
    {
        // A 4-colour run ends in mode 2, so console->screen() can no longer show these rows
        // afterwards. The screen is copied at the moment it is discarded, and the mode check
        // passes over other screens.
        device.onPresent = [this](const Screen& screen, Moment moment) {
            if (moment == Moment::Discard && screen.mode() == 1) {
                cgaScreen = screen;
            }
        };
    }

    // Folder and device stand before the console because members are destroyed in reverse order,
    // so both outlive the console built on them.
    TempFolder folder;
    TestDevice device;
    FedRandom* random = nullptr;
    std::optional<Console> console;
    GameState state;
    std::optional<Screen> cgaScreen;
};

// The roll(15) results of the 600 passes: every row ends on a colour that
// only its own 150th pass has, so a row with one pass more or less shows.
std::vector<int> flashColours(const std::array<int, 4>& lastOfRow)
{
    std::vector<int> colours;
    for (int row = 0; row < 4; ++row) {
        for (int pass = 1; pass <= 150; ++pass) {
            // The filler alternates 3, 2, 3 and so on up to pass 149, so the four final colours
            // must be neither 2 nor 3. A row that stopped one pass early would end on 3, and so
            // would one that took the first roll of the next row.
            colours.push_back(pass == 150 ? lastOfRow[static_cast<std::size_t>(row)] : 2 + pass % 2);
        }
    }
    return colours;
}

TEST_F(AnnouncementTest, SixteenColourRowsFlashAndKeepTheirLastColour)
{
    meet(0, "Ann", DisplayKind::Vga16);
    for (const int colour : flashColours({1, 15, 9, 14})) {
        random->feedRoll(15, colour);
    }
    // Starts from a text screen with something on it, so the run has to select mode 12 by itself.
    console->setMode(0);
    console->print("the creation screen");

    runAnnouncement(state, *console);

    const Screen& screen = console->screen();
    EXPECT_EQ(screen.mode(), 12);
    expectScreen(screen, {
                             {3, 28, "MAIN EVENT:", 1},
                             {10, 28, "Tusk Varga", 15},
                             {15, 34, "vs.", 9},
                             {20, 28, "Ann", 14},
                         });
    // Four rows of 150 passes make 600 draws. The two counts together show that every fed roll was
    // used and none was drawn beyond them.
    EXPECT_EQ(random->drawn(), 600u);
    EXPECT_EQ(random->left(), 0u);
}

TEST_F(AnnouncementTest, SixteenColourFlashingNeverUsesBlack)
{
    meet(5, "Ann", DisplayKind::Vga16);
    // The extremes of the random source: 0 and the largest value below 1.
    const float extremes[] = {0.0f, std::nextafter(1.0f, 0.0f)};
    for (int pass = 0; pass < 600; ++pass) {
        // Even passes feed 0, which must roll 1, and odd ones the value just below 1, which must
        // roll 15. A row has 150 passes, an even number, so each row starts on the low extreme and
        // ends on the high one; hence the 15 expected of the finished rows.
        random->feed(extremes[pass % 2]);
    }
    std::vector<int> colours;
    device.onPresent = [&](const Screen& screen, Moment) {
        if (screen.mode() == 12) {
            for (int row = 1; row <= screen.rows(); ++row) {
                const std::string text = screen.rowText(row);
                if (!text.empty()) {
                    // Columns count from 1 and string positions from 0: 27 blanks before the text
                    // give position 27 and column 28.
                    const auto first = static_cast<int>(text.find_first_not_of(' ')) + 1;
                    colours.push_back(screen.cell(row, first).colour);
                }
            }
        }
    };
    runAnnouncement(state, *console);

    // Without this check the loop below would pass even if the observer had never seen a mode 12
    // row.
    ASSERT_FALSE(colours.empty());
    for (const int colour : colours) {
        EXPECT_TRUE(colour == 1 || colour == 15) << colour;
    }
    const Screen& screen = console->screen();
    EXPECT_EQ(screen.cell(3, 28).colour, 15);
    EXPECT_EQ(screen.cell(20, 28).colour, 15);
    EXPECT_EQ(screen.rowText(10), std::string(27, ' ') + "Cole Vantrel (I-C Champ)");
}

TEST_F(AnnouncementTest, FourColourRowsStandStillForTwoSecondsThenModeTwo)
{
    meet(0, "Ann", DisplayKind::Cga4);
    std::optional<Instant> completeAt;
    std::optional<Instant> replacedAt;
    // Does the work of captureCgaScreen and also takes the times, since the device holds a single
    // observer and a second assignment would replace the first.
    device.onPresent = [&](const Screen& screen, Moment moment) {
        if (screen.mode() != 1) {
            return;
        }
        // The player's name is the last row to go up, so its first appearance marks the finished
        // screen. Later presentations must not move that time.
        if (!completeAt && screen.rowText(15) == std::string(11, ' ') + "Ann") {
            completeAt = device.now();
        }
        if (moment == Moment::Discard) {
            cgaScreen = screen;
            replacedAt = device.now();
        }
    };

    runAnnouncement(state, *console);

    ASSERT_TRUE(cgaScreen.has_value());
    EXPECT_EQ(cgaScreen->cgaPalette(), 1);
    EXPECT_EQ(cgaScreen->backgroundColour(), 0);
    expectScreen(*cgaScreen, {
                                 {2, 13, "MAIN EVENT:", 3},
                                 {5, 12, "Tusk Varga", 3},
                                 {10, 14, "vs.", 3},
                                 {15, 12, "Ann", 3},
                             });
    ASSERT_TRUE(completeAt && replacedAt);
    EXPECT_GE(*replacedAt - *completeAt, 2s);
    EXPECT_LE(*replacedAt - *completeAt, 2s + kOneFrame);

    EXPECT_EQ(console->screen().mode(), 2);
    EXPECT_EQ(console->screen().columns(), 80);
    // The 4-colour rows do not flash, so not one roll is drawn; none was fed either.
    EXPECT_EQ(random->drawn(), 0u);
}

// Names that do not fit the rest of their row start on the next row.
struct LongName {
    DisplayKind kind;
    int level;
    std::string player;
    std::vector<Span> spans;
};

// How the case reads in the test list.
void PrintTo(const LongName& p, std::ostream* os)
{
    *os << (p.kind == DisplayKind::Vga16 ? "16 colours" : "4 colours") << ", level " << p.level << ", player of " << p.player.size();
}

class LongNames : public AnnouncementTest, public ::testing::WithParamInterface<LongName> {};

TEST_P(LongNames, FollowThePrintRule)
{
    const LongName& example = GetParam();
    meet(example.level, example.player, example.kind);
    captureCgaScreen();
    // One colour for every pass, so the 16-colour spans can all expect 7. The 4-colour cases leave
    // these rolls undrawn, which is why this test does not check the counts.
    for (int pass = 0; pass < 600; ++pass) {
        random->feedRoll(15, 7);
    }
    runAnnouncement(state, *console);

    if (example.kind == DisplayKind::Cga4) {
        ASSERT_TRUE(cgaScreen.has_value());
        expectScreen(*cgaScreen, example.spans);
    } else {
        expectScreen(console->screen(), example.spans);
    }
}

// Lengths on both sides of the limit. From column 12 of 40, 29 characters end at column 40 and 30
// would need column 41; from column 28 of 80, 53 end at column 80 and 54 would need column 81.
const std::string k29(29, 'a');
const std::string k30(30, 'b');
const std::string k53(53, 'c');
const std::string k54(54, 'd');

INSTANTIATE_TEST_SUITE_P(
    Examples, LongNames,
    ::testing::Values(
        // The reigning champion's 36 characters move to row 6 from column 1.
        LongName{DisplayKind::Cga4,
                 6,
                 "Ann",
                 {{2, 13, "MAIN EVENT:", 3},
                  {6, 1, "Glorious Paladin (Heavyweight Champ)", 3},
                  {10, 14, "vs.", 3},
                  {15, 12, "Ann", 3}}},
        LongName{DisplayKind::Cga4,
                 5,
                 k29,
                 {{2, 13, "MAIN EVENT:", 3},
                  {5, 12, "Cole Vantrel (I-C Champ)", 3},
                  {10, 14, "vs.", 3},
                  {15, 12, k29, 3}}},
        LongName{DisplayKind::Cga4,
                 1,
                 k30,
                 {{2, 13, "MAIN EVENT:", 3}, {5, 12, "Vic Tempest", 3}, {10, 14, "vs.", 3}, {16, 1, k30, 3}}},
        LongName{DisplayKind::Vga16,
                 6,
                 k53,
                 {{3, 28, "MAIN EVENT:", 7},
                  {10, 28, "Glorious Paladin (Heavyweight Champ)", 7},
                  {15, 34, "vs.", 7},
                  {20, 28, k53, 7}}},
        LongName{DisplayKind::Vga16,
                 2,
                 k54,
                 {{3, 28, "MAIN EVENT:", 7}, {10, 28, "El Torreon", 7}, {15, 34, "vs.", 7}, {21, 1, k54, 7}}}));

} // namespace
} // namespace rqpa
