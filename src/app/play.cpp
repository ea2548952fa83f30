#include "app/play.h"

#include "console/console.h"
#include "app/flow.h"

#include <csignal>
#include <new>

namespace rqpa {

int playGame(Device& device)
{
    Console console(device);
    try {
        runGame(console);
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const std::bad_alloc&) {
        try {
            console.fatal(ConsoleError::OutOfMemory);
        } catch (const ProgramEnd& end) {
            return end.status;
        }
    }
    return 1;
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace rqpa
