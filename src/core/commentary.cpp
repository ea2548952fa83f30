/*
 * Prints the announcers' lines of a bout and waits for a key between them. The console's colour is
 * the state the methods share: turnHeader, moveMenu, landed, blocked and the two finishes set it,
 * while sameMove, remark and pause print in whatever was set last. So the order of calls matters:
 * remark belongs after landed, and pause comes last.
 */
#include "core/commentary.h"

#include "core/dice.h"

#include <array>

namespace rqpa {
namespace {

constexpr int kMenuColour = 13;
constexpr int kHeaderColour = 14;
constexpr int kAnnouncerColour = 15;

constexpr std::string_view kPlayByPlay = "Pembrey: ";
constexpr std::string_view kColourMan = "Tolley: ";
// The cover line of the opponent's sequence lines up under the announcer's words.
constexpr std::string_view kUnderPlayByPlay = "         ";
// "Pembrey: " is 9 characters, so the indent is 9 spaces; a new name of another length stops the
// build until the indent follows.
static_assert(kUnderPlayByPlay.size() == kPlayByPlay.size());

// The size is part of the type: a thirteenth line fails to compile, while a missing one would
// print as an extra blank line.
constexpr std::array<std::string_view, 12> kMenu{
    "",
    "Move choices:",
    "1 or 2: Punch",
    "3 or 4: Kick",
    "5 or 6: Head Smash",
    "7 or 8: Trip",
    "9 or 10: Leg Sweep",
    "11 or 12: Clothesline",
    "13 or 14: Shoulder Block",
    "15 or 16: Elbow",
    "17: FINISHING MOVE",
    "",
};

} // namespace

void Commentary::turnHeader(std::string_view name)
{
    console_.setColor(kHeaderColour);
    console_.printLine("");
    console_.print(name);
    console_.printLine("'s turn");
}

void Commentary::moveMenu()
{
    console_.setColor(kMenuColour);
    for (const std::string_view line : kMenu) {
        console_.printLine(line);
    }
}

// There is no pause here: the bout goes straight back to the player's turn, and the header and
// menu print again.
void Commentary::sameMove() { console_.printLine("Don't do the same move."); }

// For a number without a row, such as 20, the bout passes the name of the last move that had one.
void Commentary::landed(std::string_view attacker, std::string_view moveName, std::string_view defender)
{
    console_.setColor(kAnnouncerColour);
    console_.printLine("");
    console_.print(kPlayByPlay);
    console_.print(attacker);
    console_.print(" does a ");
    console_.print(moveName);
    console_.print(" on ");
    console_.print(defender);
    console_.printLine("!");
}

void Commentary::remark(std::string_view attacker, std::string_view defender)
{
    // Tolley speaks in the colour the play-by-play line left.
    switch (static_cast<int>(roll(console_, 7))) {
    // The roll is a whole number, so the cast loses nothing: a random value of 0.5 gives
    // floor(3.5) + 1 = 4.
    case 1:
        console_.printLine("Tolley: That MUST hurt!");
        break;
    case 2:
        console_.printLine("Tolley: He can do THAT?");
        break;
    case 3:
        console_.printLine("Tolley: What a moron!");
        break;
    case 4:
        console_.print(kColourMan);
        console_.print(attacker);
        console_.printLine(" will win.");
        break;
    case 5:
        console_.print(kColourMan);
        console_.print(defender);
        console_.printLine(" will lose.");
        break;
    case 6:
        console_.printLine("Tolley: This is a dumb match.");
        break;
    default: // 7, the last of the roll
        console_.printLine("Tolley: Zzzzzzzzzzzzz...");
        break;
    }
}

// Also announces turns the block roll did not decide: a typed 0, and a finishing move that lands
// too early.
void Commentary::blocked(std::string_view defender, std::string_view attacker)
{
    console_.setColor(kAnnouncerColour);
    console_.printLine("");
    console_.print(kPlayByPlay);
    console_.print(defender);
    console_.print(" blocks ");
    console_.print(attacker);
    console_.printLine("'s move!");
}

void Commentary::opponentFinish(std::string_view opponent, std::string_view finisher, std::string_view player)
{
    console_.setColor(kAnnouncerColour);
    console_.printLine("");
    console_.print(kPlayByPlay);
    console_.print(opponent);
    console_.printLine(" is setting him up!");
    console_.printLine("Tolley: He's gonna do it!");
    console_.print(kPlayByPlay);
    console_.print(finisher);
    console_.print(" ON ");
    console_.print(player);
    console_.printLine("!!!");
    console_.print(kUnderPlayByPlay);
    console_.print(opponent);
    console_.printLine(" covers! 1...2...3!!!");
}

// Takes no finisher, since the player's record holds none.
void Commentary::playerFinish(std::string_view player)
{
    console_.setColor(kAnnouncerColour);
    console_.printLine("");
    console_.print(kPlayByPlay);
    console_.print(player);
    console_.printLine(" covers! 1...2...3!!!");
    console_.print(kColourMan);
    console_.print(player);
    console_.printLine(" wins again!");
}

void Commentary::pause()
{
    console_.printLine("Press any key to continue...");
    console_.waitForKey();
}

} // namespace rqpa
