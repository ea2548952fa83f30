#pragma once
// The one-record score file "highscor.rqp": the wrestler who got furthest up
// the ladder before losing, the opponent who stopped them, the date and the
// level. Read at every title, rewritten only at a defeat.

#include "console/console.h"
#include "core/game_state.h"

#include <string>
#include <string_view>

namespace rqpa {

inline constexpr std::string_view kScoreFileName = "highscor.rqp";

struct ScoreRecord {
    std::string playerName;
    std::string opponentName;
    std::string date;
    float level = 0;
};

struct ScoreFile {
    // The first three fields, for the title's banner (the level is not read).
    static ScoreRecord readBanner(Console& console);
    // Reads the stored record and replaces it with this run's when the level
    // reached is at least the stored one; with the hidden-name rule on, the
    // hidden wrestler name "bimzek" is never written. True when it wrote.
    static bool update(Console& console, const GameState& state, bool hiddenNameRule);

    // How a name is written as a field of the record: between double quotes
    // when the field rules would split it (a comma in it) and quoting can
    // help (it holds no double quote); otherwise byte for byte, blanks at
    // its ends included.
    static std::string storedForm(std::string_view name);
};

} // namespace rqpa
