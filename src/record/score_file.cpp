#include "record/score_file.h"

#include "core/roster.h"

#include <string_view>

namespace rqpa {
std::string ScoreFile::storedForm(std::string_view name)
{
    // A plain field reads to the next comma: a name with one would come
    // back split, and every field after it one place on (the date read as
    // the level). A name with blanks at its ends is written as it is held,
    // and reads back without them, as the title has always shown it.
    const bool splits = name.find(',') != std::string_view::npos;
    // A quoted field reads to the next double quote, so a name that holds
    // one cannot be quoted; no form of it survives the field rules, and it
    // is kept as it always was (one that begins with a double quote is read
    // as a quoted field either way).
    const bool quotable = name.find('"') == std::string_view::npos;
    if (!splits || !quotable) {
        return std::string(name);
    }
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    quoted += name;
    quoted += '"';
    return quoted;
}

ScoreRecord ScoreFile::readBanner(Console& console)
{
    ScoreRecord record;
    console.openForInput(kScoreFileName);
    console.readField(record.playerName);
    console.readField(record.opponentName);
    console.readField(record.date);
    console.close();
    return record;
}

bool ScoreFile::update(Console& console, const GameState& state, bool hiddenNameRule)
{
    // From the read to the write no other game's update comes between: two
    // games that end together decide one after the other, each on the
    // record as the other left it, so the better run stands.
    const Console::FileHold hold = console.holdFile(kScoreFileName);
    ScoreRecord stored;
    console.openForInput(kScoreFileName);
    console.readField(stored.playerName);
    console.readField(stored.opponentName);
    console.readField(stored.date);
    console.readField(stored.level);
    console.close();

    // Equal levels go on: the newer defeat replaces the record.
    if (state.level < stored.level) {
        return false;
    }
    if (hiddenNameRule && state.player.name == kChampionBoutName) {
        return false;
    }

    // The console replaces the record whole at the close
    // (console/file_replacement.h), so a failed write leaves the old record.
    console.openForOutput(kScoreFileName);
    console.writeLine(storedForm(state.player.name));
    console.writeLine(storedForm(state.opponent.name));
    console.writeLine(console.date());
    console.writeLine(state.level);
    console.close();
    return true;
}

} // namespace rqpa
