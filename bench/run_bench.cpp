// A run rendered as asciicast (rqpa --replay RUN --cast OUT): the time it
// takes over the length of the run it renders, which is to be 0.01 at most
// (a hundred times faster than the run was played). The run is a whole
// game recorded on the stream, where the waits for keys take no time, so
// its length is the game's own pacing alone: the hardest case, since a
// person's run is longer by every moment spent thinking. Twenty runs give
// the median and the spread.

#include "app/cast_play.h"
#include "app/play.h"
#include "app/run_choice.h"
#include "console/devices/stream/stream_device.h"
#include "twenty_runs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <fcntl.h>

namespace {

namespace fs = std::filesystem;

class StringSink final : public rqpa::RunSink {
public:
    void append(std::string_view line) override { text += line; }
    std::string text;
};

// A folder with the starter record, removed afterwards.
struct Folder {
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "rqpa-run-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder");
        }
        path = pattern;
        fs::copy_file(RQPA_STARTER_RECORD, path / "highscor.rqp");
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    fs::path path;
};

// A whole game on the stream to its defeat, recorded.
std::string recordedGame(const fs::path& folder)
{
    std::string keys = "y\nBench Presser\n15\ny\n";
    for (int turn = 0; turn < 4000; ++turn) {
        keys += std::to_string(turn % 16 + 1) + "\n\n";
    }
    std::FILE* in = ::fmemopen(keys.data(), keys.size(), "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    StringSink sink;
    {
        rqpa::StreamDevice device(in, out, out);
        rqpa::playGame(device, folder, {&sink, nullptr});
    }
    std::fclose(in);
    std::fclose(out);
    return sink.text;
}

// The moment of the cast's last event, in seconds: the run's length.
double castLength(const fs::path& cast)
{
    std::ifstream file(cast);
    std::string line;
    std::string last;
    while (std::getline(file, line)) {
        last = line;
    }
    return last.size() > 1 ? std::stod(last.substr(1)) : 0;
}

void replayAsCast(benchmark::State& state)
{
    Folder folder;
    const fs::path run = folder.path / "game.rqrun";
    std::ofstream(run) << recordedGame(folder.path);
    rqpa::CommandLine line;
    line.replay = run.string();
    line.cast = (folder.path / "game.cast").string();
    // The replay's last line goes to standard error: not among the figures.
    const int error = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        auto choice = rqpa::RunChoice::prepare(line, "rqpa", stderr);
        if (!choice) {
            state.SkipWithError("the run does not read");
            break;
        }
        ::dup2(null, STDERR_FILENO);
        const auto from = std::chrono::steady_clock::now();
        const int status = rqpa::renderCast(*choice, line);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        ::dup2(error, STDERR_FILENO);
        const double length = castLength(line.cast);
        state.SetIterationTime(took);
        state.counters["render_ms"] = took * 1000;
        state.counters["run_s"] = length;
        state.counters["ratio"] = length > 0 ? took / length : 1;
        if (status != 0 || length <= 0) {
            state.SkipWithError("the cast was not rendered");
        } else if (took / length > 0.01) {
            state.SkipWithError("rendering took more than a hundredth of the run's length");
        }
    }
    ::close(null);
    ::close(error);
}

BENCHMARK(replayAsCast)->Apply(rqpa::bench::twentyRuns)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
