// Whole-process figures of the game against a trivial C++ program that asks
// the same first question (bench/reference_prompt.cpp). Every repetition
// runs the game and the reference one after the other (in turn first), so
// each game figure stands beside its reference from the same moment; 20
// repetitions give the median and the spread (min, max) of each:
//   firstPrompt   the time from the start of the process to its first
//                 question, with redirected input and output (the stream
//                 device) and in a terminal (a pseudo-terminal);
//   peakMemory    the maximum resident set of a scripted whole run, and of
//                 a terminal run up to its first question;
//   waiting       the processor time and the wake-ups (context switches of
//                 all threads) while the program waits for a key in a
//                 terminal with sound available (SDL's dummy driver): at
//                 the first question, and at the name question after the
//                 title tune, with the speaker open; and the title's length
//                 and the processor time it takes;
//   recording     the same at the name question, the game recording its
//                 run (--record) beside the game not recording: what the
//                 recording costs at a prompt.
// The programs come from the environment: RQPA_GAME (the rqpa executable),
// RQPA_REFERENCE (the reference program) and RQPA_RECORD (a score record
// for the game's folder). bench/startup_bench.sh sets them.

#include "twenty_runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A blank after the mark may not be written where the screen is blank.
constexpr std::string_view kFirstQuestion = "VGA monitor?";
constexpr std::string_view kNameQuestion = "name?";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string(name) + " is not set (run bench/startup_bench.sh)");
    }
    return value;
}

// A folder holding a copy of the score record, removed afterwards.
class GameFolder {
public:
    GameFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "rqpa-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder");
        }
        path_ = pattern;
        fs::copy_file(environment("RQPA_RECORD"), path_ / "highscor.rqp");
    }
    ~GameFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

enum class Connection { Redirected, Terminal };

// A running program: its input and output, and its end.
class Program {
public:
    Program(const std::string& executable, Connection connection, const fs::path& folder,
            const std::optional<fs::path>& inputFile = std::nullopt, std::vector<std::string> arguments = {})
    {
        arguments_ = std::move(arguments);
        started_ = Clock::now();
        if (connection == Connection::Terminal) {
            winsize size{};
            size.ws_row = 40;
            size.ws_col = 100;
            pid_ = ::forkpty(&output_, nullptr, nullptr, &size);
            if (pid_ == 0) {
                ::setenv("TERM", "xterm-256color", 1);
                start(executable, folder, arguments_);
            }
            input_ = output_;
        } else {
            int toChild[2];
            int fromChild[2];
            if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
                throw std::runtime_error("pipe");
            }
            pid_ = ::fork();
            if (pid_ == 0) {
                if (inputFile) {
                    const int file = ::open(inputFile->c_str(), O_RDONLY);
                    ::dup2(file, STDIN_FILENO);
                } else {
                    ::dup2(toChild[0], STDIN_FILENO);
                }
                ::dup2(fromChild[1], STDOUT_FILENO);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDERR_FILENO);
                ::close(toChild[1]);
                ::close(fromChild[0]);
                start(executable, folder, arguments_);
            }
            ::close(toChild[0]);
            ::close(fromChild[1]);
            input_ = toChild[1];
            output_ = fromChild[0];
        }
        if (pid_ < 0) {
            throw std::runtime_error("fork");
        }
    }
    ~Program()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            finish();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads the output until `text` has come after what was read before;
    // the time from the start when it did.
    double readUntil(std::string_view text, double timeoutSeconds = 30)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (seen_.find(text, searchFrom_) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                throw std::runtime_error("no \"" + std::string(text) + "\" in time");
            }
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left)) <= 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got <= 0) {
                throw std::runtime_error("the program ended before \"" + std::string(text) + "\"");
            }
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
        searchFrom_ = seen_.find(text, searchFrom_) + text.size();
        return std::chrono::duration<double>(Clock::now() - started_).count();
    }

    void type(std::string_view bytes) const
    {
        if (::write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot type");
        }
    }

    // Context switches of all its threads so far: each is a wake-up.
    long wakeUps() const
    {
        long total = 0;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : fs::directory_iterator(tasks)) {
            std::ifstream status(task.path() / "status");
            std::string line;
            while (std::getline(status, line)) {
                for (const std::string_view key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
                    if (line.starts_with(key)) {
                        total += std::stol(line.substr(key.size()));
                    }
                }
            }
        }
        return total;
    }

    // Processor time of all its threads so far, in seconds.
    double cpuSeconds() const
    {
        double total = 0;
        int read = 0;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : fs::directory_iterator(tasks)) {
            // The first figure: nanoseconds spent running.
            std::ifstream stat(task.path() / "schedstat");
            long long nanoseconds = 0;
            if (stat >> nanoseconds) {
                total += static_cast<double>(nanoseconds) * 1e-9;
                ++read;
            }
        }
        if (read == 0) {
            throw std::runtime_error("no processor times in " + tasks);
        }
        return total;
    }

    // Reads the output to its end and waits for the program: its peak
    // resident set in kilobytes.
    long waitForEnd()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
        }
        return finish();
    }

    // Stops the program: its peak resident set in kilobytes.
    long stop()
    {
        ::kill(pid_, SIGKILL);
        return finish();
    }

