// The introduction and the creation of the player's wrestler: the screen of
// a pass, the share of points, the hidden names and the confirmation.

#include "screens/creation.h"

#include "support/screen_check.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using test::FedRandom;
using test::Span;
using test::expectScreen;
using test::cellsAt;
using test::TempFolder;
using test::TestDevice;
using test::runToEnd;

// The whole exchange is scripted before it starts: a test queues its answers on the device, then
// calls runCreation once, and the prompts consume them in the order they were queued. What is left
// in the queue afterwards shows whether a prompt was skipped.
class CreationTest : public ::testing::Test {
protected:
    // One pass of answers: name, hit points, confirmation.
    void answerPass(std::string_view name, std::string_view hitPoints, std::string_view confirmation)
    {
        // The order must match the order of the prompts, since the device hands keys over without
        // knowing which question they answer. Each answer brings its own Enter, so "y" counts as
        // two keys in keysLeft.
        device.answer(name);
        device.answer(hitPoints);
        device.answer(confirmation);
    }

    // The order of these members matters: they are initialised top to bottom, and the console's
    // initialiser uses both the device and the folder's path.
    TempFolder folder;
    TestDevice device;
    Console console{device, ConsoleOptions{folder.path(), std::make_unique<FedRandom>()}};
    GameState state;
};

// Each span is row, column, text and colour, with rows and columns counted from 1.
const std::vector<Span> kIntroduction{
    {2, 5, "This game is based on the Rattle's Quarry Wrestling Federation, a fantasy", 11},
    {3, 1, "wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!", 11},
    {4, 1, "You will fight RQPA greats such as: The Glorious Paladin, Cole \"The Adder\"", 11},
    {5, 1, "Vantrel, Hal \"The Forge\" Brackman, and others. You have 7 wrestlers to go", 11},
    {6, 1, "through, then you will become Heavyweight Champion!", 11},
};

// The screen of one pass: the numbers as typed and as the summary shows
// them (with the blanks around them).
std::vector<Span> passScreen(const std::string& name, const std::string& typedHitPoints,
                             const std::string& shownHitPoints, const std::string& shownDexterity,
                             const std::string& confirmation)
{
    // Row 12 has no span because an accepted share leaves it blank; it is the row that takes the
    // message when a share is rejected.
    std::vector<Span> spans = kIntroduction;
    const std::vector<Span> rest{
        {8, 1, "What is your wrestler's name? " + name, 13},
        {10, 1, "You have 30 pts. to put between Hit Points and Dexterity.", 10},
        {11, 1, "How many points for Hit Points? " + typedHitPoints, 10},
        {13, 1, "Wrestler  : " + name, 12},
        {14, 1, "Hit Points:" + shownHitPoints, 12},
        {15, 1, "Dexterity :" + shownDexterity, 12},
        {16, 1, "Is this correct? " + confirmation, 12},
    };
    spans.insert(spans.end(), rest.begin(), rest.end());
    return spans;
}

// Creation starts from the screen the title left: mode 12, mode 2, or its
// own text screen on a repeat. Each gives the same 80-column text screen.
class CreationFromMode : public CreationTest, public ::testing::WithParamInterface<int> {};

