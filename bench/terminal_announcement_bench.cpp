// The bytes a terminal gets for the main-event announcement (the 16-colour
// one, and the 4-colour one beside it), and the processor time they cost,
// written four ways from the same frames:
//   terminal  the terminal device's own frame writer;
//   least     only the glyphs of the cells that changed, with no cursor
//             moves and no colour codes at all;
//   coloured  the least with the colours: those glyphs, and the shortest
//             code of the colour (5 bytes of the 16 codes, a 24-bit one
//             where the terminal takes them) wherever a changed glyph's
//             colour is not the one the glyph before it left, but no
//             cursor moves;
//   placed    the coloured least and the cursor's shortest way to each
//             stretch, the least a terminal can be sent
//             (terminal_least_bytes.h);
//   ncurses   the same frames handed to ncurses (xterm-256color), which
//             works out its own updates.
// Each for a terminal with back-colour erase and the 16 colour codes
// (xterm-256color), with 24-bit colour (COLORTERM=truecolor), and without
// back-colour erase (screen). The terminal's time is what the terminal
// device spends: a frame made at every frame shown, and its bytes;
// ncurses' time is its own updates of the same frames. The announcement
// runs on the console over a device that paces frames as the terminal
// device does, on a virtual clock, so that no real time passes. It starts
// from the text screen that creation leaves. (The processor time of the
// whole game while it plays the announcement in real time is
// bench/terminal_announcement_cost.sh's.)

#include "terminal_announcement_run.h"
#include "terminal_least_bytes.h"
#include "terminal_ncurses_writer.h"
#include "terminal_paced_frames.h"

#include "console/cp437.h"
#include "console/devices/terminal/frame_changes.h"
#include "console/devices/terminal/terminal_codes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using rqpa::TerminalCell;
using rqpa::TerminalFrame;
using rqpa::TerminalStyle;
using rqpa::looksDifferent;
using rqpa::bench::LeastBytes;
using rqpa::bench::kBenchTerminal;

// --- the writers -------------------------------------------------------

struct Writer {
    virtual ~Writer() = default;
    // The bytes for turning the terminal from the last frame into `frame`.
    virtual std::size_t write(const TerminalFrame& frame) = 0;
};

class TerminalWriter final : public Writer {
public:
    explicit TerminalWriter(TerminalStyle style) : writer_(style) {}
    std::size_t write(const TerminalFrame& frame) override { return writer_.write(frame, kBenchTerminal).size(); }

private:
    rqpa::FrameWriter writer_;
};

class LeastWriter final : public Writer {
public:
    explicit LeastWriter(LeastBytes::Count count, rqpa::ColourCodes codes = rqpa::ColourCodes::Sixteen)
        : least_(count, codes)
    {
    }
    std::size_t write(const TerminalFrame& frame) override { return least_.write(frame); }

private:
    LeastBytes least_;
};

class NcursesWriter final : public Writer {
public:
    std::size_t write(const TerminalFrame& frame) override { return ncurses_.write(frame); }

private:
    rqpa::bench::NcursesWriter ncurses_;
};

// Processor time of this thread.
std::chrono::nanoseconds threadTime()
{
    timespec clock{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &clock);
    return std::chrono::seconds(clock.tv_sec) + std::chrono::nanoseconds(clock.tv_nsec);
}

// The writers' bytes and processor time over the frames shown.
struct Tally {
    explicit Tally(std::vector<Writer*> writers)
        : writers(std::move(writers)), bytes(this->writers.size(), 0), time(this->writers.size())
    {
    }
    void write(const TerminalFrame& frame)
    {
        for (std::size_t i = 0; i < writers.size(); ++i) {
            const auto before = threadTime();
            bytes[i] += writers[i]->write(frame);
            time[i] += threadTime() - before;
        }
        ++frames;
    }
    void reset()
    {
        frames = 0;
        std::fill(bytes.begin(), bytes.end(), 0);
        std::fill(time.begin(), time.end(), std::chrono::nanoseconds{});
    }
    double milliseconds(std::size_t writer) const
    {
        return std::chrono::duration<double, std::milli>(time[writer]).count();
    }

