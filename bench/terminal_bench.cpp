// The terminal device at work, in real time:
//   Announcement  the bytes the terminal gets for the 16-colour main-event
//                 announcement (4 rows x 150 flashing passes) through the
//                 console, with the device writing to a file in place of a
//                 terminal, and how many frames they came in;
//   WaitForKey    the processor time the whole process (the open speaker's
//                 threads and SDL's included) uses while the device waits
//                 one second for a key that never comes, on a pipe with no
//                 input.

#include "console/console.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/devices/terminal/terminal_codes.h"
#include "console/devices/terminal/terminal_device.h"
#include "core/game_state.h"
#include "screens/announcement.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A pipe nobody writes to: input that never comes.
struct SilentInput {
    int ends[2] = {-1, -1};
    SilentInput()
    {
        if (::pipe(ends) != 0) {
            std::abort();
        }
    }
    ~SilentInput()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    SilentInput(const SilentInput&) = delete;
    SilentInput& operator=(const SilentInput&) = delete;
};

std::string contentsOf(int fd)
{
    std::string text;
    char buffer[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::size_t countOf(const std::string& text, std::string_view what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// The SGR sequences (ESC [ digits and semicolons m) in the bytes.
std::size_t colourCodesIn(const std::string& text)
{
    std::size_t count = 0;
    const std::string_view csi = rqpa::escape::kCsi;
    for (auto at = text.find(csi); at != std::string::npos; at = text.find(csi, at + csi.size())) {
        std::size_t end = at + csi.size();
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) {
            ++end;
        }
        count += end < text.size() && text[end] == 'm' ? 1 : 0;
    }
    return count;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Announcement(benchmark::State& state)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state) {
        state.PauseTiming();
        SilentInput input;
        char path[] = "/tmp/rqpa-terminal-bench-XXXXXX";
        const int output = ::mkstemp(path);
        ::unlink(path);
        rqpa::GameState game;
        game.display = rqpa::DisplayKind::Vga16;
        game.opponent.name = "Cole Vantrel (I-C Champ)";
        game.player.name = "Ann";
        state.ResumeTiming();
        {
            rqpa::TerminalDevice device(input.ends[0], output);
            rqpa::Console console(device);
            rqpa::runAnnouncement(game, console);
            // What the bout would do next: the screen goes out before it clears.
            console.clear();
        }
        state.PauseTiming();
        const std::string written = contentsOf(output);
        ::close(output);
        state.counters["bytes"] = static_cast<double>(written.size());
        state.counters["frames"] = static_cast<double>(countOf(written, rqpa::escape::kBeginFrame));
        state.counters["colour_codes"] = static_cast<double>(colourCodesIn(written));
        state.ResumeTiming();
    }
}
BENCHMARK(Announcement)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void WaitForKey(benchmark::State& state)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    SilentInput input;
    const int output = ::open("/dev/null", O_WRONLY);
    rqpa::TerminalDevice device(input.ends[0], output, [] { return std::make_unique<rqpa::SdlSpeaker>(); });
    device.play({}); // opens the speaker, whose audio thread then sleeps
    std::this_thread::sleep_for(200ms);
    double cpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        device.waitForInput(device.now() + 1s);
        cpu = cpuSeconds() - before;
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000;
    ::close(output);
}
BENCHMARK(WaitForKey)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
