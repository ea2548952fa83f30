// The bytes a terminal gets for the main-event announcement (the 16-colour
// one, and the 4-colour one beside it), and the processor time they cost,
// written three ways from the same frames:
//   terminal  the terminal device's own frame writer;
//   least     only the glyphs of the cells that changed, with no cursor
//             moves and no colour codes at all;
//   coloured  the least with the colours: those glyphs, and the shortest
//             colour code (5 bytes) wherever a changed glyph's colour is
//             not the one the glyph before it left, but no cursor moves;
//   ncurses   the same frames handed to ncurses (xterm-256color), which
//             works out its own updates.
// The terminal's time is what the terminal device spends: a frame made at
// every present, as the device makes it, and the bytes of each frame that
// goes out; ncurses' time is its own updates of the frames that go out.
// The announcement runs on the console over a device that paces frames as
// the terminal device does (at most one every 16 ms of the console's clock,
// and always the last one), on a virtual clock, so that no real time
// passes. It starts from the text screen that creation leaves.

#include "console/console.h"
#include "console/cp437.h"
#include "console/devices/terminal/frame_changes.h"
#include "console/devices/terminal/frame_composer.h"
#include "console/devices/terminal/terminal_codes.h"
#include "core/game_state.h"
#include "core/roster.h"
#include "screens/announcement.h"

#include <benchmark/benchmark.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using rqpa::TerminalCell;
using rqpa::TerminalFrame;
using rqpa::looksDifferent;

constexpr rqpa::TerminalSize kTerminal{30, 80};
using rqpa::kFrameInterval;

TerminalCell cellOr(const TerminalFrame& frame, int row, int column)
{
    if (row > frame.rows || column > frame.columns) {
        return TerminalCell{};
    }
    return frame.at(row, column);
}

std::size_t utf8Length(char32_t glyph)
{
    std::string bytes;
    rqpa::appendUtf8(bytes, glyph);
    return bytes.size();
}

// --- the three writers -------------------------------------------------

struct Writer {
    virtual ~Writer() = default;
    // The bytes for turning the terminal from the last frame into `frame`.
    virtual std::size_t write(const TerminalFrame& frame) = 0;
};

class TerminalWriter final : public Writer {
public:
    std::size_t write(const TerminalFrame& frame) override { return writer_.write(frame, kTerminal).size(); }

private:
    rqpa::FrameWriter writer_;
};

class LeastWriter final : public Writer {
public:
    explicit LeastWriter(bool coloured = false) : coloured_(coloured) {}

    std::size_t write(const TerminalFrame& frame) override
    {
        std::size_t bytes = 0;
        for (int row = 1; row <= std::max(frame.rows, shown_.rows); ++row) {
            for (int column = 1; column <= std::max(frame.columns, shown_.columns); ++column) {
                const TerminalCell now = cellOr(frame, row, column);
                if (looksDifferent(now, cellOr(shown_, row, column))) {
                    bytes += utf8Length(now.glyph);
                    if (coloured_ && now.glyph != U' ' && now.foreground != colour_) {
                        bytes += std::string_view("\x1b[31m").size();
                        colour_ = now.foreground;
                    }
                }
            }
        }
        shown_ = frame;
        return bytes;
    }

private:
    bool coloured_;
    int colour_ = -1;
    TerminalFrame shown_;
};

