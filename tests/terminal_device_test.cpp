// The terminal device on a pseudo-terminal: raw mode and its exact undoing,
// keys, the inline start, the full screen, and the signals that end or stop
// the game (those in a child process, which they end).

#include "console/devices/terminal/terminal_device.h"

#include "console/console.h"
#include "console/devices/frame_pacer.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/ending_signals.h"
#include "console/file_calls.h"
#include "console/screen.h"
#include "support/gated_speaker.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

bool sameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 100;
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
            master = slave = -1;
        }
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        ::tcgetattr(slave, &before);
    }
    ~PseudoTerminal()
    {
        ::close(master);
        ::close(slave);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // What the program wrote since the last call.
    std::string output()
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) {
                break;
            }
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    void type(std::string_view bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    termios settings() const
    {
        termios now{};
        ::tcgetattr(slave, &now);
        return now;
    }
    bool restored() const { return sameSettings(settings(), before); }

    int master = -1;
    int slave = -1;
    termios before{};
};

// The next key, waiting at most two seconds for it.
std::optional<Key> nextKey(TerminalDevice& device)
{
    const Instant giveUp = device.now() + 2s;
    for (;;) {
        if (const auto key = device.pollKey()) {
            return key;
        }
        if (device.now() >= giveUp) {
            return std::nullopt;
        }
        device.waitForInput(giveUp);
    }
}

Screen fullScreen()
{
    Screen screen;
    screen.clear();
    screen.print("RING");
    return screen;
}

SpeakerOpener sdlSpeaker()
{
    return [] { return std::make_unique<SdlSpeaker>(); };
}

class TerminalDeviceTest : public ::testing::Test {
protected:
    // No sound card is touched; SDL's dummy driver still starts its thread,
    // which the signal handling must live with.
    // A UTF-8 terminal unless a test says otherwise.
    // An xterm that does not announce 24-bit colour, whatever terminal
    // runs the tests.
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::unsetenv("COLORTERM");
        ::unsetenv("STY");
    }
    PseudoTerminal pty;
};

TEST_F(TerminalDeviceTest, RawWhileItRunsAndExactlyAsBeforeAfterwards)
{
    ASSERT_GE(pty.master, 0);
    {
        TerminalDevice device(pty.slave, pty.slave);
        const termios raw = pty.settings();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_FALSE(pty.restored());
        device.end(Ending{0, {"Come back when you want to be realistic."}, {}});
        EXPECT_TRUE(pty.restored());
    }
    EXPECT_TRUE(pty.restored());
}

TEST_F(TerminalDeviceTest, WithoutAnEndTheDestructorGivesTheTerminalBack)
{
    {
        TerminalDevice device(pty.slave, pty.slave);
        device.present(fullScreen(), Moment::Wait);
    }
    EXPECT_TRUE(pty.restored());
    const std::string out = pty.output();
    EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_GT(out.find("\x1b[?1049l"), out.find("\x1b[?1049h"));
}

TEST_F(TerminalDeviceTest, TheStartUpScreenIsInlineText)
{
    TerminalDevice device(pty.slave, pty.slave);
    const Screen start;
    ASSERT_TRUE(start.isInline());
    device.transcript("Do you have a VGA monitor? ");
    device.present(start, Moment::Wait);
    EXPECT_EQ(pty.output(), "Do you have a VGA monitor? ");
    device.transcript("Y\b");
    device.transcript("y\n\x82\x01");
    device.present(start, Moment::Wait);
    EXPECT_EQ(pty.output(), "Y\b \by\r\n\xc3\xa9\xe2\x98\xba");
    // The open line is ended, and the inline screen needs no last words.
    device.end(Ending{0, {"y"}, {}});
    EXPECT_EQ(pty.output(), "\r\n");
    EXPECT_TRUE(pty.restored());
}

TEST_F(TerminalDeviceTest, ANonUtf8LocaleGetsTheNearestAscii)
{
    ::setenv("LC_ALL", "C", 1);
    TerminalDevice device(pty.slave, pty.slave);
    device.transcript("Caf\x82 \x01\n");
    device.present(Screen(), Moment::Wait);
    EXPECT_EQ(pty.output(), "Cafe ?\r\n");
    device.end(Ending{0, {"Ol\x82!"}, {}});
}

