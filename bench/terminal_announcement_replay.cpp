// ncurses replaying the frames of the main-event announcement in real time,
// the yardstick of bench/terminal_announcement_cost.cpp: the frames the
// terminal device shows (made first, on a virtual clock), each handed to
// ncurses at its own time into /dev/null; the processor time of the whole
// replay. It prints one line:
//   cpu_ms=T frames=N
//   terminal_announcement_replay [16|4]   (the colours of the road; 16)

#include "terminal_announcement_run.h"
#include "terminal_ncurses_writer.h"
#include "terminal_paced_frames.h"

#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

namespace {

double processMilliseconds()
{
    timespec clock{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &clock);
    return static_cast<double>(clock.tv_sec) * 1e3 + static_cast<double>(clock.tv_nsec) / 1e6;
}

timespec after(const timespec& start, rqpa::Duration offset)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(offset).count();
    timespec at = start;
    at.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    at.tv_nsec += static_cast<long>(ns % 1'000'000'000);
    if (at.tv_nsec >= 1'000'000'000) {
        at.tv_nsec -= 1'000'000'000;
        ++at.tv_sec;
    }
    return at;
}

} // namespace

int main(int argc, char** argv)
{
    const bool four = argc > 1 && std::string_view(argv[1]) == "4";
    std::vector<std::pair<rqpa::Instant, rqpa::TerminalFrame>> frames;
    bool counting = false;
    {
        rqpa::bench::PacedFrames device([&](const rqpa::TerminalFrame& frame, rqpa::Instant at) {
            if (counting) {
                frames.emplace_back(at, frame);
            }
        });
        rqpa::Console console(device);
        rqpa::GameState game =
            rqpa::bench::announcementGame(four ? rqpa::DisplayKind::Cga4 : rqpa::DisplayKind::Vga16);
        rqpa::bench::showCreationScreen(console);
        device.flush();
        counting = true;
        rqpa::runAnnouncement(game, console);
        device.flush();
    }
    if (frames.empty()) {
        std::fprintf(stderr, "terminal_announcement_replay: no frames\n");
        return 1;
    }
    rqpa::bench::NcursesWriter ncurses(false);
    const rqpa::Instant first = frames.front().first;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const double before = processMilliseconds();
    for (const auto& [at, frame] : frames) {
        const timespec when = after(start, at - first);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
        }
        ncurses.write(frame);
    }
    const double spent = processMilliseconds() - before;
    std::printf("cpu_ms=%.3f frames=%zu\n", spent, frames.size());
    return 0;
}
