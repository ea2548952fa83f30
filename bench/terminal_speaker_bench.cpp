// The title tune's first note in a terminal, with sound available (SDL's
// dummy driver), the speaker opened in the background as the game does it,
// beside the same start with a speaker opened before the game began (the
// best a speaker can do). Each run is a child process on a pseudo-terminal
// that answers the first question and plays the 16-colour title; the figures
// are the times from the picture on the terminal to the notes reaching SDL's
// audio, whose callback is waiting for them:
//   first_frame_ms     from the title's first frame (the full screen begins,
//                      and the speaker starts opening);
//   complete_frame_ms  from the frame that shows the whole title, which
//                      goes out as the tune starts.

#include "console/console.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/devices/terminal/terminal_codes.h"
#include "console/devices/terminal/terminal_device.h"
#include "core/game_state.h"
#include "screens/title.h"

#include "twenty_runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The last words of the title: the record's date line begins with them.
constexpr std::string_view kLastTitleLine = "On ";

// Hands the notes on, and writes the time the first ones arrived to `report`.
class TimedSpeaker final : public rqpa::Speaker {
public:
    TimedSpeaker(std::unique_ptr<rqpa::Speaker> inner, int report) : inner_(std::move(inner)), report_(report) {}
    void play(std::span<const rqpa::Note> notes) override
    {
        if (report_ >= 0) {
            const long long at = Clock::now().time_since_epoch().count();
            [[maybe_unused]] const auto written = ::write(report_, &at, sizeof at);
            report_ = -1;
        }
        inner_->play(notes);
    }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<rqpa::Speaker> inner_;
    int report_;
};

[[noreturn]] void playTheTitle(int terminal, int report, bool openedBefore, const fs::path& folder)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::shared_ptr<rqpa::Speaker> early;
    if (openedBefore) {
        early = std::make_shared<TimedSpeaker>(std::make_unique<rqpa::SdlSpeaker>(), report);
    }
    rqpa::SpeakerOpener opener = [&]() -> std::unique_ptr<rqpa::Speaker> {
        if (early) {
            // The one opened before: handed over as it is.
            struct Shared final : rqpa::Speaker {
                std::shared_ptr<rqpa::Speaker> speaker;
                void play(std::span<const rqpa::Note> notes) override { speaker->play(notes); }
                void stop() override { speaker->stop(); }
            };
            auto shared = std::make_unique<Shared>();
            shared->speaker = early;
            return shared;
        }
        return std::make_unique<TimedSpeaker>(std::make_unique<rqpa::SdlSpeaker>(), report);
    };
    {
        rqpa::TerminalDevice device(terminal, terminal, opener);
        rqpa::Console console(device, rqpa::ConsoleOptions{folder, nullptr});
        rqpa::GameState state;
        runTitle(state, console);
    }
    ::_exit(0);
}

struct Run {
    double firstFrameMs;
    double completeFrameMs;
};

Run oneRun(bool openedBefore)
{
    const fs::path folder = fs::temp_directory_path() / ("rqpa-speaker-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(RQPA_STARTER_RECORD, folder / "highscor.rqp", fs::copy_options::overwrite_existing);
    int report[2];
    if (::pipe(report) != 0) {
        throw std::runtime_error("pipe");
    }
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 100;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        ::close(report[0]);
        playTheTitle(STDIN_FILENO, report[1], openedBefore, folder);
    }
    ::close(report[1]);
    std::string seen;
    Clock::time_point fullScreenAt{};
    Clock::time_point completeAt{};
    long long noteAt = 0;
    bool asked = false;
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (noteAt == 0 || completeAt == Clock::time_point{}) {
        if (Clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            throw std::runtime_error("the title did not come");
        }
        std::array<pollfd, 2> ready{{{master, POLLIN, 0}, {report[0], static_cast<short>(noteAt == 0 ? POLLIN : 0), 0}}};
        ::poll(ready.data(), ready.size(), 100);
        if ((ready[1].revents & POLLIN) != 0) {
            if (::read(report[0], &noteAt, sizeof noteAt) != sizeof noteAt) {
                noteAt = -1;
            }
        }
        if ((ready[0].revents & POLLIN) != 0) {
            char buffer[65536];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            seen.append(buffer, static_cast<std::size_t>(got));
            if (!asked && seen.find("VGA monitor?") != std::string::npos) {
                asked = true;
                [[maybe_unused]] const auto typed = ::write(master, "y\r", 2);
            }
            const auto full = seen.find(rqpa::escape::kFullScreen);
            if (fullScreenAt == Clock::time_point{} && full != std::string::npos) {
                fullScreenAt = Clock::now();
            }
            if (completeAt == Clock::time_point{} && full != std::string::npos &&
                seen.find(kLastTitleLine, full) != std::string::npos) {
                completeAt = Clock::now();
            }
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    ::close(report[0]);
    fs::remove_all(folder);
    const auto note = Clock::time_point(Clock::duration(noteAt));
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    return {ms(note - fullScreenAt), ms(note - completeAt)};
}

void titleFirstNote(benchmark::State& state)
{
    bool backgroundFirst = true;
    for (auto _ : state) {
        const auto [background, before] =
            rqpa::bench::inTurn(backgroundFirst, [](bool inTheBackground) { return oneRun(!inTheBackground); });
        state.counters["first_frame_ms"] = background.firstFrameMs;
        state.counters["complete_frame_ms"] = background.completeFrameMs;
        state.counters["reference_first_frame_ms"] = before.firstFrameMs;
        state.counters["reference_complete_frame_ms"] = before.completeFrameMs;
    }
}

BENCHMARK(titleFirstNote)->Apply(rqpa::bench::twentyRuns);

} // namespace

BENCHMARK_MAIN();