TEST_F(TerminalDeviceTest, TheFullScreenLeavesAndTheLastWordsStay)
{
    TerminalDevice device(pty.slave, pty.slave);
    device.transcript("Do you have a VGA monitor? y\n");
    device.present(Screen(), Moment::Wait);
    device.present(fullScreen(), Moment::Wait);
    const std::string frame = pty.output();
    EXPECT_EQ(frame.rfind("Do you have a VGA monitor? y\r\n\x1b[?1049h", 0), 0u);
    EXPECT_NE(frame.find("RING"), std::string::npos);
    device.transcript("ignored on the full screen\n");
    device.end(Ending{0, {"WINNER: Tusk Varga!!!"}, {}, "The score record now holds your run."});
    const std::string last = pty.output();
    const auto left = last.find("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    // The game's line exactly, and the note on a line of its own (the
    // terminal, cooked again, may add carriage returns).
    std::string shell = last.substr(left);
    std::erase(shell, '\r');
    EXPECT_TRUE(shell.ends_with("\x1b[?1049lWINNER: Tusk Varga!!!\nThe score record now holds your run.\n")) << shell;
    EXPECT_EQ(last.find("ignored"), std::string::npos);
}

TEST_F(TerminalDeviceTest, ColoursGoAsTheTerminalTakesThemOrAsChosen)
{
    struct Case {
        const char* colourTerm;
        std::optional<ColourCodes> chosen;
        std::string_view grey; // the code of RING's light grey
    };
    const Case cases[] = {
        {nullptr, std::nullopt, "\x1b[37mRING"},
        {"truecolor", std::nullopt, "\x1b[38;2;170;170;170mRING"},
        {"24bit", ColourCodes::Sixteen, "\x1b[37mRING"},
        {nullptr, ColourCodes::Direct, "\x1b[38;2;170;170;170mRING"},
    };
    for (const Case& c : cases) {
        if (c.colourTerm != nullptr) {
            ::setenv("COLORTERM", c.colourTerm, 1);
        } else {
            ::unsetenv("COLORTERM");
        }
        TerminalDevice device(pty.slave, pty.slave, {}, c.chosen);
        device.present(fullScreen(), Moment::Wait);
        const std::string frame = pty.output();
        EXPECT_NE(frame.find(c.grey), std::string::npos) << (c.colourTerm ? c.colourTerm : "-") << ": " << frame;
        device.end(Ending{});
        pty.output();
    }
}

TEST_F(TerminalDeviceTest, PacedFramesGoOutAtMostOnceAPeriodAndTheLastIsNeverLost)
{
    TerminalDevice device(pty.slave, pty.slave);
    Screen screen = fullScreen();
    device.present(screen, Moment::Wait);
    pty.output();
    // A burst of paced frames, each word in turn AAAA and BBBB, then a
    // wait: the words written are no more than the periods gone by allow,
    // and the last word stands once the wait is over.
    const Instant start = device.now();
    constexpr int kFrames = 200;
    for (int n = 1; n <= kFrames; ++n) {
        screen.locate(2, 1);
        screen.print(n % 2 == 1 ? "AAAA" : "BBBB");
        device.present(screen, Moment::Frame);
    }
    device.waitForInput(device.now() + 2 * kFramePeriod);
    const Duration spent = device.now() - start;
    std::string out;
    for (int tries = 0; tries < 20; ++tries) {
        out += pty.output();
    }
    const auto count = [&](std::string_view word) {
        std::size_t n = 0;
        for (auto at = out.find(word); at != std::string::npos; at = out.find(word, at + 1)) {
            ++n;
        }
        return n;
    };
    ASSERT_NE(out.find("BBBB"), std::string::npos) << "the last frame shown";
    EXPECT_TRUE(out.find("AAAA") == std::string::npos || out.rfind("BBBB") > out.rfind("AAAA")) << out;
    const double periods = std::chrono::duration<double>(spent) / std::chrono::duration<double>(kFramePeriod);
    EXPECT_LE(static_cast<double>(count("AAAA") + count("BBBB")), periods + 2.0)
        << std::chrono::duration<double, std::milli>(spent).count() << " ms";
}

TEST_F(TerminalDeviceTest, KeysArriveDecoded)
{
    TerminalDevice device(pty.slave, pty.slave);
    pty.type("a\x1b[A\xc3\xa9\r\x7f\x1b[15~");
    const Key expected[] = {charKey('a'), Key::Up, charKey(130), Key::Enter, Key::Backspace, Key::F5};
    for (const Key key : expected) {
        EXPECT_EQ(nextKey(device), key);
    }
    // A lone ESC becomes Escape once nothing follows it.
    pty.type("\x1b");
    EXPECT_EQ(nextKey(device), Key::Escape);
    EXPECT_EQ(device.pollKey(), std::nullopt);
}

TEST_F(TerminalDeviceTest, AWaitWithADeadlineEndsThereWithoutAKey)
{
    TerminalDevice device(pty.slave, pty.slave);
    const Instant deadline = device.now() + 30ms;
    EXPECT_TRUE(device.waitForInput(deadline));
    EXPECT_GE(device.now(), deadline);
    EXPECT_EQ(device.pollKey(), std::nullopt);
}

// The audio a player may have: none (SDL's ALSA driver finds no such
// device) or SDL's dummy driver, which opens at once.
struct Audio {
    const char* driver;
    const char* device;
};

void PrintTo(const Audio& audio, std::ostream* out) { *out << audio.driver << " " << audio.device; }

class TerminalSpeakerTest : public ::testing::TestWithParam<Audio> {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
        ::setenv("AUDIODEV", GetParam().device, 1);
    }
    void TearDown() override { ::unsetenv("AUDIODEV"); }
    PseudoTerminal pty;
    test::SpeakerGate gate;
};

