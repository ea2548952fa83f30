// The bout: its start, both sides' turns with the landing rule, the damage,
// the finishing moves and the end, played over the test device with every
// roll fed.

#include "core/bout.h"

#include "core/moves.h"
#include "core/roster.h"
#include "support/shown_rows.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using test::FedRandom;
using test::kBlank;
using test::moveMenuRows;
using test::shownAboveCursor;
using test::shownRow;
using test::ShownRow;
using test::runToEnd;
using test::TempFolder;
using test::TestDevice;

// The state as creation and selection leave it: the opponent of `level`
// loaded from the roster, the player's hit points set and the rest of the 30
// points as dexterity.
GameState readyForBout(float level, float hitPoints, std::string name = "Unknown")
{
    GameState state;
    state.level = level;
    loadOpponent(state);
    state.player.name = std::move(name);
    state.player.hitPoints = hitPoints;
    state.player.dexterity = 30 - hitPoints;
    return state;
}

// The ring: a console over the test device, its random source fed roll by
// roll, and the engine.
class Ring : public ::testing::Test {
protected:
    Ring() : console(device, fedOptions()) { console.clear(); }

    ConsoleOptions fedOptions()
    {
        auto source = std::make_unique<FedRandom>();
        random = source.get();
        return ConsoleOptions{folder.path(), std::move(source)};
    }

    void rolls(int n, std::initializer_list<int> results)
    {
        for (const int result : results) {
            random->feedRoll(n, result);
        }
    }
    // A move typed at the move question, then the key for the pause after it.
    void typeMove(std::string_view answer)
    {
        device.answer(answer);
        device.press(Key::Enter);
    }
    void typeRefusedMove(std::string_view answer) { device.answer(answer); }
    void keyForPause() { device.press(Key::Enter); }

    std::vector<ShownRow> shown() const { return shownAboveCursor(console.screen()); }
    // The last `count` rows above the cursor.
    std::vector<ShownRow> lastShown(std::size_t count) const
    {
        const std::vector<ShownRow> rows = shown();
        EXPECT_GE(rows.size(), count);
        return {rows.end() - static_cast<std::ptrdiff_t>(std::min(count, rows.size())), rows.end()};
    }
    // Every line the bout printed so far, as the transcript holds them.
    std::vector<std::string> transcriptLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(device.transcriptText());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Everything fed was drawn, and nothing more; every key was taken.
    void expectAllUsed() const
    {
        EXPECT_EQ(random->left(), 0u) << "rolls fed but not drawn";
        EXPECT_EQ(random->drawn(), fed) << "rolls drawn beyond those fed";
        EXPECT_EQ(device.keysLeft(), 0u);
    }
    void countFed(std::size_t count) { fed += count; }

    TempFolder folder;
    TestDevice device;
    FedRandom* random = nullptr;
    Console console;
    BoutEngine engine{console};
    std::size_t fed = 0;
};

// The rows of the player's turn up to and including the answered question.
std::vector<ShownRow> playerTurnRows(std::string_view name, std::string_view typed)
{
    std::vector<ShownRow> rows{{"", kBlank}, {std::string(name) + "'s turn", 14}};
    rows.insert(rows.end(), moveMenuRows().begin(), moveMenuRows().end());
    rows.push_back({"Which move? " + std::string(typed), 13});
    return rows;
}

