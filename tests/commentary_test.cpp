// The ringside commentary: every line of a bout after its opening, with its
// pieces, colours and blank lines, as the screen shows them.

#include "core/commentary.h"

#include "support/shown_rows.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rqpa {
namespace {

using test::FedRandom;
using test::kBlank;
using test::moveMenuRows;
using test::shownAboveCursor;
using test::ShownRow;
using test::runToEnd;
using test::TempFolder;
using test::TestDevice;

class CommentaryTest : public ::testing::Test {
protected:
    CommentaryTest() : console(device, fedOptions())
    {
        console.clear();
        console.setMode(0);
    }

    ConsoleOptions fedOptions()
    {
        auto source = std::make_unique<FedRandom>();
        random = source.get();
        return ConsoleOptions{folder.path(), std::move(source)};
    }

    std::vector<ShownRow> shown() const { return shownAboveCursor(console.screen()); }

    TempFolder folder;
    TestDevice device;
    FedRandom* random = nullptr;
    Console console;
    Commentary commentary{console};
};

TEST_F(CommentaryTest, TurnHeaderIsABlankLineAndTheNameInYellow)
{
    commentary.turnHeader("Tusk Varga");
    EXPECT_EQ(shown(), (std::vector<ShownRow>{{"", kBlank}, {"Tusk Varga's turn", 14}}));
    EXPECT_EQ(console.screen().foreground(), 14);
}

TEST_F(CommentaryTest, MoveMenuIsTwelveLinesInLightMagenta)
{
    commentary.moveMenu();
    EXPECT_EQ(shown(), moveMenuRows());
    // The move question goes on the very next row.
    EXPECT_EQ(console.screen().cursorRow(), 13);
    EXPECT_EQ(console.screen().foreground(), 13);
}

// The refusal sets no colour of its own: after the menu it is light magenta,
// and after anything else it keeps that colour too.
TEST_F(CommentaryTest, SameMoveKeepsTheColourBeforeIt)
{
    commentary.moveMenu();
    commentary.sameMove();
    EXPECT_EQ(shown().back(), (ShownRow{"Don't do the same move.", 13}));

    console.setColor(9);
    commentary.sameMove();
    EXPECT_EQ(shown().back(), (ShownRow{"Don't do the same move.", 9}));
}

TEST_F(CommentaryTest, LandedIsThePlayByPlayLineInBrightWhite)
{
    console.setColor(13);
    commentary.landed("Unknown", "Clothesline", "Tusk Varga");
    EXPECT_EQ(shown(), (std::vector<ShownRow>{{"", kBlank}, {"Pembrey: Unknown does a Clothesline on Tusk Varga!", 15}}));
}

TEST_F(CommentaryTest, LandedWithNoMoveNamedYetShowsTwoBlanks)
{
    commentary.landed("Unknown", "", "Tusk Varga");
    EXPECT_EQ(shown().back(), (ShownRow{"Pembrey: Unknown does a  on Tusk Varga!", 15}));
}

// Each remark follows one roll of 7, drawn when the remark is made, and
// sets no colour: it shows in the colour of the play-by-play line before it.
TEST_F(CommentaryTest, EachRemarkOfTheRollOfSeven)
{
    const std::string remarks[] = {
        "Tolley: That MUST hurt!",
        "Tolley: He can do THAT?",
        "Tolley: What a moron!",
        "Tolley: Unknown will win.",
        "Tolley: Tusk Varga will lose.",
        "Tolley: This is a dumb match.",
        "Tolley: Zzzzzzzzzzzzz...",
    };
    for (int r = 1; r <= 7; ++r) {
        console.clear();
        console.setColor(r == 3 ? 15 : 11);
        random->feedRoll(7, r);
        const std::size_t drawnBefore = random->drawn();
        commentary.remark("Unknown", "Tusk Varga");
        EXPECT_EQ(random->drawn(), drawnBefore + 1) << r;
        EXPECT_EQ(shown(), (std::vector<ShownRow>{{remarks[r - 1], r == 3 ? 15 : 11}})) << r;
    }
    EXPECT_EQ(remarks[6], "Tolley: Z" + std::string(12, 'z') + "...");
}

// Remarks 4 and 5 follow whoever attacks.
TEST_F(CommentaryTest, WinnerAndLoserRemarksFollowTheAttacker)
{
    random->feedRoll(7, 4);
    random->feedRoll(7, 5);
    commentary.remark("Tusk Varga", "Unknown");
    commentary.remark("Tusk Varga", "Unknown");
    EXPECT_EQ(shown(), (std::vector<ShownRow>{{"Tolley: Tusk Varga will win.", 7}, {"Tolley: Unknown will lose.", 7}}));
}

TEST_F(CommentaryTest, BlockedNamesTheDefenderFirst)
{
    console.setColor(14);
    commentary.blocked("Unknown", "Tusk Varga");
    EXPECT_EQ(shown(), (std::vector<ShownRow>{{"", kBlank}, {"Pembrey: Unknown blocks Tusk Varga's move!", 15}}));
}

TEST_F(CommentaryTest, OpponentFinishSetsHimUpNamesTheMoveAndCovers)
{
    console.setColor(14);
    commentary.opponentFinish("Tusk Varga", "LEG DROP", "Unknown");
    const std::vector<ShownRow> expected{
        {"", kBlank},
        {"Pembrey: Tusk Varga is setting him up!", 15},
        {"Tolley: He's gonna do it!", 15},
        {"Pembrey: LEG DROP ON Unknown!!!", 15},
        {"         Tusk Varga covers! 1...2...3!!!", 15},
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(CommentaryTest, PlayerFinishCoversAndWinsAgain)
{
    console.setColor(13);
    commentary.playerFinish("Unknown");
    const std::vector<ShownRow> expected{
        {"", kBlank},
        {"Pembrey: Unknown covers! 1...2...3!!!", 15},
        {"Tolley: Unknown wins again!", 15},
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(CommentaryTest, PauseTakesOneKeyAndKeepsTheColour)
{
    console.setColor(15);
    device.press(Key::Enter);
    device.type("x");
    commentary.pause();
    EXPECT_EQ(shown(), (std::vector<ShownRow>{{"Press any key to continue...", 15}}));
    // The pause took the first key only; the next one is still waiting.
    EXPECT_EQ(console.pollKey(), charKey('x'));
    EXPECT_FALSE(console.pollKey().has_value());
}

TEST_F(CommentaryTest, PauseWaitsForAKey)
{
    // With no key to come, the pause never returns: the input runs out first.
    EXPECT_EQ(runToEnd([&] { commentary.pause(); }), 1);
    EXPECT_EQ(shown().back().text, "Press any key to continue...");
}

// Names are pieces of their own: one that does not fit in the rest of its row
// starts the next row, and so do the pieces after it that do not fit.
TEST_F(CommentaryTest, ALongNameIsPlacedByThePrintRule)
{
    const std::string longName(75, 'W');
    const std::string lessLongName(70, 'V');
    commentary.landed(longName, "Kick", "Tusk Varga");
    commentary.blocked("Tusk Varga", lessLongName);
    const std::vector<ShownRow> expected{
        {"", kBlank},
        {"Pembrey:", 15},
        {longName, 15},
        {" does a Kick on Tusk Varga!", 15},
        {"", kBlank},
        {"Pembrey: Tusk Varga blocks", 15},
        {lessLongName + "'s move!", 15},
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(CommentaryTest, ALongNameInTheHeaderAndTheRemarks)
{
    const std::string longName(78, 'M');
    commentary.turnHeader(longName);
    random->feedRoll(7, 4);
    commentary.remark(longName, "Unknown");
    const std::vector<ShownRow> expected{
        {"", kBlank},
        {longName, 14},
        {"'s turn", 14},
        {"Tolley:", 14},
        {longName, 14},
        {" will win.", 14},
    };
    EXPECT_EQ(shown(), expected);
}

} // namespace
} // namespace rqpa
