#pragma once
// The main-event announcement as the benchmarks play it: a new game of the
// 16-colour or the 4-colour road, from the text screen that creation
// leaves. Written with the console's and the game's calls alone, so that
// bench/terminal_announcement_cost.sh builds it against an earlier build of
// the game too.

#include "console/console.h"
#include "core/game_state.h"
#include "core/roster.h"
#include "screens/announcement.h"

namespace rqpa::bench {

inline GameState announcementGame(DisplayKind display)
{
    GameState game;
    game.display = display;
    game.player.name = "Bench Presser";
    loadOpponent(game);
    return game;
}

// The text screen creation leaves: the introduction and the summary.
inline void showCreationScreen(Console& console)
{
    console.clear();
    console.setMode(0);
    console.locate(2, 5);
    console.setColor(11);
    console.printLine("This game is based on the Rattle's Quarry Wrestling Federation, a fantasy");
    console.printLine("wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!");
    console.setColor(13);
    console.printLine();
    console.printLine("What is your wrestler's name? Bench Presser");
    console.setColor(10);
    console.printLine();
    console.printLine("You have 30 pts. to put between Hit Points and Dexterity.");
    console.printLine("How many points for Hit Points? 15");
    console.setColor(12);
    console.printLine();
    console.printLine("Wrestler  : Bench Presser");
    console.printLine("Hit Points: 15 ");
    console.printLine("Dexterity : 15 ");
    console.printLine("Is this correct? y");
}

} // namespace rqpa::bench