void append(std::vector<ShownRow>& rows, const std::vector<ShownRow>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

std::vector<std::string> textsOf(const std::vector<ShownRow>& rows)
{
    std::vector<std::string> texts;
    for (const ShownRow& row : rows) {
        texts.push_back(row.text);
    }
    return texts;
}

const ShownRow kPause{"Press any key to continue...", 15};

// --- the example of the commentary: one landed move of the opponent ---

TEST_F(Ring, OpponentLandsAKickAndTolleySaysThePlayerWillLose)
{
    GameState state = readyForBout(0, 15);
    state.player.health = 45;
    rolls(17, {4});
    rolls(50, {1});
    rolls(7, {5});
    countFed(3);
    keyForPause();

    EXPECT_EQ(engine.opponentTurn(state), AfterTurn::OpponentMoves);
    const std::vector<ShownRow> expected{
        {"", kBlank},
        {"Tusk Varga's turn", 14},
        {"", kBlank},
        {"Pembrey: Tusk Varga does a Kick on Unknown!", 15},
        {"Tolley: Unknown will lose.", 15},
        kPause,
    };
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(state.move, 4.0f);
    EXPECT_EQ(state.moveName, "Kick");
    EXPECT_EQ(state.damage, 4.0f);
    EXPECT_EQ(state.player.health, 41.0f);
    expectAllUsed();
}

// --- whole bouts ---

// The player moves first, lands two Elbows and finishes a worn-out opponent:
// the whole transcript, line by line, and the colours of what the screen
// still shows at the end.
TEST_F(Ring, AWholeBoutWonByThePlayer)
{
    console.setMode(12);
    console.print("the announcement");
    GameState state = readyForBout(0, 15);
    rolls(30, {15});
    rolls(50, {1});
    rolls(7, {1});
    rolls(50, {20}); // t = 36 - 15 = 21
    rolls(7, {4});
    rolls(50, {18}); // t = 36 - 17 = 19
    countFed(6);
    typeMove("16");
    typeMove("15");
    typeMove("17");

    EXPECT_EQ(engine.run(state), Phase::Victory);

    std::vector<ShownRow> expected{{"Tusk Varga awaits you on the opposite side of the ring.", 13}};
    append(expected, playerTurnRows("Unknown", "16"));
    append(expected, {{"", kBlank},
                      {"Pembrey: Unknown does a Elbow on Tusk Varga!", 15},
                      {"Tolley: That MUST hurt!", 15},
                      kPause});
    append(expected, playerTurnRows("Unknown", "15"));
    append(expected, {{"", kBlank},
                      {"Pembrey: Unknown does a Elbow on Tusk Varga!", 15},
                      {"Tolley: Unknown will win.", 15},
                      kPause});
    append(expected, playerTurnRows("Unknown", "17"));
    append(expected, {{"", kBlank},
                      {"Pembrey: Unknown covers! 1...2...3!!!", 15},
                      {"Tolley: Unknown wins again!", 15},
                      kPause});

    // The graphics screen before the bout kept nothing in the transcript.
    EXPECT_EQ(transcriptLines(), textsOf(expected));
    const std::vector<ShownRow> rows = shown();
    ASSERT_LE(rows.size(), expected.size());
    EXPECT_EQ(rows, std::vector<ShownRow>(expected.end() - static_cast<std::ptrdiff_t>(rows.size()), expected.end()));
    EXPECT_EQ(console.screen().mode(), 0);
    EXPECT_EQ(console.screen().columns(), 80);

    EXPECT_EQ(state.player.health, 45.0f);
    EXPECT_EQ(state.opponent.hitPoints, 5.0f); // 36 - 16 - 15
    EXPECT_EQ(state.player.lastMove, 17.0f);
    EXPECT_EQ(state.moveName, "Elbow");
    EXPECT_EQ(state.damage, 15.0f);
    expectAllUsed();
}

// The opponent moves first. His 17 on a fresh player is shown as a block;
// the player's 0 is refused while his last move is still 0; his 5 is
// blocked; the opponent wears him down to exactly 10 and finishes him with a
// rolled 17 that lands.
TEST_F(Ring, AWholeBoutLostByThePlayer)
{
    GameState state = readyForBout(0, 10); // dexterity 20, health 30
    rolls(30, {14});
    rolls(17, {16});
    rolls(50, {1}); // t = 40 - 16 = 24
    rolls(7, {5});
    rolls(17, {17});
    rolls(50, {1}); // t = 23, lands, but health 14 is above 10
    rolls(50, {50}); // the player's 5: t = 36 - 5 = 31
    rolls(17, {4});
    rolls(50, {35}); // t = 36
    rolls(7, {7});
    rolls(17, {17});
    rolls(50, {22}); // t = 23
    countFed(12);
    keyForPause();
    keyForPause();
    typeRefusedMove("0");
    typeMove("5");
    keyForPause();
    keyForPause();

    EXPECT_EQ(engine.run(state), Phase::Defeat);

    std::vector<ShownRow> expected{{"Tusk Varga awaits you on the opposite side of the ring.", 13}};
    append(expected, {{"", kBlank},
                      {"Tusk Varga's turn", 14},
                      {"", kBlank},
                      {"Pembrey: Tusk Varga does a Elbow on Unknown!", 15},
                      {"Tolley: Unknown will lose.", 15},
                      kPause,
                      {"", kBlank},
                      {"Tusk Varga's turn", 14},
                      {"", kBlank},
                      {"Pembrey: Unknown blocks Tusk Varga's move!", 15},
                      kPause});
    append(expected, playerTurnRows("Unknown", "0"));
    expected.push_back({"Don't do the same move.", 13});
    append(expected, playerTurnRows("Unknown", "5"));
    append(expected, {{"", kBlank},
                      {"Pembrey: Tusk Varga blocks Unknown's move!", 15},
                      kPause,
                      {"", kBlank},
                      {"Tusk Varga's turn", 14},
                      {"", kBlank},
                      {"Pembrey: Tusk Varga does a Kick on Unknown!", 15},
                      {"Tolley: Zzzzzzzzzzzzz...", 15},
                      kPause,
                      {"", kBlank},
                      {"Tusk Varga's turn", 14},
                      {"", kBlank},
                      {"Pembrey: Tusk Varga is setting him up!", 15},
                      {"Tolley: He's gonna do it!", 15},
                      {"Pembrey: LEG DROP ON Unknown!!!", 15},
                      {"         Tusk Varga covers! 1...2...3!!!", 15},
                      kPause});

    EXPECT_EQ(transcriptLines(), textsOf(expected));
    const std::vector<ShownRow> rows = shown();
    ASSERT_LE(rows.size(), expected.size());
    EXPECT_EQ(rows, std::vector<ShownRow>(expected.end() - static_cast<std::ptrdiff_t>(rows.size()), expected.end()));

    EXPECT_EQ(state.player.health, 10.0f); // 30 - 16 - 4
    EXPECT_EQ(state.opponent.hitPoints, 36.0f);
    EXPECT_EQ(state.player.lastMove, 5.0f);
    EXPECT_EQ(state.moveName, "Kick");
    expectAllUsed();
}

// --- the bout's start ---

// The bout clears whatever the screen held, even when it is already in text
// mode, and the opening line comes first, in light magenta.
TEST_F(Ring, StartClearsTheTextScreenAndOpensInLightMagenta)
{
    console.setMode(0);
    console.locate(10, 1);
    console.print("left over from the announcement");
    GameState state = readyForBout(3, 12);
    rolls(30, {15});
    countFed(1);
    EXPECT_EQ(runToEnd([&] { engine.run(state); }), 1); // the input runs out at the move question

    EXPECT_EQ(shownRow(console.screen(), 1), (ShownRow{"Hal Brackman awaits you on the opposite side of the ring.", 13}));
    for (int row = 2; row <= 25; ++row) {
        EXPECT_EQ(console.screen().rowText(row).find("left over"), std::string::npos) << row;
    }
    expectAllUsed();
}

// After a 4-colour screen the flow steps through mode 2, and the bout's text
// screen has 80 columns.
TEST_F(Ring, StartSelectsTextModeFromAGraphicsMode)
{
    console.setMode(2);
    GameState state = readyForBout(0, 15);
    rolls(30, {15});
    countFed(1);
    EXPECT_EQ(runToEnd([&] { engine.run(state); }), 1);
    EXPECT_EQ(console.screen().mode(), 0);
    EXPECT_EQ(console.screen().columns(), 80);
    EXPECT_EQ(shownRow(console.screen(), 1).text, "Tusk Varga awaits you on the opposite side of the ring.");
}

// The opponent's name is a piece of its own: the champion's is long enough
// that the rest of the opening line starts the next row.
TEST_F(Ring, TheChampionsLongNameIsPlacedByThePrintRule)
{
    GameState state = readyForBout(6, 15);
    rolls(30, {15});
    countFed(1);
    EXPECT_EQ(runToEnd([&] { engine.run(state); }), 1);
    EXPECT_EQ(shownRow(console.screen(), 1), (ShownRow{"Glorious Paladin (Heavyweight Champ)", 13}));
    EXPECT_EQ(shownRow(console.screen(), 2), (ShownRow{" awaits you on the opposite side of the ring.", 13}));
}

// Both wrestlers' health is three times their hit points, fractional ones too.
TEST_F(Ring, StartTriplesBothHitPoints)
{
    GameState state = readyForBout(5, 10.5f);
    rolls(30, {15});
    countFed(1);
    EXPECT_EQ(runToEnd([&] { engine.run(state); }), 1);
    EXPECT_EQ(state.player.health, 31.5f);
    EXPECT_EQ(state.opponent.hitPoints, 60.0f);
    EXPECT_EQ(state.player.hitPoints, 10.5f);
}

// 15 to 30 give the player the first turn, 1 to 14 the opponent.
TEST(BoutStartTest, FirstTurnRollOfFifteenOrMoreIsThePlayers)
{
    struct Case {
        int firstRoll;
        const char* header;
    };
    const Case cases[] = {
        {1, "Tusk Varga's turn"}, {14, "Tusk Varga's turn"}, {15, "Unknown's turn"},
        {16, "Unknown's turn"},   {30, "Unknown's turn"},
    };
    for (const Case& c : cases) {
        TestDevice device;
        TempFolder folder;
        auto source = std::make_unique<FedRandom>();
        FedRandom& fedRandom = *source;
        Console console(device, ConsoleOptions{folder.path(), std::move(source)});
        fedRandom.feedRoll(30, c.firstRoll);
        // Whoever moves first, the input runs out before a further roll.
        fedRandom.feedRoll(17, 1);
        fedRandom.feedRoll(50, 50);
        GameState state = readyForBout(0, 15);
        EXPECT_EQ(runToEnd([&] { BoutEngine(console).run(state); }), 1);
        EXPECT_EQ(console.screen().rowText(3), c.header) << c.firstRoll;
    }
}

// --- the player's turn: repeats, zero, and numbers that match no move ---

// A 0 (or an empty answer) before the player's first accepted move of the
// run repeats the last move, 0: refused, with nothing rolled.
TEST_F(Ring, ZeroBeforeTheFirstMoveOfTheRunIsTheSameMove)
{
    for (const std::string_view answer : {"0", ""}) {
        GameState state = readyForBout(0, 15);
        state.opponent.hitPoints = 36;
        console.clear();
        typeRefusedMove(answer);
        EXPECT_EQ(engine.playerTurn(state), AfterTurn::PlayerMoves);
        // The screen keeps no blank at the end of a row.
        const std::string question = answer.empty() ? "Which move?" : "Which move? " + std::string(answer);
        EXPECT_EQ(lastShown(2), (std::vector<ShownRow>{{question, 13}, {"Don't do the same move.", 13}}));
        EXPECT_EQ(state.player.lastMove, 0.0f);
    }
    expectAllUsed();
}

// Once the player has moved, a 0 is a block without a roll, and it does not
// become the last move.
TEST_F(Ring, ZeroAfterAMoveIsBlockedWithoutARoll)
{
    GameState state = readyForBout(0, 15);
    state.player.lastMove = 5;
    state.opponent.hitPoints = 36;
    typeMove("0");
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::OpponentMoves);
    EXPECT_EQ(lastShown(3), (std::vector<ShownRow>{{"", kBlank},
                                                   {"Pembrey: Tusk Varga blocks Unknown's move!", 15},
                                                   kPause}));
    EXPECT_EQ(state.player.lastMove, 5.0f);
    EXPECT_EQ(state.opponent.hitPoints, 36.0f);
    expectAllUsed();
}

