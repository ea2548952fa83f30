#pragma once
// Everything one run of the game remembers.
//
// The rules over it live beside it in core/: roster.h the ladder and the
// rise after a victory, points.h the share of points at creation, moves.h
// the move table, bout.h the turns and their landing rule, commentary.h
// what the announcers say, dice.h the rolls and pauses. The screens
// (screens/) show them; app/flow.cpp orders the phases.

#include <optional>
#include <string>

namespace rqpa {

// The presentation of the screens between bouts, chosen at the title.
enum class DisplayKind {
    Vga16, // 16 colours, display mode 12
    Cga4,  // 4 colours, display mode 1
};

struct PlayerRecord {
    std::string name;
    float hitPoints = 0;
    float dexterity = 0;
    float health = 0;
    float lastMove = 0; // the last accepted move of the run, never reset between bouts
};

struct OpponentRecord {
    std::string name;
    float hitPoints = 0; // the roster's; tripled at the bout start, then the health
    float dexterity = 0;
    std::string finisher;
};

struct GameState {
    float level = 0; // rung of the ladder 0..6; 7 is the championship
    std::optional<DisplayKind> display; // set once by the title
    PlayerRecord player;
    OpponentRecord opponent;
    float move = 0;       // move number of the current turn
    std::string moveName; // the last landed move that had a name, either side
    float damage = 0;     // and its damage
};

} // namespace rqpa