TEST_P(TerminalSpeakerTest, PromptsAreShownAndAnsweredWhileTheSpeakerOpens)
{
    TerminalDevice device(pty.slave, pty.slave, gate.opener(sdlSpeaker()));
    // The first question, inline, and its answer: no speaker is asked for.
    device.transcript("Do you have a VGA monitor? ");
    device.present(Screen(), Moment::Wait);
    EXPECT_EQ(pty.output(), "Do you have a VGA monitor? ");
    pty.type("y\r");
    EXPECT_EQ(nextKey(device), charKey('y'));
    EXPECT_EQ(nextKey(device), Key::Enter);
    EXPECT_FALSE(gate.entered()) << "the speaker opened before the full screen";
    // The full screen starts the opening; the title's tune is queued and the
    // game goes on while the speaker is still blocked in it.
    device.present(fullScreen(), Moment::Wait);
    ASSERT_TRUE(gate.waitUntilEntered());
    const Note tune[] = {{1174.7, 62500000ns, 54687500ns}, {1318.5, 250ms, 218750us}};
    device.play(tune);
    pty.type("n");
    EXPECT_EQ(nextKey(device), charKey('n'));
    EXPECT_NE(pty.output().find("RING"), std::string::npos);
    gate.release();
    device.play(tune);
    device.end(Ending{0, {"Come back when you want to be realistic."}, {}});
    EXPECT_TRUE(pty.restored());
}

INSTANTIATE_TEST_SUITE_P(Audio, TerminalSpeakerTest,
                         ::testing::Values(Audio{"alsa", "rqpa-no-such-device"}, Audio{"dummy", "default"}),
                         [](const auto& info) { return std::string(info.param.driver); });

// Runs `game` in a child process on the pseudo-terminal's slave; the child
// signals through a pipe once its device is set up.
pid_t startChild(PseudoTerminal& pty, void (*game)(int slave, int ready))
{
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        game(pty.slave, ready[1]);
        ::_exit(3);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? child : -1;
}

// What the console does once the device reports that the run must end:
// the end, with that status.
[[noreturn]] void endAsTheConsoleDoes(TerminalDevice& device)
{
    const int status = device.leaving().value_or(5);
    device.end(Ending{status, {}, {}});
    ::_exit(status);
}