TEST_F(Ring, RepeatingTheLastMoveIsRefusedAndTheTurnStartsAgain)
{
    GameState state = readyForBout(0, 15);
    state.opponent.hitPoints = 36;
    state.player.lastMove = 5;
    typeRefusedMove("5");
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::PlayerMoves);
    std::vector<ShownRow> expected = playerTurnRows("Unknown", "5");
    expected.push_back({"Don't do the same move.", 13});
    EXPECT_EQ(shown(), expected);

    // The bout asks the player again, from the header; a new number is taken.
    rolls(50, {1});
    rolls(7, {3});
    countFed(2);
    typeMove("6");
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::PlayerMoves);
    EXPECT_EQ(state.player.lastMove, 6.0f);
    EXPECT_EQ(state.opponent.hitPoints, 30.0f);
    expectAllUsed();
}

// A blocked move still counts as the last move: the number is taken before
// the roll.
TEST_F(Ring, ABlockedMoveBecomesTheLastMove)
{
    GameState state = readyForBout(0, 15);
    state.opponent.hitPoints = 36;
    rolls(50, {24}); // t = 36 - 12 = 24: a tie is a block
    countFed(1);
    typeMove("12");
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::OpponentMoves);
    EXPECT_EQ(lastShown(2).front(), (ShownRow{"Pembrey: Tusk Varga blocks Unknown's move!", 15}));
    EXPECT_EQ(state.player.lastMove, 12.0f);
    EXPECT_EQ(state.opponent.hitPoints, 36.0f);

    console.clear();
    typeRefusedMove("12");
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::PlayerMoves);
    EXPECT_EQ(lastShown(1).front().text, "Don't do the same move.");
    expectAllUsed();
}

