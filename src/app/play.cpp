#include "app/play.h"

#include "app/command_line.h"
#include "app/flow.h"
#include "console/console.h"

#include <csignal>
#include <new>
#include <pthread.h>
#include <sys/prctl.h>

namespace rqpa {

int playGame(Device& device, const std::filesystem::path& folder, PlayOptions options)
{
    ConsoleOptions consoleOptions{folder, nullptr};
    consoleOptions.recording = options.recording;
    consoleOptions.game = std::string(programVersion());
    consoleOptions.replayFiles = options.replayFiles;
    consoleOptions.replayFileErrors = options.replayFileErrors;
    Console console(device, std::move(consoleOptions));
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

int endProcess(int status)
{
    const int signal = status - 128;
    if (signal > 0 && signal < NSIG && signal != SIGKILL && signal != SIGSTOP) {
        // Its default action, not a handler left over; and not held back
        // in this thread, so that it ends the process here.
        std::signal(signal, SIG_DFL);
        // The game has ended and given everything back: no core file, as
        // for SIGQUIT (Ctrl-\), whose default action would leave one.
#ifndef __EMSCRIPTEN__ // the page has no process to dump
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(signal);
    }
    return status;
}

} // namespace rqpa
