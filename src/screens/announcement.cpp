#include "screens/announcement.h"

#include "core/dice.h"

namespace rqpa {
namespace {

constexpr int kFlashPasses = 150;
// A colour roll of 15 gives 1..15: never black on the black screen.
constexpr int kFlashColours = 15;

// Mode 1: black background, the cyan-magenta-white palette (only the
// lowest bit of 13 counts). The texts keep the mode's own colour.
constexpr int kCgaBackground = 0;
constexpr int kCgaPalette = 13;
constexpr long kCgaPause = 10000;

void announceVga(const GameState& state, Console& console)
{
    console.clear();
    console.setMode(12);
    flashLine(console, 3, 28, "MAIN EVENT:");
    flashLine(console, 10, 28, state.opponent.name);
    flashLine(console, 15, 34, "vs.");
    flashLine(console, 20, 28, state.player.name);
}

void announceCga(const GameState& state, Console& console)
{
    console.clear();
    console.setMode(1);
    console.setCgaColors(kCgaBackground, kCgaPalette);
    console.locate(2, 13);
    console.printLine("MAIN EVENT:");
    console.locate(5, 12);
    console.printLine(state.opponent.name);
    console.locate(10, 14);
    console.printLine("vs.");
    console.locate(15, 12);
    console.printLine(state.player.name);
    idle(console, kCgaPause);
    // Mode 2's 80 columns carry over to the bout's text mode; straight from
    // mode 1 it would get only 40.
    console.setMode(2);
}

} // namespace

void flashLine(Console& console, int row, int column, std::string_view text)
{
    for (int pass = 1; pass <= kFlashPasses; ++pass) {
        const auto colour = static_cast<int>(roll(console, kFlashColours));
        console.setColor(colour);
        console.locate(row, column);
        console.printLine(text);
    }
}

void runAnnouncement(GameState& state, Console& console)
{
    if (state.display == DisplayKind::Cga4) {
        announceCga(state, console);
    } else {
        announceVga(state, console);
    }
}

} // namespace rqpa
