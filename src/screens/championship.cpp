/*
 * Shows the ending for a player who has become champion: framed screen, background tune, two
 * announcements with pauses, then a report built around the player's name. runChampionship picks
 * one of two layouts by the display kind, waits for a key and ends the program. Both layouts work
 * through the Console's running mode, colour and cursor, so the order of their calls decides what
 * appears where.
 */
#include "screens/championship.h"

#include "core/dice.h"
#include "screens/title.h"

#include <string_view>

namespace rqpa {
namespace {

// Background: the texts and pauses go on while it plays.
constexpr std::string_view kChampionTune = "mbo4c8c16c16c8c8e8e16e16e8e8g8g16g16g8g8o5c8c16c16c8c8o4c8e8g8o5c8";
// Goes out as a piece of its own. The console moves a piece that does not fit the rest of its row
// to the next one, so joining or splitting pieces can move a line break.
constexpr std::string_view kQuote = "\"";

constexpr long kAfterExclamation = 4000;
constexpr long kAfterProclamation = 5000;

void showVgaEnding(Console& console, std::string_view name)
{
    console.clear();
    console.setMode(12);
    // The outlines must match the mode just set: the largest 16-colour one reaches x 601 and y
    // 451, inside mode 12's 640 by 480 but far outside mode 1's 320 by 200.
    drawFrames(console, DisplayKind::Vga16);
    console.play(kChampionTune);

    console.setColor(10);
    console.locate(10, 15);
    console.printLine("I can't believe it!");
    idle(console, kAfterExclamation);

    console.setColor(11);
    console.locate(12, 17);
    console.print(name);
    console.printLine(" is the new Heavyweight Champion!");
    idle(console, kAfterProclamation);

    console.setColor(15);
    console.locate(16, 8);
    console.print(name);
    console.printLine(" became the new RQPA Heavyweight Champion");

    console.locate(17, 8);
    console.print("on ");
    // Today's date as it is when this row goes up, after both pauses.
    console.print(console.date());
    console.print(". Rollo Pembrey & Ferdy ");
    console.print(kQuote);
    console.print("The Quill");
    console.print(kQuote);
    console.printLine(" Tolley");

    console.locate(18, 8);
    console.print("report that ");
    // The row with the least room for the name: 12 characters stand before it and 41 after it, so
    // 20 still fit, 8 + 12 + 20 + 41 - 1 = 80.
    console.print(name);
    console.printLine(" won fair and square against former champ");

    console.locate(19, 8);
    console.print("Glorious Paladin. Paladin said, ");
    console.print(kQuote);
    console.printLine("He gave a good fight. He is");

    console.locate(20, 8);
    console.print("a worthy champion.");
    console.printLine(kQuote);
}

// Mode 1 keeps its start-up colour for everything. From the report on, each
// row starts where the line end before it left the cursor.
void showCgaEnding(Console& console, std::string_view name)
{
    console.clear();
    console.setMode(1);
    drawFrames(console, DisplayKind::Cga4);
    console.play(kChampionTune);

    console.locate(5, 5);
    console.printLine("I can't believe it!");
    idle(console, kAfterExclamation);

    console.locate(7, 7);
    console.print(name);
    // These 33 characters stay on row 7 only after a name of one character (7 + 1 + 33 - 1 = 40);
    // after a longer one they start row 8.
    console.printLine(" is the new Heavyweight Champion!");
    idle(console, kAfterProclamation);

    console.locate(12, 1);
    console.print(name);
    console.printLine(" became the new");

    console.print("RQPA Heavyweight Champion on ");
    console.print(console.date());
    console.printLine(".");

    console.print("Rollo Pembrey & Ferdy ");
    console.print(kQuote);
    console.print("The Quill");
    console.print(kQuote);
    console.printLine(" Tolley");

    console.print("report that ");
    console.printLine(name);
    // Exactly 40 characters, the full width of a mode 1 row.
    console.printLine("won fair and square against former champ");
    console.printLine("Glorious Paladin. Paladin said,");

    console.print(kQuote);
    console.printLine("He gave a good fight. He is a");

    console.print("worthy champion.");
    console.printLine(kQuote);
}

} // namespace

void runChampionship(GameState& state, Console& console)
{
    if (state.display == DisplayKind::Cga4) {
        showCgaEnding(console, state.player.name);
    } else {
        showVgaEnding(console, state.player.name);
    }
    console.waitForKey();
    // Must stay the last call: the function is declared noreturn, so control may not come back
    // from here.
    console.end();
}

} // namespace rqpa
