#include "app/flow.h"

#include "core/bout.h"
#include "core/phase.h"
#include "core/roster.h"
#include "screens/announcement.h"
#include "screens/celebration.h"
#include "screens/championship.h"
#include "screens/creation.h"
#include "screens/title.h"

namespace rqpa {

void runGame(Console& console)
{
    console.seedFromClock();
    GameState state;
    Phase phase = Phase::Title;
    for (;;) {
        switch (phase) {
        case Phase::Title:
            runTitle(state, console);
            phase = Phase::Creation;
            break;
        case Phase::Creation:
            runCreation(state, console);
            phase = Phase::Selection;
            break;
        case Phase::Selection:
            loadOpponent(state);
            phase = state.level == kChampionshipLevel ? Phase::Championship : Phase::Announcement;
            break;
        case Phase::Announcement:
            runAnnouncement(state, console);
            phase = Phase::Bout;
            break;
        case Phase::Bout:
            phase = BoutEngine(console).run(state);
            break;
        case Phase::Victory:
            runVictory(state, console);
            phase = Phase::Selection;
            break;
        case Phase::Defeat:
            runDefeat(state, console); // ends the program
        case Phase::Championship:
            runChampionship(state, console); // ends the program
        }
    }
}

} // namespace rqpa