TEST_P(CreationFromMode, OnePassShowsTheIntroductionPromptsAndSummary)
{
    // The start mode and the stray text give creation something to clear. If it did not reset the
    // screen, the mode, the width or the leftover words would break the comparisons below.
    console.setMode(GetParam());
    console.print("left over from before");
    answerPass("Ann", "12", "y");
    runCreation(state, console);

    const Screen& screen = console.screen();
    EXPECT_EQ(screen.mode(), 0);
    EXPECT_EQ(screen.columns(), 80);
    // Hit points and dexterity add up to 30, so 12 leaves 18. Both are shown with a blank on
    // either side, while the typed 12 is echoed as it was entered.
    expectScreen(screen, passScreen("Ann", "12", " 12 ", " 18 ", "y"));
    EXPECT_EQ(device.keysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(StartModes, CreationFromMode, ::testing::Values(0, 2, 12));

TEST_F(CreationTest, IntroductionRowsHaveTheirStartsAndLengths)
{
    answerPass("Ann", "12", "y");
    runCreation(state, console);

    struct Row {
        int row, firstColumn, length;
    };
    // Checks the layout by numbers, apart from the text in kIntroduction. Row 3 is the widest: 79
    // characters from column 1, which still fits an 80-column row without wrapping.
    for (const Row& expected : {Row{2, 5, 73}, Row{3, 1, 79}, Row{4, 1, 74}, Row{5, 1, 73}, Row{6, 1, 51}}) {
        const std::string text = console.screen().rowText(expected.row);
        // The search counts from 0 and the screen from 1, hence the added one.
        const auto first = static_cast<int>(text.find_first_not_of(' ')) + 1;
        EXPECT_EQ(first, expected.firstColumn) << "row " << expected.row;
        // rowText drops trailing blanks, so its size is the last used column. Row 2 ends at column
        // 77 and starts at 5, giving 77 - 5 + 1 = 73.
        EXPECT_EQ(static_cast<int>(text.size()) - first + 1, expected.length) << "row " << expected.row;
    }
    EXPECT_EQ(console.screen().rowText(7), "");
}

TEST_F(CreationTest, AcceptedWrestlerIsStored)
{
    answerPass("Ann", "12", "y");
    runCreation(state, console);
    EXPECT_EQ(state.player.name, "Ann");
    EXPECT_EQ(state.player.hitPoints, 12.0f);
    EXPECT_EQ(state.player.dexterity, 18.0f);
    // An ordinary name leaves the level as it was, here the 0 of a fresh GameState.
    EXPECT_EQ(state.level, 0.0f);
}

// One typed share with the stored values and the summary cells it must lead to. The cells keep
// their blanks, so a shift of one column fails too.
struct AcceptedShare {
    std::string typed;
    float hitPoints;
    float dexterity;
    std::string shownHitPoints; // the six cells after "Hit Points:"
    std::string shownDexterity; // the six cells after "Dexterity :"
};

// How the case reads in the test list.
void PrintTo(const AcceptedShare& p, std::ostream* os)
{
    *os << "hit points \"" << p.typed << "\"";
}

class AcceptedShares : public CreationTest, public ::testing::WithParamInterface<AcceptedShare> {};

TEST_P(AcceptedShares, SummaryShowsTheShare)
{
    const AcceptedShare& share = GetParam();
    answerPass("Ann", share.typed, "y");
    runCreation(state, console);

    EXPECT_EQ(state.player.hitPoints, share.hitPoints);
    EXPECT_EQ(state.player.dexterity, share.dexterity);
    const Screen& screen = console.screen();
    // Both labels are 11 characters long, so the number's field starts at column 12.
    EXPECT_EQ(cellsAt(screen, 14, 12, 6), share.shownHitPoints);
    EXPECT_EQ(cellsAt(screen, 15, 12, 6), share.shownDexterity);
    EXPECT_EQ(screen.rowText(16), "Is this correct? y");
}

// The accepted range is 10 to 24, both ends included and fractions allowed: 12.5 leaves 17.5. An
// answer of 0 or nothing at all is not rejected but gives the even split of 15 and 15.
INSTANTIATE_TEST_SUITE_P(Shares, AcceptedShares,
                         ::testing::Values(AcceptedShare{"12.5", 12.5f, 17.5f, " 12.5 ", " 17.5 "},
                                           AcceptedShare{"0", 15, 15, " 15   ", " 15   "},
                                           AcceptedShare{"", 15, 15, " 15   ", " 15   "},
                                           AcceptedShare{"24", 24, 6, " 24   ", " 6    "},
                                           AcceptedShare{"10", 10, 20, " 10   ", " 20   "}));

class RejectedShares : public CreationTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RejectedShares, EndTheProgramWithTheMessage)
{
    device.answer("Ann");
    device.answer(GetParam());
    device.answer("y"); // never asked for

    // runToEnd lets the test go on after the program has ended itself and returns the exit status.
    // A rejected share is a normal end, so the status is 0.
    EXPECT_EQ(runToEnd([&] { runCreation(state, console); }), 0);

    ASSERT_TRUE(device.ending().has_value());
    EXPECT_EQ(device.ending()->status, 0);
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.mode(), 0);
    EXPECT_EQ(screen.rowText(11), "How many points for Hit Points? " + GetParam());
    EXPECT_EQ(screen.rowText(12), "Come back when you want to be realistic.");
    EXPECT_EQ(screen.cell(12, 1).colour, 10);
    // A blank row 13 shows that the summary was never started.
    EXPECT_EQ(screen.rowText(13), "");
    EXPECT_EQ(device.keysLeft(), 2u); // "y" and its Enter
}

// 24.5 and 9.5 lie just outside the accepted 10 to 24, so the limits apply to the fraction and not
// to a rounded number. 1 is rejected although 0 is accepted.
INSTANTIATE_TEST_SUITE_P(Shares, RejectedShares, ::testing::Values("25", "24.5", "9.5", "1", "-5"));

TEST_F(CreationTest, RejectedShareOnARepeatedPassEndsTheProgramToo)
{
    // The first pass has a valid share and is refused, so the second pass is what ends the
    // program. That pass queues no confirmation because 30 is rejected before the question comes.
    answerPass("Ann", "12", "n");
    device.answer("Bob");
    device.answer("30");

    EXPECT_EQ(runToEnd([&] { runCreation(state, console); }), 0);
    // Bob on row 8 shows that the message stands on the second pass's screen.
    EXPECT_EQ(console.screen().rowText(8), "What is your wrestler's name? Bob");
    EXPECT_EQ(console.screen().rowText(12), "Come back when you want to be realistic.");
}

// A series of passes within one call of runCreation, with the level before it and the level and
// name expected after it.
struct NamePasses {
    std::vector<std::string> typed; // one pass each; all but the last refused
    float startLevel;
    float level;
    std::string name;
};

// How the case reads in the test list.
void PrintTo(const NamePasses& p, std::ostream* os)
{
    for (const std::string& name : p.typed) {
        *os << "\"" << name << "\" ";
    }
}

