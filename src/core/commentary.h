#pragma once
// The ringside commentary of a bout: turn headers, the move menu, the
// play-by-play man Pembrey, the colour man Tolley, the finishing sequences
// and the pause. Every line goes at the cursor; the console scrolls, so a
// bout reads as one running transcript. Names go out as pieces of their own,
// so the console's print rule decides where a long one starts.

#include "console/console.h"

#include <string_view>

namespace rqpa {

class Commentary {
public:
    explicit Commentary(Console& console) : console_(console) {}

    // Yellow: a blank line, then "<name>'s turn".
    void turnHeader(std::string_view name);
    // Light magenta: the twelve lines of move choices; the move question
    // follows on the next row.
    void moveMenu();
    // The refusal of a repeated move, still in the menu's colour.
    void sameMove();
    // Bright white: the play-by-play line of a landed move.
    void landed(std::string_view attacker, std::string_view moveName, std::string_view defender);
    // One of Tolley's seven remarks, chosen by a roll of 7 drawn now.
    void remark(std::string_view attacker, std::string_view defender);
    // Bright white: the defender blocks the attacker's move.
    void blocked(std::string_view defender, std::string_view attacker);
    // The opponent pins the player.
    void opponentFinish(std::string_view opponent, std::string_view finisher, std::string_view player);
    // The player pins the opponent.
    void playerFinish(std::string_view player);
    // "Press any key to continue..." and a key, which is thrown away.
    void pause();

private:
    Console& console_;
};

} // namespace rqpa
