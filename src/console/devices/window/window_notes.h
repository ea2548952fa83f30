#pragma once
// What the window tells a player who never sees its standard output: one
// started from the desktop menu, whose output goes nowhere a person reads.
// The lines that a shell would show (where the record lives, that the
// record now holds the run) come to that player in a message box over the
// window.

#include <string>
#include <string_view>

struct SDL_Window;

namespace rqpa {

// True when nobody reads the standard output: it is closed, or no terminal
// but a device (/dev/null) or a socket (a desktop's journal), as a desktop
// menu starts a program. A file or a pipe is someone's to read.
bool outputUnseen();

// Shows `text` (UTF-8, a line a '\n') in a message box over `window`, until
// the player closes it. False where no box could be shown.
bool showNote(SDL_Window* window, const std::string& text);

// The program's line on the standard error: "rqpa-window: WORDS".
void tellOnStandardError(std::string_view words);

} // namespace rqpa