// ncurses over a temporary file: its bytes are the file's growth.
class NcursesWriter final : public Writer {
public:
    NcursesWriter()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        ::setenv("LINES", std::to_string(kTerminal.rows).c_str(), 1);
        ::setenv("COLUMNS", std::to_string(kTerminal.columns).c_str(), 1);
        use_env(TRUE);
        output_ = std::tmpfile();
        input_ = std::fopen("/dev/null", "r");
        if (output_ == nullptr || input_ == nullptr) {
            throw std::runtime_error("cannot open the files for ncurses");
        }
        screen_ = newterm("xterm-256color", output_, input_);
        if (screen_ == nullptr) {
            throw std::runtime_error("ncurses does not know xterm-256color");
        }
        set_term(screen_);
        start_color();
        curs_set(0);
        for (int foreground = 0; foreground < 16; ++foreground) {
            for (int background = 0; background < 16; ++background) {
                init_pair(static_cast<short>(pairOf(foreground, background)), colourOf(foreground),
                          colourOf(background));
            }
        }
        refresh();
        flushed_ = size();
    }
    ~NcursesWriter() override
    {
        endwin();
        delscreen(screen_);
        std::fclose(output_);
        std::fclose(input_);
    }
    NcursesWriter(const NcursesWriter&) = delete;
    NcursesWriter& operator=(const NcursesWriter&) = delete;

    std::size_t write(const TerminalFrame& frame) override
    {
        for (int row = 1; row <= frame.rows; ++row) {
            for (int column = 1; column <= frame.columns; ++column) {
                const TerminalCell& cell = frame.at(row, column);
                wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
                cchar_t character{};
                setcchar(&character, text, A_NORMAL, static_cast<short>(pairOf(cell.foreground, cell.background)),
                         nullptr);
                mvwadd_wch(stdscr, row - 1, column - 1, &character);
            }
        }
        // Rows the frame no longer has are blank.
        for (int row = frame.rows; row < kTerminal.rows; ++row) {
            wmove(stdscr, row, 0);
            wclrtoeol(stdscr);
        }
        wrefresh(stdscr);
        const std::size_t now = size();
        const std::size_t bytes = now - flushed_;
        flushed_ = now;
        return bytes;
    }

private:
    // The console's colour as ncurses numbers it: the ANSI colours, then
    // the bright ones from 8, as the frame writer's codes say.
    static short colourOf(int colour)
    {
        const int sgr = rqpa::escape::sgrForeground(static_cast<std::uint8_t>(colour));
        return static_cast<short>(sgr >= 90 ? sgr - 90 + 8 : sgr - 30);
    }
    static int pairOf(int foreground, int background) { return 1 + foreground * 16 + background; }

    std::size_t size() const
    {
        std::fflush(output_);
        struct stat info {};
        ::fstat(::fileno(output_), &info);
        return static_cast<std::size_t>(info.st_size);
    }

    std::FILE* output_ = nullptr;
    std::FILE* input_ = nullptr;
    SCREEN* screen_ = nullptr;
    std::size_t flushed_ = 0;
};

// --- the device --------------------------------------------------------

// Processor time of this thread.
std::chrono::nanoseconds threadTime()
{
    timespec clock{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &clock);
    return std::chrono::seconds(clock.tv_sec) + std::chrono::nanoseconds(clock.tv_nsec);
}

// Paces frames as the terminal device does and hands each frame it would
// write to the writers.
class PacedDevice final : public rqpa::Device {
public:
    explicit PacedDevice(std::vector<Writer*> writers)
        : writers_(std::move(writers)), bytes_(writers_.size(), 0), time_(writers_.size(), std::chrono::nanoseconds{})
    {
    }

    void transcript(std::string_view) override {}
    void present(const rqpa::Screen& screen, rqpa::Moment moment) override
    {
        // The first writer is the terminal's: making frames is its work.
        const auto before = threadTime();
        frame_ = composer_.compose(screen, moment == rqpa::Moment::Wait && !screen.geometry().graphics());
        time_[0] += threadTime() - before;
        pending_ = true;
        if (moment == rqpa::Moment::Frame && now_ - lastFrameAt_ < kFrameInterval) {
            return;
        }
        writeFrame();
    }
    std::optional<rqpa::Key> pollKey() override { return std::nullopt; }
    bool waitForInput(std::optional<rqpa::Instant> deadline) override
    {
        if (deadline && *deadline > now_) {
            now_ = *deadline;
        }
        if (pending_ && (now_ - lastFrameAt_ >= kFrameInterval || !deadline)) {
            writeFrame();
        }
        return deadline.has_value();
    }
    rqpa::Instant now() override { return now_; }
    rqpa::LocalTime localTime() override { return {2026, 12, 23, 14, 30, 15, 250000}; }
    void play(std::span<const rqpa::Note>) override {}
    bool interactive() const override { return true; }
    void end(const rqpa::Ending&) override {}