// Numbers that match no move land by the same rule, with their own number in
// the threshold, and repeat the name and damage of the last named move.
TEST_F(Ring, NumbersThatMatchNoMove)
{
    struct Case {
        const char* typed;
        float number;
        int blockRoll;
        bool lands;
    };
    // Against dexterity 18: t = 36 - number.
    const Case cases[] = {
        {"18", 18, 17, true},   {"18", 18, 18, false},   {"2.5", 2.5f, 33, true}, {"2.5", 2.5f, 34, false},
        {"-3", -3, 38, true},   {"-3", -3, 39, false},   {"-15", -15, 50, true},  {"100", 100, 1, false},
        {"16.5", 16.5f, 19, true},
    };
    for (const Case& c : cases) {
        GameState state = readyForBout(0, 15);
        state.opponent.hitPoints = 36;
        state.moveName = "Trip"; // named by an earlier move
        state.damage = 8;
        console.clear();
        random->feedRoll(50, c.blockRoll);
        countFed(1);
        const bool remarks = c.lands;
        if (remarks) {
            random->feedRoll(7, 6);
            countFed(1);
        }
        typeMove(c.typed);
        const AfterTurn next = engine.playerTurn(state);
        EXPECT_EQ(state.player.lastMove, c.number) << c.typed;
        EXPECT_EQ(state.moveName, "Trip") << c.typed;
        EXPECT_EQ(state.damage, 8.0f) << c.typed;
        if (c.lands) {
            EXPECT_EQ(next, AfterTurn::PlayerMoves) << c.typed;
            EXPECT_EQ(lastShown(3), (std::vector<ShownRow>{{"Pembrey: Unknown does a Trip on Tusk Varga!", 15},
                                                           {"Tolley: This is a dumb match.", 15},
                                                           kPause}))
                << c.typed;
            EXPECT_EQ(state.opponent.hitPoints, 28.0f) << c.typed;
        } else {
            EXPECT_EQ(next, AfterTurn::OpponentMoves) << c.typed;
            EXPECT_EQ(lastShown(2).front().text, "Pembrey: Tusk Varga blocks Unknown's move!") << c.typed;
            EXPECT_EQ(state.opponent.hitPoints, 36.0f) << c.typed;
        }
        expectAllUsed();
    }
}

