// The processor time of the whole game while the terminal plays the
// main-event announcement: the real terminal device, in real time, over a
// pipe that brings no keys and into /dev/null, every thread's time from the
// announcement's first step to its last. It prints one line:
//   cpu_ms=T
// bench/terminal_announcement_cost.sh runs it beside the same program
// built against an earlier build of the game, and beside ncurses replaying
// the same frames (bench/terminal_announcement_replay.cpp). TERM and
// COLORTERM say how the device sends colours, as they do for the game.
//   terminal_announcement_cost [16|4]   (the colours of the road; 16)

#include "terminal_announcement_run.h"

#include "console/devices/terminal/terminal_device.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

double processMilliseconds()
{
    timespec clock{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &clock);
    return static_cast<double>(clock.tv_sec) * 1e3 + static_cast<double>(clock.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const bool four = argc > 1 && std::string_view(argv[1]) == "4";
    int keys[2] = {-1, -1};
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (::pipe(keys) != 0 || output < 0) {
        std::perror("terminal_announcement_cost");
        return 1;
    }
    double spent = 0;
    {
        rqpa::TerminalDevice device(keys[0], output);
        rqpa::Console console(device);
        rqpa::GameState game =
            rqpa::bench::announcementGame(four ? rqpa::DisplayKind::Cga4 : rqpa::DisplayKind::Vga16);
        rqpa::bench::showCreationScreen(console);
        const double start = processMilliseconds();
        rqpa::runAnnouncement(game, console);
        spent = processMilliseconds() - start;
    }
    std::printf("cpu_ms=%.3f\n", spent);
    ::close(keys[0]);
    ::close(keys[1]);
    ::close(output);
    return 0;
}