    // The frame still waiting goes out, as before the device blocks.
    void flush()
    {
        if (pending_) {
            writeFrame();
        }
    }
    // From now on the bytes count.
    void startCounting()
    {
        flush();
        frames_ = 0;
        std::fill(bytes_.begin(), bytes_.end(), 0);
        std::fill(time_.begin(), time_.end(), std::chrono::nanoseconds{});
    }
    std::size_t frames() const { return frames_; }
    std::size_t bytes(std::size_t writer) const { return bytes_[writer]; }
    double milliseconds(std::size_t writer) const
    {
        return std::chrono::duration<double, std::milli>(time_[writer]).count();
    }

private:
    void writeFrame()
    {
        for (std::size_t i = 0; i < writers_.size(); ++i) {
            const auto before = threadTime();
            bytes_[i] += writers_[i]->write(frame_);
            time_[i] += threadTime() - before;
        }
        ++frames_;
        lastFrameAt_ = now_;
        pending_ = false;
    }

    std::vector<Writer*> writers_;
    std::vector<std::size_t> bytes_;
    std::vector<std::chrono::nanoseconds> time_;
    rqpa::FrameComposer composer_;
    TerminalFrame frame_;
    bool pending_ = false;
    rqpa::Instant now_{};
    rqpa::Instant lastFrameAt_{-kFrameInterval};
    std::size_t frames_ = 0;
};

// The text screen creation leaves: the introduction and the summary.
void showCreationScreen(rqpa::Console& console)
{
    console.clear();
    console.setMode(0);
    console.locate(2, 5);
    console.setColor(11);
    console.printLine("This game is based on the Rattle's Quarry Wrestling Federation, a fantasy");
    console.printLine("wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!");
    console.setColor(13);
    console.printLine();
    console.printLine("What is your wrestler's name? Bench Presser");
    console.setColor(10);
    console.printLine();
    console.printLine("You have 30 pts. to put between Hit Points and Dexterity.");
    console.printLine("How many points for Hit Points? 15");
    console.setColor(12);
    console.printLine();
    console.printLine("Wrestler  : Bench Presser");
    console.printLine("Hit Points: 15 ");
    console.printLine("Dexterity : 15 ");
    console.printLine("Is this correct? y");
}

void announcementBytes(benchmark::State& state, rqpa::DisplayKind display)
{
    std::size_t frames = 0;
    std::size_t terminal = 0;
    std::size_t least = 0;
    std::size_t ncurses = 0;
    std::size_t coloured = 0;
    double terminalMs = 0;
    double ncursesMs = 0;
    for (auto _ : state) {
        TerminalWriter terminalWriter;
        LeastWriter leastWriter;
        NcursesWriter ncursesWriter;
        LeastWriter colouredWriter(true);
        PacedDevice device({&terminalWriter, &leastWriter, &ncursesWriter, &colouredWriter});
        rqpa::Console console(device);
        rqpa::GameState game;
        game.display = display;
        game.player.name = "Bench Presser";
        rqpa::loadOpponent(game);

        showCreationScreen(console);
        device.startCounting();
        rqpa::runAnnouncement(game, console);
        device.flush();

        frames = device.frames();
        terminal = device.bytes(0);
        least = device.bytes(1);
        ncurses = device.bytes(2);
        coloured = device.bytes(3);
        terminalMs = device.milliseconds(0);
        ncursesMs = device.milliseconds(2);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["bytes_terminal"] = static_cast<double>(terminal);
    state.counters["bytes_least"] = static_cast<double>(least);
    state.counters["bytes_ncurses"] = static_cast<double>(ncurses);
    state.counters["terminal_per_least"] = least > 0 ? static_cast<double>(terminal) / static_cast<double>(least) : 0;
    state.counters["ncurses_per_least"] = least > 0 ? static_cast<double>(ncurses) / static_cast<double>(least) : 0;
    state.counters["bytes_coloured"] = static_cast<double>(coloured);
    state.counters["terminal_per_coloured"] =
        coloured > 0 ? static_cast<double>(terminal) / static_cast<double>(coloured) : 0;
    state.counters["cpu_ms_terminal"] = terminalMs;
    state.counters["cpu_ms_ncurses"] = ncursesMs;
    state.counters["cpu_terminal_per_ncurses"] = ncursesMs > 0 ? terminalMs / ncursesMs : 0;
}

BENCHMARK_CAPTURE(announcementBytes, sixteen_colours, rqpa::DisplayKind::Vga16)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(announcementBytes, four_colours, rqpa::DisplayKind::Cga4)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