// Before any move of the run has been named, such a landing names nothing and
// does no damage.
TEST_F(Ring, AnUnnamedLandingBeforeAnyMoveWasNamed)
{
    GameState state = readyForBout(0, 15);
    state.opponent.hitPoints = 36;
    rolls(50, {1});
    rolls(7, {2});
    countFed(2);
    typeMove("-3");
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::PlayerMoves);
    EXPECT_EQ(lastShown(3).front(), (ShownRow{"Pembrey: Unknown does a  on Tusk Varga!", 15}));
    EXPECT_EQ(state.opponent.hitPoints, 36.0f);
    EXPECT_EQ(state.moveName, "");
    EXPECT_EQ(state.damage, 0.0f);
    expectAllUsed();
}

// The last named move may be the opponent's own.
TEST_F(Ring, AnUnnamedLandingRepeatsTheOpponentsLastMove)
{
    GameState state = readyForBout(0, 15);
    state.player.health = 45;
    state.opponent.hitPoints = 36;
    rolls(17, {11});
    rolls(50, {1});
    rolls(7, {1});
    rolls(50, {1});
    rolls(7, {1});
    countFed(5);
    keyForPause();
    typeMove("2.5");
    EXPECT_EQ(engine.opponentTurn(state), AfterTurn::OpponentMoves);
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::PlayerMoves);
    EXPECT_EQ(lastShown(3).front(), (ShownRow{"Pembrey: Unknown does a Clothesline on Tusk Varga!", 15}));
    EXPECT_EQ(state.player.health, 34.0f);
    EXPECT_EQ(state.opponent.hitPoints, 25.0f);
    expectAllUsed();
}

// --- the order inside a landed move ---

// A random source that reports each draw before handing out the fed value.
class ProbedRandom : public RandomSource {
public:
    explicit ProbedRandom(std::function<void()> probe) : probe_(std::move(probe)) {}
    void seed(std::uint32_t) override {}
    float next() override
    {
        probe_();
        return fed.next();
    }
    FedRandom fed;

private:
    std::function<void()> probe_;
};

// The remark is rolled after the play-by-play line is on the screen, and the
// damage is taken after the remark, before the pause waits for its key.
TEST(BoutOrderTest, DamageFallsBetweenTheRemarkAndThePause)
{
    for (const bool playerAttacks : {true, false}) {
        TempFolder folder;
        TestDevice device;
        GameState state = readyForBout(0, 15);
        state.player.health = 45;
        state.opponent.hitPoints = 36;
        const Console* watched = nullptr;
        std::vector<std::pair<std::string, float>> atDraws; // the row above the cursor, the defender's health
        const auto defenderHealth = [&] { return playerAttacks ? state.opponent.hitPoints : state.player.health; };
        auto source = std::make_unique<ProbedRandom>([&] {
            const Screen& screen = watched->screen();
            atDraws.emplace_back(screen.rowText(screen.cursorRow() - 1), defenderHealth());
        });
        ProbedRandom& probed = *source;
        Console console(device, ConsoleOptions{folder.path(), std::move(source)});
        watched = &console;
        std::optional<float> healthAtPause;
        device.onPresent = [&](const Screen& screen, Moment moment) {
            if (moment == Moment::Wait && screen.rowText(screen.cursorRow() - 1) == "Press any key to continue...") {
                healthAtPause = defenderHealth();
                EXPECT_EQ(screen.rowText(screen.cursorRow() - 2), "Tolley: What a moron!");
            }
        };
        console.clear();
        BoutEngine engine(console);
        if (playerAttacks) {
            probed.fed.feedRoll(50, 1);
            probed.fed.feedRoll(7, 3);
            device.answer("10");
            device.press(Key::Enter);
            engine.playerTurn(state);
        } else {
            probed.fed.feedRoll(17, 10);
            probed.fed.feedRoll(50, 1);
            probed.fed.feedRoll(7, 3);
            device.press(Key::Enter);
            engine.opponentTurn(state);
        }
        const std::string playByPlay =
            playerAttacks ? "Pembrey: Unknown does a Leg Sweep on Tusk Varga!" : "Pembrey: Tusk Varga does a Leg Sweep on Unknown!";
        ASSERT_FALSE(atDraws.empty());
        EXPECT_EQ(atDraws.back(), std::make_pair(playByPlay, playerAttacks ? 36.0f : 45.0f)) << playerAttacks;
        EXPECT_EQ(healthAtPause, playerAttacks ? 26.0f : 35.0f) << playerAttacks;
        EXPECT_EQ(defenderHealth(), playerAttacks ? 26.0f : 35.0f);
    }
}