class HiddenNames : public CreationTest, public ::testing::WithParamInterface<NamePasses> {};

TEST_P(HiddenNames, PresetTheLevelAndStayTheName)
{
    const NamePasses& passes = GetParam();
    // The level is set beforehand so that a case can tell "left alone" from "set to 0": Ann
    // starting at 3 must still end at 3.
    state.level = passes.startLevel;
    for (std::size_t i = 0; i < passes.typed.size(); ++i) {
        // "n" sends creation round again, so only the last name may be confirmed; an earlier "y"
        // would leave the later answers unread.
        answerPass(passes.typed[i], "12", i + 1 < passes.typed.size() ? "n" : "y");
    }
    runCreation(state, console);

    EXPECT_EQ(state.level, passes.level);
    EXPECT_EQ(state.player.name, passes.name);
    // Row 13 shows the name after blanks and quotes have been removed, unlike the prompt's row,
    // which echoes the typing.
    EXPECT_EQ(console.screen().rowText(13), "Wrestler  : " + passes.name);
    EXPECT_EQ(device.keysLeft(), 0u);
}

// The hidden names match only in full and in lower case, after surrounding blanks or quotes are
// taken off. The level is set as soon as the name is given and survives a refusal: qoxtul and then
// Ann ends as Ann at level 7. A later hidden name replaces the earlier preset. An empty name
// becomes Unknown, even when the pass before it had a name.
INSTANTIATE_TEST_SUITE_P(
    Names, HiddenNames,
    ::testing::Values(NamePasses{{"qoxtul"}, 0, 7, "qoxtul"}, NamePasses{{"bimzek"}, 0, 6, "bimzek"},
                      NamePasses{{"Qoxtul"}, 0, 0, "Qoxtul"}, NamePasses{{"BIMZEK"}, 0, 0, "BIMZEK"},
                      NamePasses{{"qoxtulx"}, 0, 0, "qoxtulx"}, NamePasses{{"xbimzek"}, 0, 0, "xbimzek"},
                      NamePasses{{"  qoxtul  "}, 0, 7, "qoxtul"}, NamePasses{{"\"bimzek\""}, 0, 6, "bimzek"},
                      NamePasses{{"qoxtul", "Ann"}, 0, 7, "Ann"}, NamePasses{{"bimzek", "qoxtul"}, 0, 7, "qoxtul"},
                      NamePasses{{"qoxtul", "bimzek"}, 0, 6, "bimzek"}, NamePasses{{"Ann"}, 3, 3, "Ann"},
                      NamePasses{{""}, 0, 0, "Unknown"}, NamePasses{{"Unknown"}, 0, 0, "Unknown"},
                      NamePasses{{"Ann", ""}, 0, 0, "Unknown"}));

struct Confirmation {
    std::string answer;
    bool refuses;
};

// How the case reads in the test list.
void PrintTo(const Confirmation& p, std::ostream* os)
{
    *os << "\"" << p.answer << "\"";
}

class Confirmations : public CreationTest, public ::testing::WithParamInterface<Confirmation> {};

TEST_P(Confirmations, OnlyALoneLowerCaseNRefuses)
{
    answerPass("Ann", "12", GetParam().answer);
    // A second pass is queued only where a refusal is expected. Its other name and hit points show
    // which of the two passes ended up in the state.
    if (GetParam().refuses) {
        answerPass("Bob", "20", "y");
    }
    runCreation(state, console);

    EXPECT_EQ(device.keysLeft(), 0u);
    EXPECT_EQ(state.player.name, GetParam().refuses ? "Bob" : "Ann");
    EXPECT_EQ(state.player.hitPoints, GetParam().refuses ? 20.0f : 12.0f);
}

// Blanks around the answer are ignored, but what remains must be exactly "n". Anything else
// accepts the wrestler, including "no", a capital N and a bare Enter.
INSTANTIATE_TEST_SUITE_P(Answers, Confirmations,
                         ::testing::Values(Confirmation{"n", true}, Confirmation{"  n ", true},
                                           Confirmation{"N", false}, Confirmation{"no", false},
                                           Confirmation{"nn", false}, Confirmation{"y", false},
                                           Confirmation{"", false}));

TEST_F(CreationTest, RefusalClearsAndShowsTheIntroductionAgain)
{
    answerPass("Ann", "12", "n");
    answerPass("Bob", "0", "y");

    std::vector<std::string> discardedNames;
    device.onPresent = [&](const Screen& screen, Moment moment) {
        // Discard is the moment just before a screen's content goes away. Screens with nothing on
        // row 8 are skipped, so clearing a blank screen at the start is not counted.
        if (moment == Moment::Discard && !screen.rowText(8).empty()) {
            discardedNames.push_back(screen.rowText(8));
        }
    };
    runCreation(state, console);

    // Exactly one entry: the refused pass is cleared once, and the accepted pass is still on the
    // screen when creation returns.
    EXPECT_EQ(discardedNames, std::vector<std::string>{"What is your wrestler's name? Ann"});
    expectScreen(console.screen(), passScreen("Bob", "0", " 15 ", " 15 ", "y"));
}

} // namespace
} // namespace rqpa
