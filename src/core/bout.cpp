#include "core/bout.h"

#include "core/dice.h"
#include "core/moves.h"

namespace rqpa {
namespace {

// A wrestler at this health or below can be finished; below it the opponent
// goes for nothing but the finishing move.
constexpr float kFinishableHealth = 10;

// The first-turn roll of 30 that gives the player the first move.
constexpr float kPlayerFirstFrom = 15;

constexpr int kOpeningColour = 13;

// A move lands when the block roll of 50 falls below this: the defender's
// dexterity helps the attacker, a high move number hurts him.
float landingThreshold(float defenderDexterity, float move) { return 2 * defenderDexterity - move; }

} // namespace

Phase BoutEngine::run(GameState& state)
{
    console_.clear();
    console_.setMode(0);
    // The flow reloads the opponent's row before every bout, so the tripling
    // never compounds.
    state.player.health = state.player.hitPoints * 3;
    state.opponent.hitPoints = state.opponent.hitPoints * 3;

    console_.setColor(kOpeningColour);
    console_.print(state.opponent.name);
    console_.printLine(" awaits you on the opposite side of the ring.");

    AfterTurn next = roll(console_, 30) >= kPlayerFirstFrom ? AfterTurn::PlayerMoves : AfterTurn::OpponentMoves;
    for (;;) {
        switch (next) {
        case AfterTurn::PlayerMoves:
            next = playerTurn(state);
            break;
        case AfterTurn::OpponentMoves:
            next = opponentTurn(state);
            break;
        case AfterTurn::Victory:
            return Phase::Victory;
        case AfterTurn::Defeat:
            return Phase::Defeat;
        }
    }
}

AfterTurn BoutEngine::opponentTurn(GameState& state)
{
    PlayerRecord& player = state.player;
    const OpponentRecord& opponent = state.opponent;

    commentary_.turnHeader(opponent.name);
    state.move = roll(console_, 17);
    const float blockRoll = roll(console_, 50);
    const float threshold = landingThreshold(player.dexterity, state.move);
    // A worn-out player only ever faces the finishing move, with the odds of
    // the move that was rolled.
    if (player.health < kFinishableHealth) {
        state.move = MoveTable::finishingMove;
    }
    if (blockRoll >= threshold) {
        return block(player.name, opponent.name, AfterTurn::PlayerMoves);
    }
    if (state.move == MoveTable::finishingMove) {
        if (player.health <= kFinishableHealth) {
            commentary_.opponentFinish(opponent.name, opponent.finisher, player.name);
            commentary_.pause();
            return AfterTurn::Defeat;
        }
        // Too early: the player shakes it off as if he had blocked it.
        return block(player.name, opponent.name, AfterTurn::PlayerMoves);
    }
    // A roll of 1 to 16 always names a row.
    land(state, opponent.name, player.name, player.health);
    return AfterTurn::OpponentMoves;
}

AfterTurn BoutEngine::playerTurn(GameState& state)
{
    PlayerRecord& player = state.player;
    OpponentRecord& opponent = state.opponent;

    commentary_.turnHeader(player.name);
    commentary_.moveMenu();
    state.move = console_.inputNumber("Which move");
    // The repeat test comes first: while the last move is still 0, a 0 is a
    // repeat, not a block.
    if (state.move == player.lastMove) {
        commentary_.sameMove();
        return AfterTurn::PlayerMoves;
    }
    if (state.move == 0) {
        return block(opponent.name, player.name, AfterTurn::OpponentMoves);
    }
    // Counted before the roll: a blocked move is still the last move.
    player.lastMove = state.move;
    const float blockRoll = roll(console_, 50);
    const float threshold = landingThreshold(opponent.dexterity, state.move);
    if (blockRoll >= threshold) {
        return block(opponent.name, player.name, AfterTurn::OpponentMoves);
    }
    if (state.move == MoveTable::finishingMove) {
        if (opponent.hitPoints <= kFinishableHealth) {
            commentary_.playerFinish(player.name);
            commentary_.pause();
            return AfterTurn::Victory;
        }
        return block(opponent.name, player.name, AfterTurn::OpponentMoves);
    }
    land(state, player.name, opponent.name, opponent.hitPoints);
    return AfterTurn::PlayerMoves;
}

void BoutEngine::land(GameState& state, std::string_view attacker, std::string_view defender, float& defenderHealth)
{
    // A number that matches no move repeats the last named move, whoever made
    // it and in whichever bout.
    if (const auto row = MoveTable::lookup(state.move)) {
        state.moveName = row->name;
        state.damage = row->damage;
    }
    commentary_.landed(attacker, state.moveName, defender);
    commentary_.remark(attacker, defender);
    // The damage counts once the announcers have had their say.
    defenderHealth = defenderHealth - state.damage;
    commentary_.pause();
}

AfterTurn BoutEngine::block(std::string_view defender, std::string_view attacker, AfterTurn next)
{
    commentary_.blocked(defender, attacker);
    commentary_.pause();
    return next;
}

} // namespace rqpa
