#include "screens/creation.h"

#include "core/points.h"
#include "core/roster.h"

#include <string_view>

namespace rqpa {
namespace {

constexpr std::string_view kNoName = "Unknown";

constexpr int kIntroColour = 11;
constexpr int kNameColour = 13;
constexpr int kPointsColour = 10;
constexpr int kSummaryColour = 12;

constexpr std::string_view kQuote = "\"";

// The league in five rows; each nickname stands between quote marks that
// go out as pieces of their own.
void showIntroduction(Console& console)
{
    console.locate(2, 5);
    console.setColor(kIntroColour);
    console.printLine("This game is based on the Rattle's Quarry Wrestling Federation, a fantasy");
    console.printLine("wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!");
    console.print("You will fight RQPA greats such as: The Glorious Paladin, Cole ");
    console.print(kQuote);
    console.print("The Adder");
    console.printLine(kQuote);
    console.print("Vantrel, Hal ");
    console.print(kQuote);
    console.print("The Forge");
    console.print(kQuote);
    console.printLine(" Brackman, and others. You have 7 wrestlers to go");
    console.printLine("through, then you will become Heavyweight Champion!");
}

void askName(GameState& state, Console& console)
{
    console.setColor(kNameColour);
    console.printLine("");
    state.player.name = console.inputText("What is your wrestler's name");
    if (state.player.name == kChampionshipName) {
        state.level = kChampionshipPreset;
    }
    if (state.player.name == kChampionBoutName) {
        state.level = kChampionBoutPreset;
    }
    if (state.player.name.empty()) {
        state.player.name = kNoName;
    }
}

[[noreturn]] void refuseShare(Console& console)
{
    console.printLine("Come back when you want to be realistic.");
    console.end();
}

// The share of points (its rule is in core/points.h); the program ends
// here for one the rule refuses.
void askHitPoints(GameState& state, Console& console)
{
    console.setColor(kPointsColour);
    console.printLine("");
    console.printLine("You have 30 pts. to put between Hit Points and Dexterity.");
    const auto hitPoints = hitPointsOfShare(console.inputNumber("How many points for Hit Points"));
    if (!hitPoints) {
        refuseShare(console);
    }
    state.player.hitPoints = *hitPoints;
    state.player.dexterity = dexterityOfShare(*hitPoints);
}

void showSummary(const GameState& state, Console& console)
{
    console.setColor(kSummaryColour);
    console.printLine("");
    console.print("Wrestler  : ");
    console.printLine(state.player.name);
    console.print("Hit Points:");
    console.printNumberLine(state.player.hitPoints);
    console.print("Dexterity :");
    console.printNumberLine(state.player.dexterity);
}

} // namespace

void runCreation(GameState& state, Console& console)
{
    // Only a lone lower-case "n" refuses; every other answer accepts. The
    // level stays as it is on a new pass, so a preset survives it.
    for (;;) {
        console.clear();
        console.setMode(0);
        showIntroduction(console);
        askName(state, console);
        askHitPoints(state, console);
        showSummary(state, console);
        if (console.inputText("Is this correct") != "n") {
            return;
        }
    }
}

} // namespace rqpa
