#pragma once
// The order of a run: which phase follows which. This is the game's
// composition root, the one place that knows every screen (screens/) and
// the rules they stand on (core/); nothing in core or the screens looks
// back up here, so the arrows run one way: app -> screens -> core ->
// console.

#include "console/console.h"

namespace rqpa {

// The whole run, from the display question to the end of the program. It
// does not return: every run ends inside a phase through Console::end.
[[noreturn]] void runGame(Console& console);

} // namespace rqpa
