#pragma once
// One bout between the player's wrestler and the opponent of the level: the
// health of both, who moves first, the turns with their landing rule and
// damage, and the end when a finishing move lands on a worn-out wrestler.

#include "console/console.h"
#include "core/commentary.h"
#include "core/game_state.h"
#include "core/phase.h"

namespace rqpa {

// What follows a turn: the side that moves next, or the end of the bout.
enum class AfterTurn {
    PlayerMoves,
    OpponentMoves,
    Victory, // the player's finishing move ended it
    Defeat,  // the opponent's finishing move ended it
};

class BoutEngine {
public:
    explicit BoutEngine(Console& console) : console_(console), commentary_(console) {}

    // The whole bout, from the cleared text screen to the key that follows
    // the finishing narration: Phase::Victory or Phase::Defeat. The
    // transcript stays on the screen.
    Phase run(GameState& state);

    // One turn of the opponent: a rolled move against the player.
    AfterTurn opponentTurn(GameState& state);
    // One turn of the player: a typed move against the opponent. A refused
    // repeat gives the turn back to the player.
    AfterTurn playerTurn(GameState& state);

private:
    // A landed ordinary move of the side `attacker`: named, remarked on, and
    // its damage taken from the defender's health.
    void land(GameState& state, std::string_view attacker, std::string_view defender, float& defenderHealth);
    AfterTurn block(std::string_view defender, std::string_view attacker, AfterTurn next);

    Console& console_;
    Commentary commentary_;
};

} // namespace rqpa
