/*
 * Writes a game's terminal output to an asciicast file in three settings that share one wiring: a
 * TerminalDevice draws, its TerminalTap hands the bytes to a lambda, and the lambda stamps them
 * with a time and passes them to a CastWriter over an open FILE. The settings differ in the clock:
 * that of a replay, that of another device which Mirrored feeds side by side with the terminal, or
 * the steady clock for a real terminal. Writer, tap and terminal live in an inner block, so they
 * are gone before the FILE is closed.
 */
#include "app/cast_play.h"

#include "console/device_relay.h"
#include "console/devices/cast/cast_writer.h"
#include "console/devices/terminal/terminal_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqpa {
namespace {

// Takes the error number by value, so that it is read from errno before the formatting here can
// change it.
void tell(const std::string& path, int error)
{
    std::fprintf(stderr, "rqpa: %s: %s\n", path.c_str(), std::strerror(error));
}

// A device with the terminal drawn beside it: what the device is given,
// the terminal is given too, on the device's clock; the rest is the
// device's alone.
class Mirrored final : public DeviceRelay {
public:
    Mirrored(Device& device, Device& terminal) : DeviceRelay(device), terminal_(terminal) {}
    void transcript(std::string_view bytes) override
    {
        device_.transcript(bytes);
        terminal_.transcript(bytes);
    }
    void present(const Screen& screen, Moment moment) override
    {
        device_.present(screen, moment);
        terminal_.present(screen, moment);
    }
    bool waitForInput(std::optional<Instant> deadline) override
    {
        // The device waits first and its answer is the one returned. Its clock is read after that
        // wait, so the terminal is given a deadline that has already come.
        const bool more = device_.waitForInput(deadline);
        // The terminal writes what it held back by now.
        terminal_.waitForInput(device_.now());
        return more;
    }
    void end(const Ending& ending) override
    {
        Ending drawn = ending;
        drawn.notice.clear(); // said once, by the device
        terminal_.end(drawn);
        device_.end(ending);
    }

private:
    Device& terminal_;
};

} // namespace

int renderCast(RunChoice& choice, const CommandLine& line)
{
    // Written beside its place and put there whole once the run is done:
    // a replay that fails leaves nothing.
    std::string temporary = line.cast + ".rqpa-XXXXXX";
    // mkstemp fills in the X's in place, so the rename and unlink below use the real name. Being
    // in the target's folder lets rename replace the target in one step.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        tell(line.cast, errno);
        return 1;
    }
    // mkstemp makes the file 0600. The umask can only be read by setting it, so it is put back at
    // once; a umask of 022 gives the file 0644, as fopen would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        // Reported before close and unlink, which could overwrite errno.
        tell(line.cast, errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return 1;
    }
    int status = 1;
    bool whole = false;
    {
        CastWriter writer(file, line.castColumns, line.castRows, std::time(nullptr), false);
        Device* replay = nullptr;
        TerminalTap tap;
        // The replay is null until play sets it, and the time is zero until then. The lambdas hold
        // the pointer by reference, so they see it change.
        tap.clock = [&] { return replay != nullptr ? replay->now() : Instant{}; };
        tap.copy = [&](std::string_view bytes) { writer.output((replay != nullptr ? replay->now() : Instant{}) - Instant{}, bytes); };
        tap.size = TerminalSize{line.castRows, line.castColumns};
        // UTF-8 and the 16 colour codes, as every player of casts shows them.
        tap.style = TerminalStyle{};
        TerminalDevice terminal(-1, -1, {}, std::nullopt, tap);
        ReplayDevice::Options options;
        options.pace = ReplayDevice::Pace::None;
        options.deviceFollowsClock = true;
        status = choice.play(terminal, options, &replay);
        // finish stands first in the chain, so it runs whatever the outcome. A replay that went
        // astray or was stopped spoils the cast even if its status is 0.
        whole = writer.finish() && choice.outcome() != ReplayDevice::Outcome::Astray &&
                choice.outcome() != ReplayDevice::Outcome::Stopped;
    }
    const bool closed = std::fclose(file) == 0;
    // rename is tried only after a good close of a whole cast, so errno is reported just where
    // rename is what failed.
    if (!closed || !whole || ::rename(temporary.c_str(), line.cast.c_str()) != 0) {
        if (closed && whole) {
            tell(line.cast, errno);
        }
        ::unlink(temporary.c_str());
        return status != 0 ? status : 1;
    }
    return status;
}

int mirrorCast(RunChoice& choice, const CommandLine& line, Device& device)
{
    std::FILE* file = std::fopen(line.cast.c_str(), "wb");
    if (file == nullptr) {
        tell(line.cast, errno);
        return 1;
    }
    int status = 0;
    {
        CastWriter writer(file, line.castColumns, line.castRows, std::time(nullptr), false);
        TerminalTap tap;
        // Both devices run on the clock of the one being played, so the stamps count from that
        // clock's zero.
        tap.clock = [&] { return device.now(); };
        tap.copy = [&](std::string_view bytes) { writer.output(device.now() - Instant{}, bytes); };
        tap.size = TerminalSize{line.castRows, line.castColumns};
        // UTF-8 and the 16 colour codes, as every player of casts shows them.
        tap.style = TerminalStyle{};
        TerminalDevice terminal(-1, -1, {}, std::nullopt, tap);
        Mirrored mirrored(device, terminal);
        status = choice.play(mirrored);
        if (!writer.finish()) {
            tell(line.cast, errno);
            status = status != 0 ? status : 1;
        }
    }
    std::fclose(file);
    return status;
}

int playCast(RunChoice& choice, const CommandLine& line, SpeakerOpener speaker, std::optional<ColourCodes> colours)
{
    std::FILE* file = std::fopen(line.cast.c_str(), "wb");
    if (file == nullptr) {
        tell(line.cast, errno);
        return 1;
    }
    winsize window{};
    int columns = 80;
    int rows = 24;
    // A failed query, or a terminal that reports a zero size, leaves 80x24.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        columns = window.ws_col;
        rows = window.ws_row;
    }
    int status = 0;
    {
        CastWriter writer(file, columns, rows, std::time(nullptr), true);
        const auto start = std::chrono::steady_clock::now();
        TerminalTap tap;
        tap.copy = [&](std::string_view bytes) { writer.output(std::chrono::steady_clock::now() - start, bytes); };
        TerminalDevice terminal(STDIN_FILENO, STDOUT_FILENO, std::move(speaker), colours, tap);
        ReplayDevice::Options options;
        options.speed = line.speed;
        status = choice.play(terminal, options);
        if (!writer.finish()) {
            tell(line.cast, errno);
        }
    }
    std::fclose(file);
    return status;
}

} // namespace rqpa