// --- finishing moves ---

// The player's finishing move that lands ends the bout only when the
// opponent is down to 10 or less; above that it shows as a block and the
// opponent moves next. Health below 0 ends nothing by itself.
TEST_F(Ring, PlayersFinishingMoveNeedsTheOpponentAtTenOrLess)
{
    struct Case {
        float opponentHealth;
        bool wins;
    };
    const Case cases[] = {{11, false}, {10.5f, false}, {10, true}, {9.5f, true}, {-11, true}};
    for (const Case& c : cases) {
        GameState state = readyForBout(0, 15);
        state.opponent.hitPoints = c.opponentHealth;
        console.clear();
        rolls(50, {1});
        countFed(1);
        typeMove("17");
        const AfterTurn next = engine.playerTurn(state);
        EXPECT_EQ(state.player.lastMove, 17.0f);
        EXPECT_EQ(state.opponent.hitPoints, c.opponentHealth);
        if (c.wins) {
            EXPECT_EQ(next, AfterTurn::Victory) << c.opponentHealth;
            EXPECT_EQ(lastShown(4), (std::vector<ShownRow>{{"", kBlank},
                                                           {"Pembrey: Unknown covers! 1...2...3!!!", 15},
                                                           {"Tolley: Unknown wins again!", 15},
                                                           kPause}));
        } else {
            EXPECT_EQ(next, AfterTurn::OpponentMoves) << c.opponentHealth;
            EXPECT_EQ(lastShown(3), (std::vector<ShownRow>{{"", kBlank},
                                                           {"Pembrey: Tusk Varga blocks Unknown's move!", 15},
                                                           kPause}));
        }
        expectAllUsed();
    }
}

// A landed move that takes the defender below 0 ends nothing: the attacker
// moves again.
TEST_F(Ring, HealthBelowZeroEndsNothing)
{
    GameState state = readyForBout(0, 15);
    state.opponent.hitPoints = 5;
    state.player.health = 11;
    rolls(50, {1});
    rolls(7, {1});
    rolls(17, {16});
    rolls(50, {1});
    rolls(7, {1});
    countFed(5);
    typeMove("16");
    keyForPause();
    EXPECT_EQ(engine.playerTurn(state), AfterTurn::PlayerMoves);
    EXPECT_EQ(state.opponent.hitPoints, -11.0f);
    EXPECT_EQ(engine.opponentTurn(state), AfterTurn::OpponentMoves);
    EXPECT_EQ(state.player.health, -5.0f);
    expectAllUsed();
}

// The opponent's rolled 17 against a player above 10 shows the player
// blocking, whether or not the roll would have landed.
TEST_F(Ring, OpponentsSeventeenOnAFreshPlayerIsShownAsABlock)
{
    for (const int blockRoll : {1, 22, 23, 50}) { // t = 40 - 17 = 23
        GameState state = readyForBout(0, 10);
        state.player.health = 10.5f;
        console.clear();
        rolls(17, {17});
        rolls(50, {blockRoll});
        countFed(2);
        keyForPause();
        EXPECT_EQ(engine.opponentTurn(state), AfterTurn::PlayerMoves) << blockRoll;
        EXPECT_EQ(shown(), (std::vector<ShownRow>{{"", kBlank},
                                                  {"Tusk Varga's turn", 14},
                                                  {"", kBlank},
                                                  {"Pembrey: Unknown blocks Tusk Varga's move!", 15},
                                                  kPause}))
            << blockRoll;
        EXPECT_EQ(state.player.health, 10.5f);
        expectAllUsed();
    }
}