// Shows the full screen, says it is ready, then takes every key that comes,
// doing `withKey` after each.
[[noreturn]] void takeKeys(int slave, int ready, void (*withKey)())
{
    TerminalDevice device(slave, slave, sdlSpeaker());
    device.present(fullScreen(), Moment::Wait);
    [[maybe_unused]] const auto written = ::write(ready, "r", 1);
    while (!device.leaving()) {
        device.waitForInput(std::nullopt);
        while (device.pollKey()) {
            withKey();
        }
    }
    endAsTheConsoleDoes(device);
}

void waitingGame(int slave, int ready)
{
    takeKeys(slave, ready, [] {});
}

// Waits for a q and then tells how far its clock and the real one went.
void timedGame(int slave, int ready)
{
    TerminalDevice device(slave, slave, sdlSpeaker());
    device.present(fullScreen(), Moment::Wait);
    const Instant gameStart = device.now();
    const auto realStart = std::chrono::steady_clock::now();
    [[maybe_unused]] const auto written = ::write(ready, "r", 1);
    for (;;) {
        device.waitForInput(device.now() + 50ms);
        if (const auto key = device.pollKey(); key && *key == charKey('q')) {
            break;
        }
    }
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    const std::string report = "game=" + std::to_string(ms(device.now() - gameStart)) +
                               " real=" + std::to_string(ms(std::chrono::steady_clock::now() - realStart)) + ".";
    [[maybe_unused]] const auto told = ::write(slave, report.data(), report.size());
    while (!device.leaving()) {
        device.waitForInput(std::nullopt);
    }
    endAsTheConsoleDoes(device);
}

void crashingGame(int slave, int ready)
{
    TerminalDevice device(slave, slave, sdlSpeaker());
    device.present(fullScreen(), Moment::Wait);
    [[maybe_unused]] const auto written = ::write(ready, "r", 1);
    std::abort();
}

// The game as a shell runs a job: a session leader that owns the
// pseudo-terminal and waits for the game, and the game in a process group
// of its own, in the terminal's foreground. Only such a group can be
// stopped by Ctrl-Z: the kernel drops stop signals to an orphaned group.
// The leader dies of the signal the game died of.
struct Job {
    pid_t leader = -1;
    pid_t game = -1;
};

Job startJob(PseudoTerminal& pty, void (*game)(int slave, int ready))
{
    int ready[2];
    int pids[2];
    if (::pipe(ready) != 0 || ::pipe(pids) != 0) {
        return {};
    }
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::close(ready[0]);
        ::close(pids[0]);
        ::setsid();
        ::ioctl(pty.slave, TIOCSCTTY, 0);
        ::signal(SIGTTOU, SIG_IGN);
        const pid_t player = ::fork();
        if (player == 0) {
            ::setpgid(0, 0);
            ::tcsetpgrp(pty.slave, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            ::close(pids[1]);
            game(pty.slave, ready[1]);
            ::_exit(3);
        }
        ::setpgid(player, player);
        [[maybe_unused]] const auto written = ::write(pids[1], &player, sizeof player);
        int status = 0;
        while (::waitpid(player, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status)) {
            ::signal(WTERMSIG(status), SIG_DFL);
            ::raise(WTERMSIG(status));
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
    }
    ::close(ready[1]);
    ::close(pids[1]);
    Job job;
    char byte = 0;
    if (::read(pids[0], &job.game, sizeof job.game) == sizeof job.game && ::read(ready[0], &byte, 1) == 1) {
        job.leader = leader;
    }
    ::close(ready[0]);
    ::close(pids[0]);
    return job;
}

// Whether the process is stopped, waiting up to five seconds for it.
bool becomesStopped(pid_t pid)
{
    const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream stat(statPath);
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') {
            return true;
        }
        ::usleep(10000);
    }
    return false;
}

