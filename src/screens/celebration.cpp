#include "screens/celebration.h"

#include "core/dice.h"
#include "core/roster.h"
#include "record/score_file.h"

#include <string>

namespace rqpa {
namespace {

constexpr int kDotRows = 24;
constexpr int kColours = 15; // a roll of 15: never black

constexpr int kVgaDots = 100;
constexpr int kVgaDotColumns = 79;
constexpr int kCgaDots = 50;
constexpr int kCgaDotColumns = 39;

constexpr int kFlashPasses = 500;
constexpr int kPromptColour = 14;
constexpr long kCgaDefeatPause = 10000;

// The 16-colour defeat keeps the champion's-bout name out of the record;
// the 4-colour one writes it like any other.
constexpr bool kVgaHiddenNameRule = true;
constexpr bool kCgaHiddenNameRule = false;

// The winner line: the lead, the winner's name, the cheer.
constexpr std::string_view kWinnerLead = "WINNER: ";
constexpr std::string_view kWinnerCheer = "!!!";
// The line under the winner's that tells the player, where the screen is
// given back, that a defeat went into the record.
constexpr std::string_view kRecordedRun = "The score record now holds your run.";

std::string winnerLine(std::string_view name)
{
    return std::string(kWinnerLead).append(name).append(kWinnerCheer);
}

// The 4-colour screens set no colour at all: mode 1's own colour 3.
void showCgaWinner(Console& console, std::string_view name)
{
    console.clear();
    console.setMode(1);
    scatterDots(console, kCgaDots, kCgaDotColumns, false);
    console.locate(10, 15);
    console.print(kWinnerLead);
    console.print(name);
    console.printLine(kWinnerCheer);
}

void showVgaWinner(Console& console, std::string_view name)
{
    console.clear();
    console.setMode(12);
    scatterDots(console, kVgaDots, kVgaDotColumns, true);
    flashWinner(console, name);
}

} // namespace

void scatterDots(Console& console, int count, int columns, bool coloured)
{
    for (int dot = 1; dot <= count; ++dot) {
        const auto row = static_cast<int>(roll(console, kDotRows));
        const auto column = static_cast<int>(roll(console, columns));
        const int colour = coloured ? static_cast<int>(roll(console, kColours)) : 0;
        console.locate(row, column);
        if (coloured) {
            console.setColor(colour);
        }
        console.printLine(".");
    }
}

void flashWinner(Console& console, std::string_view name)
{
    for (int pass = 1; pass <= kFlashPasses; ++pass) {
        const auto colour = static_cast<int>(roll(console, kColours));
        console.locate(12, 20);
        console.setColor(colour);
        console.print(kWinnerLead);
        console.print(name);
        console.printLine(kWinnerCheer);
    }
}

void runVictory(GameState& state, Console& console)
{
    const bool cga = state.display == DisplayKind::Cga4;
    if (cga) {
        showCgaWinner(console, state.player.name);
    } else {
        showVgaWinner(console, state.player.name);
    }
    riseAfterVictory(state);
    if (cga) {
        console.locate(20, 1);
        console.printLine("Press any key when you are ready for");
        console.printLine("       your next challenge!");
        console.waitForKey();
        // The next bout's text mode takes its 80 columns from mode 2.
        console.setMode(2);
        return;
    }
    console.locate(16, 15);
    console.setColor(kPromptColour);
    console.printLine("Press any key when you are ready for your next challenge!");
    console.waitForKey();
}

void runDefeat(GameState& state, Console& console)
{
    bool recorded = false;
    if (state.display == DisplayKind::Cga4) {
        showCgaWinner(console, state.opponent.name);
        idle(console, kCgaDefeatPause);
        recorded = ScoreFile::update(console, state, kCgaHiddenNameRule);
    } else {
        showVgaWinner(console, state.opponent.name);
        recorded = ScoreFile::update(console, state, kVgaHiddenNameRule);
    }
    // No key and no mode change: the end gives the start-up screen back,
    // and the screen's words stay behind it, the game's line exactly.
    console.end(winnerLine(state.opponent.name), recorded ? std::string(kRecordedRun) : std::string());
}

} // namespace rqpa
