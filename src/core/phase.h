#pragma once
// The stages of a run and the one entry that runs the whole run.

#include "console/console.h"

namespace rqpa {

enum class Phase {
    Title,
    Creation,
    Selection,
    Announcement,
    Bout,
    Victory,
    Defeat,
    Championship,
};

// The whole run, from the display question to the end of the program. It
// does not return: every run ends inside a phase through Console::end.
[[noreturn]] void runGame(Console& console);

} // namespace rqpa