int deathSignal(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// The status the child exited with, or -1 when a signal ended it.
int exitStatus(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every signal whose default action ends the process (signal(7)), the
// real-time ones included; SIGKILL cannot be caught, and SIGXFSZ is the
// program's to ignore.
std::vector<int> terminatingSignals()
{
    std::vector<int> signals{SIGHUP,  SIGINT,    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                             SIGUSR1, SIGSEGV,   SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                             SIGVTALRM, SIGPROF, SIGIO,     SIGPWR,  SIGSYS};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        signals.push_back(signal);
    }
    return signals;
}

// A signal sent to end the game is reported, and the game's own end gives
// the terminal back; a fault's handler gives it back and dies of it.
TEST_F(TerminalDeviceTest, EndingSignalsGiveTheTerminalBackAndEndTheGame)
{
    const auto faults = faultSignals();
    for (const int signal : terminatingSignals()) {
        const pid_t child = startChild(pty, waitingGame);
        ASSERT_GT(child, 0);
        EXPECT_FALSE(pty.restored());
        ::kill(child, signal);
        if (std::find(faults.begin(), faults.end(), signal) != faults.end()) {
            EXPECT_EQ(deathSignal(child), signal) << strsignal(signal);
        } else {
            EXPECT_EQ(exitStatus(child), 128 + signal) << strsignal(signal);
        }
        EXPECT_TRUE(pty.restored()) << strsignal(signal);
        const std::string out = pty.output();
        EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h")) << strsignal(signal);
    }
}

TEST_F(TerminalDeviceTest, ACrashGivesTheTerminalBack)
{
    const pid_t child = startChild(pty, crashingGame);
    ASSERT_GT(child, 0);
    EXPECT_EQ(deathSignal(child), SIGABRT);
    EXPECT_TRUE(pty.restored());
    EXPECT_NE(pty.output().find("\x1b[?1049l"), std::string::npos);
}

// Reads what the program writes all along, from its start to its end: a
// paced screen writes without a pause, and a terminal that nobody reads
// would hold the program up.
class OutputReader {
public:
    explicit OutputReader(PseudoTerminal& pty)
        : reader_([this, &pty] {
              while (!over_) {
                  out_ += pty.output();
              }
              out_ += pty.output();
          })
    {
    }
    ~OutputReader() { stop(); }
    OutputReader(const OutputReader&) = delete;
    OutputReader& operator=(const OutputReader&) = delete;
    // Everything, once the program has ended.
    std::string all()
    {
        stop();
        return out_;
    }

private:
    void stop()
    {
        over_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
    }
    std::atomic<bool> over_{false};
    std::string out_;
    std::thread reader_;
};

// What the console did with its device in a child's run, shared with the
// test.
struct EndWatch {
    std::atomic<int> ends{0};
    std::atomic<int> callsAfterEnd{0};
    std::atomic<bool> leavingSeen{false};
    std::atomic<bool> rawWhenLeaving{false}; // nothing given back before the end
};
EndWatch* endWatch = nullptr;

// The terminal device as the console sees it, noting its calls. It says it
// is ready at the first wait.
class WatchedDevice final : public Device {
public:
    WatchedDevice(int slave, int ready) : device_(slave, slave), slave_(slave), ready_(ready) {}
    void transcript(std::string_view bytes) override
    {
        note();
        device_.transcript(bytes);
    }
    void present(const Screen& screen, Moment moment) override
    {
        note();
        device_.present(screen, moment);
    }
    std::optional<Key> pollKey() override
    {
        note();
        return device_.pollKey();
    }
    bool waitForInput(std::optional<Instant> deadline) override
    {
        note();
        if (ready_ >= 0) {
            [[maybe_unused]] const auto written = ::write(ready_, "r", 1);
            ::close(ready_);
            ready_ = -1;
        }
        return device_.waitForInput(deadline);
    }
    // The console asks once more after the end, as it may.
    std::optional<int> leaving() const override
    {
        const auto status = device_.leaving();
        if (status && !ended_ && !endWatch->leavingSeen.exchange(true)) {
            termios now{};
            ::tcgetattr(slave_, &now);
            endWatch->rawWhenLeaving = (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
        }
        return status;
    }
    Instant now() override
    {
        note();
        return device_.now();
    }
    LocalTime localTime() override { return device_.localTime(); }
    void play(std::span<const Note> notes) override
    {
        note();
        device_.play(notes);
    }
    bool interactive() const override { return device_.interactive(); }
    void end(const Ending& ending) override
    {
        note();
        ++endWatch->ends;
        ended_ = true;
        device_.end(ending);
    }

private:
    void note() const
    {
        if (ended_) {
            ++endWatch->callsAfterEnd;
        }
    }
    TerminalDevice device_;
    int slave_;
    int ready_;
    bool ended_ = false;
};

// The places a run waits, each as the game waits there.
struct Scene {
    const char* name;
    void (*play)(Console& console);
    bool fullScreen;
};

const Scene kScenes[] = {
    {"at the title", [](Console& c) {
         c.setMode(12);
         c.draw("BM100,100 R50 D50 L50 U50");
         c.locate(10, 30);
         c.print("HIGHEST SCORER");
         c.waitForKey();
     }, true},
    {"in a pause", [](Console& c) {
         c.clear();
         c.printLine("Ann throws a Body Slam!");
         c.idle(10'000'000);
     }, true},
    {"at a prompt", [](Console& c) { c.inputText("What is your wrestler's name"); }, false},
    // "Hit any key to return to system", after a record that is not there.
    {"at the error report", [](Console& c) { c.openForInput("/nonexistent/folder/of/no/record.rqp"); }, false},
    {"in the ring", [](Console& c) {
         // The paced prints of a graphics screen, frame after frame.
         c.setMode(12);
         for (int pass = 0; pass < 100'000; ++pass) {
             c.locate(12, 20);
             c.setColor(pass % 15 + 1);
             c.printLine("WINNER: Ann!!!");
         }
     }, true},
};
const Scene* scene = nullptr;

void sceneGame(int slave, int ready)
{
    int status = 5;
    {
        WatchedDevice device(slave, ready);
        Console console(device);
        try {
            scene->play(console);
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
    }
    ::_exit(status);
}

// How the player or the system ends the game.
struct Ender {
    const char* name;
    int signal;        // 0: `typed` at the keyboard
    int status;        // the run's status, or -1: the signal itself ends the process
    const char* typed; // the key's byte
};

const Ender kEnders[] = {
    {"Ctrl-C", 0, 130, "\x03"},     {"Ctrl-\\", 0, 131, "\x1c"},    {"SIGINT", SIGINT, 130, nullptr},
    {"SIGTERM", SIGTERM, 143, nullptr}, {"SIGHUP", SIGHUP, 129, nullptr}, {"SIGQUIT", SIGQUIT, 131, nullptr},
    {"SIGUSR1", SIGUSR1, 128 + SIGUSR1, nullptr}, {"SIGSEGV", SIGSEGV, -1, nullptr},
};

// Every way out, at every kind of wait: the run's status, the terminal
// given back exactly (and only by the end, where the console ends the
// run), the full screen left, and the end the device's last call.
TEST_F(TerminalDeviceTest, EveryWayOutAtEveryWaitGivesTheTerminalBack)
{
    void* shared = ::mmap(nullptr, sizeof(EndWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    for (const Scene& place : kScenes) {
        for (const Ender& ender : kEnders) {
            SCOPED_TRACE(std::string(ender.name) + " " + place.name);
            endWatch = new (shared) EndWatch();
            scene = &place;
            const pid_t child = startChild(pty, sceneGame);
            ASSERT_GT(child, 0);
            OutputReader reader(pty);
            EXPECT_FALSE(pty.restored());
            if (ender.signal == 0) {
                pty.type(ender.typed);
            } else {
                ::kill(child, ender.signal);
            }
            if (ender.status < 0) {
                EXPECT_EQ(deathSignal(child), ender.signal);
                EXPECT_EQ(endWatch->ends.load(), 0);
            } else {
                EXPECT_EQ(exitStatus(child), ender.status);
                EXPECT_EQ(endWatch->ends.load(), 1);
                EXPECT_TRUE(endWatch->rawWhenLeaving.load()) << "given back before the end";
            }
            const std::string out = reader.all();
            EXPECT_EQ(endWatch->callsAfterEnd.load(), 0);
            EXPECT_TRUE(pty.restored());
            if (place.fullScreen) {
                EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
                EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h"));
                EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("\x1b[?1049h")) << "the cursor shown again";
            } else {
                EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);
                EXPECT_TRUE(out.ends_with("\r\n")) << "the shell gets a line of its own";
            }
        }
    }
    ::munmap(shared, sizeof(EndWatch));
}

// The file calls of a record's replacement, the write slowed at its first
// flush, where a signal comes to end the game.
class SignalAtTheFlush final : public FileCalls {
public:
    explicit SignalAtTheFlush(int signal) : signal_(signal) {}
    int fsync(int fd) override
    {
        if (!sent_) {
            sent_ = true;
            ::kill(::getpid(), signal_);
            std::this_thread::sleep_for(50ms);
        }
        return FileCalls::fsync(fd);
    }

private:
    int signal_;
    bool sent_ = false;
};

int flushSignal = 0;
const std::filesystem::path* recordFolder = nullptr;

// A defeat's end on the full screen: the record replaced, then the end.
void recordGame(int slave, int ready)
{
    int status = 5;
    {
        WatchedDevice device(slave, -1);
        [[maybe_unused]] const auto written = ::write(ready, "r", 1);
        ::close(ready);
        Console console(device, ConsoleOptions{*recordFolder, nullptr, std::make_unique<SignalAtTheFlush>(flushSignal)});
        try {
            console.setMode(12);
            console.printLine("WINNER: Tusk Varga!!!");
            console.idle(100); // a pause, which shows the screen
            console.openForOutput("highscor.rqp");
            console.writeLine("New");
            console.close();
            console.end("WINNER: Tusk Varga!!!", "The score record now holds your run.");
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
    }
    ::_exit(status);
}

// A signal sent while the record is being replaced waits until it is
// whole: the new record stands, nothing else is left in the folder, and the
// run ends with the signal's status through the device's end. A fault ends
// the process at once, with the old record whole and the terminal given
// back all the same.
TEST_F(TerminalDeviceTest, ASignalDuringTheRecordsReplacementWaitsUntilItIsWhole)
{
    void* shared = ::mmap(nullptr, sizeof(EndWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    test::TempFolder folder;
    recordFolder = &folder.path();
    for (const Ender& ender : kEnders) {
        if (ender.signal == 0) {
            continue; // a key is read only at the next wait
        }
        SCOPED_TRACE(ender.name);
        folder.write("highscor.rqp", "Old\r\n");
        endWatch = new (shared) EndWatch();
        flushSignal = ender.signal;
        const pid_t child = startChild(pty, recordGame);
        ASSERT_GT(child, 0);
        OutputReader reader(pty);
        std::vector<std::string> others;
        if (ender.status < 0) {
            EXPECT_EQ(deathSignal(child), ender.signal);
            EXPECT_EQ(folder.read("highscor.rqp"), "Old\r\n");
        } else {
            EXPECT_EQ(exitStatus(child), ender.status);
            EXPECT_EQ(folder.read("highscor.rqp"), "New\r\n");
            EXPECT_EQ(endWatch->ends.load(), 1);
        }
        const std::string out = reader.all();
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            // A fault may leave the hidden new file where the file system
            // names it early; the next replacement sweeps it.
            if (name != "highscor.rqp" && !(ender.status < 0 && name.starts_with(".highscor.rqp."))) {
                others.push_back(name);
            }
            if (name != "highscor.rqp") {
                std::filesystem::remove(entry.path());
            }
        }
        EXPECT_TRUE(others.empty()) << others.front();
        EXPECT_EQ(endWatch->callsAfterEnd.load(), 0);
        EXPECT_TRUE(pty.restored());
        ASSERT_NE(out.find("\x1b[?1049h"), std::string::npos);
        EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h"));
    }
    ::munmap(shared, sizeof(EndWatch));
}

// Where slowGame counts the keys it took, shared with the test.
std::atomic<long>* keysTaken = nullptr;

// Takes its keys slowly, one every 20 microseconds at best.
void slowGame(int slave, int ready)
{
    takeKeys(slave, ready, [] {
        ++*keysTaken;
        ::usleep(20);
    });
}

// Ctrl-C typed behind a paste much longer than the terminal holds ends the
// game when it arrives, not once the game has taken every key before it.
TEST_F(TerminalDeviceTest, CtrlCIsSeenBehindALongPaste)
{
    void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    keysTaken = new (shared) std::atomic<long>(0);
    const pid_t child = startChild(pty, slowGame);
    ASSERT_GT(child, 0);
    const std::string paste = std::string(256 * 1024, 'a') + "\x03";
    std::atomic<bool> over{false};
    std::thread typist([&] {
        std::size_t at = 0;
        while (at < paste.size() && !over) {
            const ssize_t n = ::write(pty.master, paste.data() + at, paste.size() - at);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else {
                pollfd room{pty.master, POLLOUT, 0};
                ::poll(&room, 1, 10);
            }
        }
    });
    EXPECT_EQ(exitStatus(child), 128 + SIGINT);
    over = true;
    typist.join();
    EXPECT_LT(keysTaken->load(), 128 * 1024) << "the keys before Ctrl-C were taken first";
    EXPECT_TRUE(pty.restored());
    ::munmap(shared, sizeof(std::atomic<long>));
}

TEST_F(TerminalDeviceTest, CtrlZStopsWithTheTerminalGivenBackAndContinuesRedrawn)
{
    const Job job = startJob(pty, waitingGame);
    ASSERT_GT(job.leader, 0);
    pty.output();
    pty.type("\x1a");
    ASSERT_TRUE(becomesStopped(job.game));
    EXPECT_TRUE(pty.restored());
    EXPECT_NE(pty.output().find("\x1b[?1049l"), std::string::npos);

    ::kill(job.game, SIGCONT);
    // Back in the game: raw again, the full screen again, repainted whole.
    std::string out;
    for (int tries = 0; tries < 100 && out.find("RING") == std::string::npos; ++tries) {
        out += pty.output();
    }
    EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(out.find("RING"), std::string::npos);
    EXPECT_FALSE(pty.restored());

    ::kill(job.game, SIGTERM);
    EXPECT_EQ(exitStatus(job.leader), 128 + SIGTERM);
    EXPECT_TRUE(pty.restored());
}

TEST_F(TerminalDeviceTest, TheGamesTimeStandsStillWhileItIsStopped)
{
    const Job job = startJob(pty, timedGame);
    ASSERT_GT(job.leader, 0);
    pty.output();
    pty.type("\x1a");
    ASSERT_TRUE(becomesStopped(job.game));
    ::usleep(1'200'000);
    ::kill(job.game, SIGCONT);
    pty.type("q");
    std::string out;
    for (int tries = 0; tries < 200 && out.find('.', out.find("real=")) == std::string::npos; ++tries) {
        out += pty.output();
    }
    const auto game = out.find("game=");
    const auto real = out.find("real=");
    ASSERT_NE(game, std::string::npos) << out;
    ASSERT_NE(real, std::string::npos) << out;
    const long gameMs = std::stol(out.substr(game + 5));
    const long realMs = std::stol(out.substr(real + 5));
    EXPECT_GE(realMs - gameMs, 1200) << "the 1.2 s stopped are left out: " << out.substr(game);
    EXPECT_GE(gameMs, 0);
    ::kill(job.game, SIGTERM);
    EXPECT_EQ(exitStatus(job.leader), 128 + SIGTERM);
}

TEST_F(TerminalDeviceTest, AResizeRedrawsAtOnce)
{
    const pid_t child = startChild(pty, waitingGame);
    ASSERT_GT(child, 0);
    pty.output();
    // Smaller, larger, below the floor, back: each size redrawn whole, the
    // picture where it fits, the request below the floor.
    struct Step {
        unsigned short rows, columns;
        const char* shows;
    };
    for (const Step step : {Step{20, 60, "RING"}, Step{8, 30, "RING"}, Step{2, 3, "Ple"},
                            Step{40, 100, "\x1b[8;11H\x1b[37mRING"}, Step{40, 100, "\x1b[8;11H\x1b[37mRING"}}) {
        winsize size{};
        size.ws_row = step.rows;
        size.ws_col = step.columns;
        ::ioctl(pty.master, TIOCSWINSZ, &size);
        ::kill(child, SIGWINCH);
        std::string out;
        for (int tries = 0; tries < 100 && out.find(step.shows) == std::string::npos; ++tries) {
            out += pty.output();
        }
        EXPECT_NE(out.find(step.shows), std::string::npos) << step.rows << "x" << step.columns;
        EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << "redrawn whole, even at the same size";
    }
    ::kill(child, SIGTERM);
    EXPECT_EQ(exitStatus(child), 128 + SIGTERM);
}

} // namespace
} // namespace rqpa