private:
    [[noreturn]] static void start(const std::string& executable, const fs::path& folder,
                                   const std::vector<std::string>& arguments)
    {
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(executable.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(executable.c_str(), argv.data());
        ::_exit(127);
    }

    long finish()
    {
        int status = 0;
        rusage usage{};
        while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        ::close(output_);
        if (input_ != output_) {
            ::close(input_);
        }
        return usage.ru_maxrss;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    Clock::time_point started_;
    std::string seen_;
    std::size_t searchFrom_ = 0;
    std::vector<std::string> arguments_;
};

// The program's path, made absolute: it starts in a folder of its own.
std::string programOf(bool game)
{
    return fs::absolute(environment(game ? "RQPA_GAME" : "RQPA_REFERENCE")).string();
}

// --- runs of the game beside runs of the reference ------------------

// Runs `measure` on the game and on the reference, in turn first, and
// records both figures and their ratio under `what`.
template <typename Measure>
void beside(benchmark::State& state, const char* what, Measure measure)
{
    const std::string game = programOf(true);
    const std::string reference = programOf(false);
    bool gameFirst = true;
    for (auto _ : state) {
        const auto [ofGame, ofReference] =
            rqpa::bench::inTurn(gameFirst, [&](bool ofTheGame) { return measure(ofTheGame ? game : reference); });
        state.counters[std::string("game_") + what] = ofGame;
        state.counters[std::string("reference_") + what] = ofReference;
        state.counters["ratio"] = ofReference > 0 ? ofGame / ofReference : 0;
    }
}

using rqpa::bench::twentyRuns;

// --- the time to the first question ----------------------------------

double millisecondsToFirstPrompt(const std::string& executable, Connection connection)
{
    GameFolder folder;
    Program program(executable, connection, folder.path());
    const double seconds = program.readUntil(kFirstQuestion);
    program.stop();
    return seconds * 1000;
}

void firstPromptRedirected(benchmark::State& state)
{
    beside(state, "ms", [](const std::string& program) {
        return millisecondsToFirstPrompt(program, Connection::Redirected);
    });
}

void firstPromptTerminal(benchmark::State& state)
{
    beside(state, "ms", [](const std::string& program) {
        return millisecondsToFirstPrompt(program, Connection::Terminal);
    });
}

BENCHMARK(firstPromptRedirected)->Apply(twentyRuns);
BENCHMARK(firstPromptTerminal)->Apply(twentyRuns);

// --- peak memory -----------------------------------------------------

// A whole game for redirected input: the display answer, the wrestler,
// then moves 1 to 16 in turn (never the same twice running), each followed
// by a line for the pause after it; far more than a game takes.
fs::path writeWholeGameScript(const fs::path& folder)
{
    const fs::path script = folder / "script.txt";
    std::ofstream out(script, std::ios::binary);
    out << "y\nBench Presser\n15\ny\n";
    for (int turn = 0; turn < 4000; ++turn) {
        out << (turn % 16 + 1) << "\n\n";
    }
    return script;
}

void peakMemoryWholeRun(benchmark::State& state)
{
    beside(state, "kB", [](const std::string& executable) {
        GameFolder folder;
        const fs::path script = writeWholeGameScript(folder.path());
        Program program(executable, Connection::Redirected, folder.path(), script);
        return static_cast<double>(program.waitForEnd());
    });
}

void peakMemoryTerminalFirstPrompt(benchmark::State& state)
{
    beside(state, "kB", [](const std::string& executable) {
        GameFolder folder;
        Program program(executable, Connection::Terminal, folder.path());
        program.readUntil(kFirstQuestion);
        return static_cast<double>(program.stop());
    });
}

BENCHMARK(peakMemoryWholeRun)->Apply(twentyRuns);
BENCHMARK(peakMemoryTerminalFirstPrompt)->Apply(twentyRuns);

// --- waiting for a key -----------------------------------------------

constexpr double kWaitWindow = 1.0; // seconds watched at each wait

struct Waiting {
    double cpuShare;
    double wakeUpsPerSecond;
};

// What the program uses over the window, from now on.
Waiting waitingOver(const Program& program, double seconds)
{
    const double cpuBefore = program.cpuSeconds();
    const long wakeUpsBefore = program.wakeUps();
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
    return {(program.cpuSeconds() - cpuBefore) / elapsed,
            static_cast<double>(program.wakeUps() - wakeUpsBefore) / elapsed};
}

// With sound available: SDL's dummy driver opens at once on any machine.
struct SoundAvailable {
    SoundAvailable() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
    ~SoundAvailable() { ::unsetenv("SDL_AUDIODRIVER"); }
    SoundAvailable(const SoundAvailable&) = delete;
    SoundAvailable& operator=(const SoundAvailable&) = delete;
};

void waitingAtTheFirstQuestion(benchmark::State& state)
{
    const SoundAvailable sound;
    beside(state, "wake_ups_per_s", [](const std::string& executable) {
        GameFolder folder;
        Program program(executable, Connection::Terminal, folder.path());
        program.readUntil(kFirstQuestion);
        return waitingOver(program, kWaitWindow).wakeUpsPerSecond;
    });
}

// The game alone: the reference has no title and no second question.
void waitingAfterTheTitle(benchmark::State& state)
{
    const SoundAvailable sound;
    const std::string executable = programOf(true);
    for (auto _ : state) {
        GameFolder folder;
        Program program(executable, Connection::Terminal, folder.path());
        program.readUntil(kFirstQuestion);
        program.type("y\r");
        const auto from = Clock::now();
        const double cpuFrom = program.cpuSeconds();
        program.readUntil(kNameQuestion, 60);
        const double title = std::chrono::duration<double>(Clock::now() - from).count();
        state.counters["title_s"] = title;
        state.counters["title_cpu_share"] = (program.cpuSeconds() - cpuFrom) / title;
        const Waiting waiting = waitingOver(program, kWaitWindow);
        state.counters["cpu_share"] = waiting.cpuShare;
        state.counters["wake_ups_per_s"] = waiting.wakeUpsPerSecond;
        program.stop();
    }
}

// The game at the name question with --record beside the game without it:
// the run is written as keys are taken, so a prompt costs nothing more.
void recordingAtThePrompt(benchmark::State& state)
{
    const SoundAvailable sound;
    const std::string executable = programOf(true);
    bool recordingFirst = true;
    for (auto _ : state) {
        const auto [recorded, plain] = rqpa::bench::inTurn(recordingFirst, [&](bool recording) {
            GameFolder folder;
            Program program(executable, Connection::Terminal, folder.path(), std::nullopt,
                            recording ? std::vector<std::string>{"--record", "run.rqrun"} : std::vector<std::string>{});
            program.readUntil(kFirstQuestion);
            program.type("y\r");
            program.readUntil(kNameQuestion, 60);
            const Waiting waiting = waitingOver(program, kWaitWindow);
            program.stop();
            return std::pair<double, double>{waiting.cpuShare, waiting.wakeUpsPerSecond};
        });
        state.counters["recording_cpu_share"] = recorded.first;
        state.counters["plain_cpu_share"] = plain.first;
        state.counters["recording_wake_ups_per_s"] = recorded.second;
        state.counters["plain_wake_ups_per_s"] = plain.second;
    }
}

BENCHMARK(waitingAtTheFirstQuestion)->Apply(twentyRuns);
BENCHMARK(recordingAtThePrompt)->Apply(twentyRuns)->Unit(benchmark::kSecond);
BENCHMARK(waitingAfterTheTitle)->Apply(twentyRuns)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