// How the opponent's turn goes with the player's health around 10: below 10
// every move is the finishing move, with the threshold of the move rolled;
// at exactly 10 a rolled move stays what it is, and a landed 17 finishes.
TEST_F(Ring, OpponentsTurnAroundTenHealth)
{
    enum class Shown { Landed, Blocked, Finished };
    struct Case {
        float playerHitPoints; // dexterity: 30 minus these
        float health;
        int rolledMove;
        int blockRoll;
        Shown outcome;
    };
    const Case cases[] = {
        // Health 10: not forced.
        {15, 10, 4, 1, Shown::Landed},
        {15, 10, 17, 12, Shown::Finished}, // t = 30 - 17 = 13
        {15, 10, 17, 13, Shown::Blocked},
        // Below 10: forced, with the rolled move's threshold.
        {15, 9.5f, 4, 1, Shown::Finished},
        {15, 9.5f, 1, 28, Shown::Finished}, // t = 30 - 1 = 29; 17 would give 13
        {15, 9.5f, 1, 29, Shown::Blocked},
        {10, 9, 16, 23, Shown::Finished},   // t = 40 - 16 = 24; 17 would give 23
        {24, 9, 11, 1, Shown::Blocked},     // dexterity 6: t = 12 - 11 = 1, nothing lands
        {24, 9, 5, 6, Shown::Finished},     // t = 7; 17 would give -5
        {24, 9, 5, 7, Shown::Blocked},
        {15, -20, 8, 1, Shown::Finished},
    };
    for (const Case& c : cases) {
        GameState state = readyForBout(0, c.playerHitPoints);
        state.player.health = c.health;
        console.clear();
        rolls(17, {c.rolledMove});
        rolls(50, {c.blockRoll});
        countFed(2);
        if (c.outcome == Shown::Landed) {
            rolls(7, {1});
            countFed(1);
        }
        keyForPause();
        const AfterTurn next = engine.opponentTurn(state);
        const std::string label = std::to_string(c.health) + " " + std::to_string(c.rolledMove) + " " +
                                  std::to_string(c.blockRoll);
        switch (c.outcome) {
        case Shown::Landed:
            EXPECT_EQ(next, AfterTurn::OpponentMoves) << label;
            EXPECT_EQ(state.move, static_cast<float>(c.rolledMove)) << label;
            EXPECT_EQ(state.player.health, c.health - static_cast<float>(c.rolledMove)) << label;
            EXPECT_EQ(lastShown(3).front().text, "Pembrey: Tusk Varga does a Kick on Unknown!") << label;
            break;
        case Shown::Blocked:
            EXPECT_EQ(next, AfterTurn::PlayerMoves) << label;
            EXPECT_EQ(state.player.health, c.health) << label;
            EXPECT_EQ(lastShown(2).front().text, "Pembrey: Unknown blocks Tusk Varga's move!") << label;
            break;
        case Shown::Finished:
            EXPECT_EQ(next, AfterTurn::Defeat) << label;
            EXPECT_EQ(state.move, MoveTable::finishingMove) << label;
            EXPECT_EQ(state.player.health, c.health) << label;
            EXPECT_EQ(lastShown(5), (std::vector<ShownRow>{{"Pembrey: Tusk Varga is setting him up!", 15},
                                                           {"Tolley: He's gonna do it!", 15},
                                                           {"Pembrey: LEG DROP ON Unknown!!!", 15},
                                                           {"         Tusk Varga covers! 1...2...3!!!", 15},
                                                           kPause}))
                << label;
            break;
        }
        if (c.health < 10) {
            EXPECT_EQ(state.move, MoveTable::finishingMove) << label;
        }
        // A finishing move names nothing and does no damage.
        if (c.outcome != Shown::Landed) {
            EXPECT_EQ(state.moveName, "") << label;
        }
        expectAllUsed();
    }
}

// --- the landing rule against the roster ---

