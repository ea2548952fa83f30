// A flood of input in a terminal: a paste of 1 MB (then Enter) at the name
// prompt, typed into a pseudo-terminal as fast as it takes it, through the
// terminal device and the console's line input on the full screen, until
// the answer is in and the next prompt can come: what the player waits.
//   PasteAtThePrompt  the game
//   PasteReference    the same bytes read by a bare loop of read() on the
//                     same kind of terminal in raw mode: what the terminal
//                     itself costs
//   CtrlCBehindThePaste  the game in a process of its own, 1 MB typed and
//                     then Ctrl-C: how long after Ctrl-C is typed the game
//                     has ended by SIGINT, as the program ends, the terminal
//                     given back (after_ctrl_c_ms), and the whole (paste_ms)

#include "app/play.h"
#include "console/console.h"
#include "console/devices/terminal/terminal_device.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t kPaste = 1 << 20;

// A pseudo-terminal whose screen side is read and thrown away, as a
// terminal emulator would show it, and whose keyboard side a typist thread
// writes the paste into.
class PastedTerminal {
public:
    PastedTerminal()
    {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 100;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            std::abort();
        }
        screen_ = std::thread([this] {
            char buffer[65536];
            while (!done_) {
                pollfd ready{master_, POLLIN, 0};
                if (::poll(&ready, 1, 10) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) {
                    break;
                }
            }
        });
    }
    ~PastedTerminal()
    {
        if (typist_.joinable()) {
            typist_.join();
        }
        done_ = true;
        screen_.join();
        ::close(slave_);
        ::close(master_);
    }
    PastedTerminal(const PastedTerminal&) = delete;
    PastedTerminal& operator=(const PastedTerminal&) = delete;

    int terminal() const { return slave_; }

    // Types `bytes` as one paste, in the background.
    void paste(std::string bytes)
    {
        typist_ = std::thread([this, bytes = std::move(bytes)] {
            std::size_t at = 0;
            while (at < bytes.size()) {
                const ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
                if (n <= 0) {
                    return;
                }
                at += static_cast<std::size_t>(n);
            }
        });
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> done_{false};
    std::thread screen_;
    std::thread typist_;
};

std::string pasteOf(std::size_t size) { return std::string(size, 'a') + "\r"; }

void PasteAtThePrompt(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PastedTerminal terminal;
        rqpa::TerminalDevice device(terminal.terminal(), terminal.terminal());
        rqpa::Console console(device);
        console.clear();
        console.print("What is your wrestler's name");
        state.ResumeTiming();
        terminal.paste(pasteOf(kPaste));
        const std::string name = console.inputText("");
        benchmark::DoNotOptimize(name);
        state.PauseTiming();
        if (name.size() != rqpa::Console::kMaxAnswer) {
            state.SkipWithError("the paste did not make a whole answer");
        }
        state.ResumeTiming();
    }
    state.counters["bytes"] = kPaste;
}
BENCHMARK(PasteAtThePrompt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PasteReference(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PastedTerminal terminal;
        termios raw{};
        ::tcgetattr(terminal.terminal(), &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(terminal.terminal(), TCSANOW, &raw);
        state.ResumeTiming();
        terminal.paste(pasteOf(kPaste));
        char buffer[4096];
        for (std::size_t got = 0; got < kPaste + 1;) {
            const ssize_t n = ::read(terminal.terminal(), buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    }
    state.counters["bytes"] = kPaste;
}
BENCHMARK(PasteReference)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void CtrlCBehindThePaste(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double afterCtrlC = 0;
    double whole = 0;
    for (auto _ : state) {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 100;
        int master = -1;
        int slave = -1;
        int ready[2];
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0 || ::pipe(ready) != 0) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        const pid_t game = ::fork();
        if (game == 0) {
            ::close(master);
            ::close(ready[0]);
            // The game's own ending: Ctrl-C ends the run in the console,
            // the device gives the terminal back, and the process ends as
            // the run did, by SIGINT. Status 0 is the answer coming first.
            int status = 0;
            {
                rqpa::TerminalDevice device(slave, slave);
                rqpa::Console console(device);
                try {
                    console.clear();
                    console.print("What is your wrestler's name");
                    [[maybe_unused]] const auto written = ::write(ready[1], "r", 1);
                    console.inputText("");
                } catch (const rqpa::ProgramEnd& end) {
                    status = end.status;
                }
            }
            ::_exit(rqpa::endProcess(status));
        }
        ::close(slave);
        ::close(ready[1]);
        char byte = 0;
        [[maybe_unused]] const auto started = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        // The game's screen is read and thrown away meanwhile.
        std::atomic<bool> done{false};
        std::thread screen([&] {
            char buffer[65536];
            while (!done) {
                pollfd readable{master, POLLIN, 0};
                if (::poll(&readable, 1, 10) > 0 && ::read(master, buffer, sizeof buffer) <= 0) {
                    break;
                }
            }
        });
        const std::string paste = std::string(kPaste, 'a') + "\x03";
        const auto pasteStart = Clock::now();
        for (std::size_t at = 0; at < paste.size();) {
            const ssize_t n = ::write(master, paste.data() + at, paste.size() - at);
            if (n <= 0) {
                break;
            }
            at += static_cast<std::size_t>(n);
        }
        const auto typed = Clock::now();
        int status = 0;
        ::waitpid(game, &status, 0);
        const auto ended = Clock::now();
        done = true;
        screen.join();
        ::close(master);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGINT) {
            const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                        : "status " + std::to_string(WEXITSTATUS(status));
            state.SkipWithError(("Ctrl-C did not end the game: it ended by " + how).c_str());
        }
        afterCtrlC = std::chrono::duration<double, std::milli>(ended - typed).count();
        whole = std::chrono::duration<double, std::milli>(ended - pasteStart).count();
    }
    state.counters["after_ctrl_c_ms"] = afterCtrlC;
    state.counters["paste_ms"] = whole;
}
BENCHMARK(CtrlCBehindThePaste)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
