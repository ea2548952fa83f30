#include "console/devices/window/window_notes.h"

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace rqpa {

bool outputUnseen()
{
    // A desktop's menu hands a program /dev/null or a socket to its journal;
    // a file or a pipe has someone (a script, a log) to read it.
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0) {
        return true;
    }
    return ::isatty(STDOUT_FILENO) == 0 && (S_ISCHR(output.st_mode) || S_ISSOCK(output.st_mode));
}

bool showNote(SDL_Window* window, const std::string& text)
{
    // Not on SDL's drivers without a screen: nobody would close the box.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") {
        return false;
    }
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "RQPA", text.c_str(), window) == 0;
}

void tellOnStandardError(std::string_view words)
{
    // Nowhere left to tell of a failure here.
    std::fprintf(stderr, "rqpa-window: %.*s\n", static_cast<int>(words.size()), words.data());
}

} // namespace rqpa