// Against the champion's dexterity 5 the threshold is 10 - move: moves 9 and
// above, the finishing move included, have no roll that lands, and moves 1
// to 8 land on 9 - move of the 50 rolls.
TEST_F(Ring, TheChampionLeavesMovesNineAndAboveNoLandingRoll)
{
    for (int move = 1; move <= 17; ++move) {
        int landings = 0;
        for (int blockRoll = 1; blockRoll <= 50; ++blockRoll) {
            GameState state = readyForBout(6, 15);
            state.opponent.hitPoints = 10; // a finishing move that lands wins
            console.clear();
            rolls(50, {blockRoll});
            countFed(1);
            const bool namedMove = move <= 16;
            typeMove(std::to_string(move));
            // A landed named move draws a remark; feed one for each roll that
            // should land, so a landing outside them shows as an extra draw.
            if (namedMove && blockRoll < 10 - move) {
                rolls(7, {1});
                countFed(1);
            }
            const AfterTurn next = engine.playerTurn(state);
            if (next != AfterTurn::OpponentMoves) {
                ++landings;
            }
            expectAllUsed();
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
        EXPECT_EQ(landings, move <= 8 ? 9 - move : 0) << move;
    }
}

// The landing rolls of the player's finishing move, out of all 50, for each
// dexterity of the roster: 2 x dexterity - 18 of them, none below 10.
TEST_F(Ring, FinishingMoveLandingRollsForEachDexterity)
{
    struct Case {
        float level;
        float dexterity;
        int landingRolls;
    };
    const Case cases[] = {{0, 18, 18}, {1, 17, 16}, {2, 16, 14}, {3, 14, 10}, {4, 12, 6}, {5, 10, 2}, {6, 5, 0}};
    for (const Case& c : cases) {
        int landings = 0;
        for (int blockRoll = 1; blockRoll <= 50; ++blockRoll) {
            GameState state = readyForBout(c.level, 15);
            ASSERT_EQ(state.opponent.dexterity, c.dexterity);
            state.opponent.hitPoints = 10;
            console.clear();
            rolls(50, {blockRoll});
            countFed(1);
            typeMove("17");
            const AfterTurn next = engine.playerTurn(state);
            if (next == AfterTurn::Victory) {
                ++landings;
                // The landing rolls are exactly the lowest ones.
                EXPECT_LT(blockRoll, 2 * c.dexterity - 17) << c.level;
            }
        }
        EXPECT_EQ(landings, c.landingRolls) << c.level;
    }
    expectAllUsed();
}

// The same landing rates over many turns of the default random source with a
// fixed seed: the opponent's rolled moves against each roster dexterity.
TEST(BoutFrequencyTest, FinishingMoveLandsAtTheRatesOfTheRoster)
{
    struct Case {
        float level;
        int landingRolls; // of 50
    };
    const Case cases[] = {{0, 18}, {1, 16}, {2, 14}, {3, 10}, {4, 6}, {5, 2}, {6, 0}};
    constexpr int kTurns = 2000;
    for (const Case& c : cases) {
        TempFolder folder;
        TestDevice device;
        auto source = makeDefaultRandom();
        source->seed(1979 + static_cast<std::uint32_t>(c.level));
        Console console(device, ConsoleOptions{folder.path(), std::move(source)});
        BoutEngine engine(console);
        int landings = 0;
        for (int turn = 0; turn < kTurns; ++turn) {
            GameState state = readyForBout(c.level, 15);
            state.opponent.hitPoints = 10;
            console.clear();
            device.answer("17");
            device.press(Key::Enter);
            if (engine.playerTurn(state) == AfterTurn::Victory) {
                ++landings;
            }
        }
        const double expected = static_cast<double>(c.landingRolls) / 50;
        // About four standard deviations of 2000 turns at the highest rate.
        EXPECT_NEAR(static_cast<double>(landings) / kTurns, expected, 0.045) << c.level;
        if (c.landingRolls == 0) {
            EXPECT_EQ(landings, 0);
        }
    }
}

// --- what carries over from bout to bout ---

// The last move, the last named move and its damage survive the end of a
// bout; health does not.
TEST_F(Ring, LastMoveAndNamedMoveCarryIntoTheNextBout)
{
    GameState state = readyForBout(0, 15);
    rolls(30, {15});
    rolls(50, {1});
    rolls(7, {1});
    rolls(50, {1});
    rolls(7, {1});
    rolls(50, {1});
    countFed(6);
    typeMove("16");
    typeMove("15");
    typeMove("17");
    ASSERT_EQ(engine.run(state), Phase::Victory);
    ASSERT_EQ(state.player.lastMove, 17.0f);

    // The next rung: the flow's victory and selection.
    state.level = 1;
    loadOpponent(state);
    state.player.health = 0;
    rolls(30, {30});
    rolls(50, {1}); // t = 34 - 18 = 16
    rolls(7, {2});
    countFed(3);
    typeRefusedMove("17");
    typeMove("18");
    EXPECT_EQ(runToEnd([&] { engine.run(state); }), 1);

    const std::vector<std::string> lines = transcriptLines();
    const auto opening =
        std::find(lines.begin(), lines.end(), "Vic Tempest awaits you on the opposite side of the ring.");
    ASSERT_NE(opening, lines.end());
    std::vector<std::string> expected{"", "Unknown's turn"};
    for (const ShownRow& row : moveMenuRows()) {
        expected.push_back(row.text);
    }
    expected.push_back("Which move? 17");
    expected.push_back("Don't do the same move.");
    expected.push_back("");
    expected.push_back("Unknown's turn");
    for (const ShownRow& row : moveMenuRows()) {
        expected.push_back(row.text);
    }
    expected.push_back("Which move? 18");
    expected.push_back("");
    expected.push_back("Pembrey: Unknown does a Elbow on Vic Tempest!");
    expected.push_back("Tolley: He can do THAT?");
    expected.push_back("Press any key to continue...");
    // A landed move: the player moves again, and the input runs out there.
    expected.push_back("");
    expected.push_back("Unknown's turn");
    for (const ShownRow& row : moveMenuRows()) {
        expected.push_back(row.text);
    }
    expected.push_back("Which move? ");
    EXPECT_EQ(std::vector<std::string>(opening + 1, lines.end()), expected);

    EXPECT_EQ(state.player.health, 45.0f);
    EXPECT_EQ(state.opponent.hitPoints, 39.0f - 15.0f);
    EXPECT_EQ(state.player.lastMove, 18.0f);
    EXPECT_EQ(state.moveName, "Elbow");
    EXPECT_EQ(state.damage, 15.0f);
    expectAllUsed();
}

} // namespace
} // namespace rqpa
