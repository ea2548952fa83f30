// Whole-process figures of the game against a trivial C++ program that asks
// the same first question (bench/reference_prompt.cpp), both measured in the
// same run and in the same way:
//   FirstPrompt   the time from the start of the process to its first
//                 question, with redirected input and output (the stream
//                 device) and in a terminal (a pseudo-terminal);
//   PeakMemory    the maximum resident set of a scripted whole run, and of
//                 a terminal run up to its first question;
//   WaitingCpu    the processor time used while the program waits for a key
//                 in a terminal: at the first question, during the title
//                 tune, and at the name question (the full screen), against
//                 zero.
// The programs come from the environment: RQPA_GAME (the rqpa executable),
// RQPA_REFERENCE (the reference program) and RQPA_RECORD (a score record
// for the game's folder). bench/startup_bench.sh sets them.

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
            const std::optional<fs::path>& inputFile = std::nullopt)
    {
        started_ = Clock::now();
        if (connection == Connection::Terminal) {
            winsize size{};
            size.ws_row = 40;
            size.ws_col = 100;
            pid_ = ::forkpty(&output_, nullptr, nullptr, &size);
            if (pid_ == 0) {
                ::setenv("TERM", "xterm-256color", 1);
                start(executable, folder);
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
                start(executable, folder);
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
    [[noreturn]] static void start(const std::string& executable, const fs::path& folder)
    {
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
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
};

// The program's path, made absolute: it starts in a folder of its own.
std::string programOf(bool game)
{
    return fs::absolute(environment(game ? "RQPA_GAME" : "RQPA_REFERENCE")).string();
}

// --- the time to the first question ----------------------------------

void firstPrompt(benchmark::State& state, bool game, Connection connection)
{
    const std::string executable = programOf(game);
    for (auto _ : state) {
        state.PauseTiming();
        GameFolder folder;
        state.ResumeTiming();
        Program program(executable, connection, folder.path());
        state.SetIterationTime(program.readUntil(kFirstQuestion));
        state.PauseTiming();
        program.stop();
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(firstPrompt, game_redirected, true, Connection::Redirected)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPrompt, reference_redirected, false, Connection::Redirected)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPrompt, game_terminal, true, Connection::Terminal)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPrompt, reference_terminal, false, Connection::Terminal)->UseManualTime()->Unit(benchmark::kMillisecond);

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

void peakMemoryWholeRun(benchmark::State& state, bool game)
{
    const std::string executable = programOf(game);
    long peak = 0;
    for (auto _ : state) {
        GameFolder folder;
        const fs::path script = writeWholeGameScript(folder.path());
        Program program(executable, Connection::Redirected, folder.path(), script);
        peak = std::max(peak, program.waitForEnd());
    }
    state.counters["max_rss_kB"] = static_cast<double>(peak);
}

void peakMemoryTerminal(benchmark::State& state, bool game)
{
    const std::string executable = programOf(game);
    long peak = 0;
    for (auto _ : state) {
        GameFolder folder;
        Program program(executable, Connection::Terminal, folder.path());
        program.readUntil(kFirstQuestion);
        peak = std::max(peak, program.stop());
    }
    state.counters["max_rss_kB"] = static_cast<double>(peak);
}

BENCHMARK_CAPTURE(peakMemoryWholeRun, game_scripted_whole_run, true)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peakMemoryWholeRun, reference_scripted_whole_run, false)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peakMemoryTerminal, game_terminal_first_prompt, true)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peakMemoryTerminal, reference_terminal_first_prompt, false)->Iterations(5)->Unit(benchmark::kMillisecond);

// --- processor time while waiting ------------------------------------

constexpr double kWaitWindow = 2.0; // seconds watched at each wait

// The share of one processor used over the window, from now on.
double cpuShareOver(const Program& program, double seconds)
{
    const double before = program.cpuSeconds();
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
    return (program.cpuSeconds() - before) / elapsed;
}

void waitingCpu(benchmark::State& state, bool game)
{
    const std::string executable = programOf(game);
    for (auto _ : state) {
        GameFolder folder;
        Program program(executable, Connection::Terminal, folder.path());
        program.readUntil(kFirstQuestion);
        state.counters["cpu_share_first_question"] = cpuShareOver(program, kWaitWindow);
        if (game) {
            // The title and its tune (seven and a half seconds) while no
            // key comes, then the name question on the full screen.
            program.type("y\r");
            const double tuneFrom = program.cpuSeconds();
            const auto from = Clock::now();
            program.readUntil(kNameQuestion, 60);
            const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
            state.counters["cpu_share_title_tune"] = (program.cpuSeconds() - tuneFrom) / elapsed;
            state.counters["title_seconds"] = elapsed;
            state.counters["cpu_share_name_question"] = cpuShareOver(program, kWaitWindow);
        }
        program.stop();
    }
}

BENCHMARK_CAPTURE(waitingCpu, game_terminal, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(waitingCpu, reference_terminal, false)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