    std::vector<Writer*> writers;
    std::vector<std::size_t> bytes;
    std::vector<std::chrono::nanoseconds> time;
    std::size_t frames = 0;
};

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

void announcementBytes(benchmark::State& state, rqpa::DisplayKind display, TerminalStyle style)
{
    std::size_t frames = 0;
    std::size_t terminal = 0;
    std::size_t least = 0;
    std::size_t ncurses = 0;
    std::size_t coloured = 0;
    std::size_t placed = 0;
    double terminalMs = 0;
    double ncursesMs = 0;
    for (auto _ : state) {
        TerminalWriter terminalWriter(style);
        LeastWriter leastWriter(LeastBytes::Count::Glyphs);
        NcursesWriter ncursesWriter;
        LeastWriter colouredWriter(LeastBytes::Count::Coloured, style.colours);
        LeastWriter placedWriter(LeastBytes::Count::Placed, style.colours);
        Tally tally({&terminalWriter, &leastWriter, &ncursesWriter, &colouredWriter, &placedWriter});
        rqpa::bench::PacedFrames device([&](const TerminalFrame& frame, rqpa::Instant) { tally.write(frame); });
        rqpa::Console console(device);
        rqpa::GameState game = rqpa::bench::announcementGame(display);

        rqpa::bench::showCreationScreen(console);
        device.present(console.screen(), rqpa::Moment::Wait); // on show when the announcement begins
        tally.reset();
        device.resetComposeTime();
        rqpa::runAnnouncement(game, console);
        device.flush();

        frames = tally.frames;
        terminal = tally.bytes[0];
        least = tally.bytes[1];
        ncurses = tally.bytes[2];
        coloured = tally.bytes[3];
        placed = tally.bytes[4];
        // Making the frames is the terminal's work too.
        terminalMs = tally.milliseconds(0) + std::chrono::duration<double, std::milli>(device.composeTime()).count();
        ncursesMs = tally.milliseconds(2);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["bytes_terminal"] = static_cast<double>(terminal);
    state.counters["bytes_least"] = static_cast<double>(least);
    state.counters["bytes_ncurses"] = static_cast<double>(ncurses);
    state.counters["terminal_per_least"] = ratio(static_cast<double>(terminal), static_cast<double>(least));
    state.counters["ncurses_per_least"] = ratio(static_cast<double>(ncurses), static_cast<double>(least));
    state.counters["bytes_coloured"] = static_cast<double>(coloured);
    state.counters["terminal_per_coloured"] = ratio(static_cast<double>(terminal), static_cast<double>(coloured));
    state.counters["bytes_placed"] = static_cast<double>(placed);
    state.counters["terminal_per_placed"] = ratio(static_cast<double>(terminal), static_cast<double>(placed));
    state.counters["cpu_ms_terminal"] = terminalMs;
    state.counters["cpu_ms_ncurses"] = ncursesMs;
    state.counters["cpu_terminal_per_ncurses"] = ratio(terminalMs, ncursesMs);
}

constexpr TerminalStyle kXterm{true, rqpa::ColourCodes::Sixteen, true};
constexpr TerminalStyle kTrueColour{true, rqpa::ColourCodes::Direct, true};
constexpr TerminalStyle kScreen{true, rqpa::ColourCodes::Sixteen, false};

BENCHMARK_CAPTURE(announcementBytes, sixteen_colours, rqpa::DisplayKind::Vga16, kXterm)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(announcementBytes, sixteen_colours_24bit, rqpa::DisplayKind::Vga16, kTrueColour)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(announcementBytes, sixteen_colours_no_bce, rqpa::DisplayKind::Vga16, kScreen)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(announcementBytes, four_colours, rqpa::DisplayKind::Cga4, kXterm)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(announcementBytes, four_colours_24bit, rqpa::DisplayKind::Cga4, kTrueColour)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(announcementBytes, four_colours_no_bce, rqpa::DisplayKind::Cga4, kScreen)
    ->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
