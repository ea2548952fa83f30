#include "console/devices/terminal/terminal_device.h"

#include "console/cp437.h"
#include "console/devices/frame_pacer.h"
#include "console/devices/speaker/background_speaker.h"
#include "console/devices/terminal/frame_changes.h"
#include "console/devices/terminal/frame_composer.h"
#include "console/devices/terminal/key_decoder.h"
#include "console/devices/terminal/terminal_codes.h"
#include "console/devices/terminal/terminal_description.h"
#include "console/devices/terminal/terminal_glyphs.h"
#include "console/devices/terminal/terminal_signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

// A lone ESC is the Escape key when nothing follows it within this long.
constexpr Duration kEscapeWait = 30ms;
// While keys wait in hand, input is still read this often, so that Ctrl-C
// is seen at once behind a paste however long...
constexpr Duration kReadAhead = 1ms;
// ...up to this many keys in hand; the terminal holds the rest meanwhile.
constexpr std::size_t kMostKeysInHand = std::size_t{1} << 20;
// Where the window's size cannot be read: room for every mode.
constexpr TerminalSize kUnknownSize{30, 80};

// The statuses of a run ended by Ctrl-C and by Ctrl-\, as a shell reports
// SIGINT and SIGQUIT.
constexpr int kInterrupted = 128 + SIGINT;
constexpr int kQuit = 128 + SIGQUIT;

// A pipe whose both ends close with it.
struct WakePipe {
    std::array<int, 2> ends{-1, -1};
    WakePipe()
    {
        if (::pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
            ends = {-1, -1};
        }
    }
    ~WakePipe()
    {
        for (const int end : ends) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    int readEnd() const { return ends[0]; }
    int writeEnd() const { return ends[1]; }
    void drain() const
    {
        std::array<char, 64> bytes{};
        while (::read(ends[0], bytes.data(), bytes.size()) > 0) {
        }
    }
};

// Sets the terminal's settings, again when a signal cut the call short.
// False when the terminal would not take them (it is gone, or refuses).
bool applySettings(int fd, int when, const termios& settings)
{
    int result = 0;
    while ((result = ::tcsetattr(fd, when, &settings)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

// The settings of the terminal at `fd`, or nothing where it is no terminal.
std::optional<termios> settingsOf(int fd)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return std::nullopt;
    }
    return settings;
}

timespec timespecOf(Duration d)
{
    const auto ns = std::max<std::int64_t>(d.count(), 0);
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// What the terminal the game runs in can show.
TerminalStyle styleOfTerminal(std::optional<ColourCodes> colours)
{
    const TerminalEnvironment environment = processEnvironment();
    return terminalStyle(environment, describeTerminal(environment.term), colours);
}

// Bytes of the character set as the terminal shows them.
std::string glyphsOf(std::string_view bytes, TerminalStyle style)
{
    std::string text;
    for (const char c : bytes) {
        appendGlyph(text, cp437ToUnicode(static_cast<std::uint8_t>(c)), style);
    }
    return text;
}

} // namespace

struct TerminalDevice::Impl {
    Impl(int input, int output, SpeakerOpener openSpeaker, std::optional<ColourCodes> colours, TerminalTap tapped);
    ~Impl();

    TerminalTap tap;
    int in;
    int out;
    // The input's settings at the start, where it is a terminal: what the
    // game gives back.
    std::optional<termios> saved;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    WakePipe wake;
    // Opened in the background when the full screen begins, just before the
    // title's tune: the first prompt never waits for SDL or a sound card,
    // and a game that ends there never loads them.
    BackgroundSpeaker speaker;
    TerminalSignals signals;

    KeyDecoder decoder;
    std::deque<Key> keys;
    Instant escapeDeadline{};
    Instant readAheadAt{};
    bool inputClosed = false;
    int typedEnd = 0; // the status of Ctrl-C or Ctrl-\ typed, or 0

    TerminalSize size = kUnknownSize;
    bool fullScreen = false;
    bool ended = false;
    std::string pendingTranscript; // UTF-8, written with the next present
    bool lineOpen = false;          // the inline text does not end with a line end
    TerminalStyle style;
    FrameComposer composer;
    FrameWriter writer;
    // The frames as every device paces them; the one shown last.
    FramePacer pacer;
    TerminalFrame frame;

    // The game's time stands still while it is stopped.
    Instant now() const
    {
        return tap.clock ? tap.clock() : Instant{std::chrono::steady_clock::now() - start - signals.stoppedTime()};
    }
    void writeAll(std::string_view bytes) const;
    void enterRaw();
    void leaveRaw();
    void enterFullScreen();
    void readSize();
    void flushTranscript();
    void show(const Screen& screen, bool showCursor);
    void repaint();
    void handleSignals();
    void readInput(Duration timeout, bool wait);
    void takeDecoded();
    std::optional<int> leaving() const;
    void suspend();
    void finish(const Ending* ending);
};

TerminalDevice::Impl::Impl(int input, int output, SpeakerOpener openSpeaker, std::optional<ColourCodes> colours,
                           TerminalTap tapped)
    : tap(std::move(tapped)), in(input), out(output), saved(settingsOf(input)), speaker(std::move(openSpeaker)),
      signals(input, output, saved.value_or(termios{}), wake.writeEnd()),
      style(tap.style ? *tap.style : styleOfTerminal(colours)), writer(style)
{
    readSize();
    enterRaw();
}

TerminalDevice::Impl::~Impl()
{
    if (!ended) {
        finish(nullptr);
    }
}

void TerminalDevice::Impl::writeAll(std::string_view bytes) const
{
    if (tap.copy) {
        tap.copy(bytes);
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(out, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd ready{out, POLLOUT, 0};
            ::poll(&ready, 1, 100);
        } else {
            return; // the terminal is gone: nothing more to show
        }
    }
}

void TerminalDevice::Impl::enterRaw()
{
    if (!saved) {
        return;
    }
    termios raw = *saved;
    // Keys one by one, unechoed; Ctrl-C, Ctrl-Z and Ctrl-S come as bytes;
    // output goes out exactly as written.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    signals.setRaw(true);
    if (!applySettings(in, TCSADRAIN, raw)) {
        // The terminal kept its settings: the game goes on with them, and
        // there is nothing to give back.
        signals.setRaw(false);
    }
}

void TerminalDevice::Impl::leaveRaw()
{
    signals.setRaw(false);
    if (saved) {
        // Keys typed after the game's last question are not the shell's. A
        // terminal that no longer takes settings is gone (a hang-up): there
        // is no one left to give them back to, so a failure is not reported.
        applySettings(in, TCSAFLUSH, *saved);
    }
}

void TerminalDevice::Impl::readSize()
{
    if (tap.size) {
        size = *tap.size;
        return;
    }
    winsize window{};
    if (::ioctl(out, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        size = {window.ws_row, window.ws_col};
    } else {
        size = kUnknownSize;
    }
}

void TerminalDevice::Impl::enterFullScreen()
{
    speaker.open();
    flushTranscript();
    signals.setScreen(TerminalSignals::Screen::Full);
    writeAll(escape::kFullScreen);
    writer.invalidate();
    fullScreen = true;
}

void TerminalDevice::Impl::flushTranscript()
{
    if (!pendingTranscript.empty()) {
        writeAll(pendingTranscript);
        pendingTranscript.clear();
    }
    if (!fullScreen) {
        // A signal's end leaves the shell a line of its own.
        signals.setScreen(lineOpen ? TerminalSignals::Screen::Inline : TerminalSignals::Screen::Untouched);
    }
}

void TerminalDevice::Impl::show(const Screen& screen, bool showCursor)
{
    const Instant at = now();
    frame = composer.compose(screen, showCursor);
    writeAll(writer.write(frame, size));
    pacer.shown(at);
}

void TerminalDevice::Impl::repaint()
{
    readSize();
    writer.invalidate();
    if (fullScreen && !frame.cells.empty()) {
        // The frame shown last; one held back follows in its time.
        writeAll(writer.write(frame, size));
    }
}

void TerminalDevice::Impl::handleSignals()
{
    if (signals.takeContinued()) {
        // Back from the shell: the terminal is as the shell left it.
        enterRaw();
        if (fullScreen) {
            signals.setScreen(TerminalSignals::Screen::Full);
            writeAll(escape::kFullScreen);
        } else {
            flushTranscript();
        }
        signals.takeResized();
        repaint();
    }
    if (signals.takeResized()) {
        repaint();
    }
}

void TerminalDevice::Impl::suspend()
{
    flushTranscript();
    const pid_t group = saved ? ::tcgetpgrp(in) : -1;
    if (group > 0) {
        ::kill(-group, SIGTSTP);
    } else {
        ::raise(SIGTSTP);
    }
    // Continued: the handler has flagged it.
    handleSignals();
}

std::optional<int> TerminalDevice::Impl::leaving() const
{
    if (typedEnd != 0) {
        return typedEnd;
    }
    if (const int signal = signals.caught(); signal != 0) {
        return 128 + signal;
    }
    return std::nullopt;
}

void TerminalDevice::Impl::takeDecoded()
{
    while (const auto input = decoder.next()) {
        switch (input->kind) {
        case TerminalInput::Kind::Key:
            keys.push_back(input->key);
            break;
        case TerminalInput::Kind::Interrupt:
        case TerminalInput::Kind::Quit:
            // Ctrl-C and Ctrl-\ end the game as the terminal's own interrupt
            // and quit would: the keys after them are not the game's any more.
            typedEnd = input->kind == TerminalInput::Kind::Quit ? kQuit : kInterrupted;
            keys.clear();
            return;
        case TerminalInput::Kind::Suspend:
            suspend();
            break;
        }
    }
}

// Waits up to `timeout` (when `wait`) for input or a signal's wake-up and
// reads what came.
void TerminalDevice::Impl::readInput(Duration timeout, bool wait)
{
    std::array<pollfd, 2> fds{{{wake.readEnd(), POLLIN, 0}, {inputClosed ? -1 : in, POLLIN, 0}}};
    const timespec limit = timespecOf(wait ? timeout : Duration{});
    const bool forever = wait && timeout == Duration::max();
    const int ready = ::ppoll(fds.data(), fds.size(), forever ? nullptr : &limit, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
        wake.drain();
    }
    handleSignals();
    if (ready > 0 && fds[1].revents != 0) {
        std::array<char, 4096> bytes{};
        const ssize_t count = ::read(in, bytes.data(), bytes.size());
        if (count > 0) {
            decoder.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)));
            escapeDeadline = now() + kEscapeWait;
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            inputClosed = true;
        }
    }
    if (decoder.incomplete() && now() >= escapeDeadline) {
        decoder.expire();
    }
    takeDecoded();
}

void TerminalDevice::Impl::finish(const Ending* ending)
{
    ended = true;
    pacer.drop();
    speaker.stop();
    if (fullScreen) {
        writeAll(TerminalSignals::undo(TerminalSignals::Screen::Full));
    } else {
        flushTranscript();
        if (lineOpen) {
            writeAll("\r\n");
        }
    }
    signals.setScreen(TerminalSignals::Screen::Untouched);
    leaveRaw();
    if (ending == nullptr) {
        return;
    }
    // On the inline screen the last words are on show already.
    if (fullScreen) {
        for (const std::string& line : ending->finalWords) {
            writeAll(glyphsOf(line, style) + "\r\n");
        }
    }
    if (!ending->note.empty()) {
        writeAll(glyphsOf(ending->note, style) + "\r\n");
    }
    if (!ending->notice.empty()) {
        const std::string notice = "rqpa: " + glyphsOf(ending->notice, style) + "\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, notice.data(), notice.size());
    }
}

TerminalDevice::TerminalDevice(SpeakerOpener openSpeaker, std::optional<ColourCodes> colours)
    : TerminalDevice(STDIN_FILENO, STDOUT_FILENO, std::move(openSpeaker), colours)
{
}

TerminalDevice::TerminalDevice(int input, int output, SpeakerOpener openSpeaker, std::optional<ColourCodes> colours)
    : TerminalDevice(input, output, std::move(openSpeaker), colours, TerminalTap{})
{
}

TerminalDevice::TerminalDevice(int input, int output, SpeakerOpener openSpeaker, std::optional<ColourCodes> colours,
                               TerminalTap tap)
    : impl_(std::make_unique<Impl>(input, output, std::move(openSpeaker), colours, std::move(tap)))
{
}

TerminalDevice::~TerminalDevice() = default;

bool TerminalDevice::usable()
{
    // A terminal without a name, or the dumb one, has no cursor to place:
    // the game plays there as on a stream.
    const char* term = std::getenv("TERM");
    const bool named = term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
    return named && ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

void TerminalDevice::transcript(std::string_view bytes)
{
    Impl& d = *impl_;
    if (d.fullScreen || d.ended) {
        return; // the full screen shows the screen model instead
    }
    for (const char c : bytes) {
        if (c == '\n') {
            d.pendingTranscript += "\r\n";
            d.lineOpen = false;
        } else if (c == '\b') {
            d.pendingTranscript += "\b \b";
        } else {
            appendGlyph(d.pendingTranscript, cp437ToUnicode(static_cast<std::uint8_t>(c)), d.style);
            d.lineOpen = true;
        }
    }
}

void TerminalDevice::present(const Screen& screen, Moment moment)
{
    Impl& d = *impl_;
    if (d.ended) {
        return;
    }
    d.handleSignals();
    if (!d.fullScreen) {
        if (screen.isInline()) {
            d.flushTranscript();
            return;
        }
        d.enterFullScreen();
    }
    if (d.pacer.holdBack(screen, moment, d.now())) {
        return; // shown in its time, or before the device next blocks
    }
    d.show(screen, moment == Moment::Wait && !screen.geometry().graphics());
}

std::optional<Key> TerminalDevice::pollKey()
{
    Impl& d = *impl_;
    if (!d.ended && !d.leaving() && (d.keys.empty() || (d.keys.size() < kMostKeysInHand && d.now() >= d.readAheadAt))) {
        d.readInput({}, false);
        d.readAheadAt = d.now() + kReadAhead;
    }
    if (d.keys.empty() || d.leaving()) {
        return std::nullopt;
    }
    const Key key = d.keys.front();
    d.keys.pop_front();
    return key;
}

bool TerminalDevice::waitForInput(std::optional<Instant> deadline)
{
    Impl& d = *impl_;
    d.flushTranscript();
    for (;;) {
        if (!d.keys.empty() || d.leaving()) {
            return true;
        }
        const Instant now = d.now();
        if (const Screen* held = d.pacer.due(now)) {
            d.show(*held, false);
        }
        if (deadline && now >= *deadline) {
            return !d.inputClosed;
        }
        if (d.inputClosed && !deadline) {
            return false;
        }
        // Sleep until the deadline, the held frame's turn or the end of an
        // escape sequence's wait, whichever is first; keys and signals wake.
        std::optional<Instant> until = d.pacer.wake(deadline);
        if (d.decoder.incomplete()) {
            until = std::min(until.value_or(Instant::max()), d.escapeDeadline);
        }
        if (until) {
            d.readInput(*until - now, true);
        } else {
            d.readInput(Duration::max(), true);
        }
    }
}

void TerminalDevice::status(std::string_view line)
{
    Impl& d = *impl_;
    if (d.ended || !d.fullScreen) {
        return; // the inline start has no screen to stand over
    }
    d.readSize();
    if (line.empty()) {
        d.repaint();
        return;
    }
    // As many characters as the last line has room for; ASCII dots where
    // the terminal has no ellipsis.
    std::string text;
    int shown = 0;
    for (std::size_t i = 0; i < line.size() && shown < d.size.columns; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == 0xE2 && line.substr(i, 3) == "\u2026") {
            text += d.style.unicode ? "\u2026" : "...";
            i += 2;
        } else if (byte >= 0x20 && byte < 0x7F) {
            text.push_back(static_cast<char>(byte));
        } else {
            continue;
        }
        ++shown;
    }
    std::string bytes(escape::kCsi);
    bytes += std::to_string(d.size.rows) + ";1H";
    bytes += escape::kResetColours;
    bytes += text;
    bytes += escape::kEraseToLineEnd;
    d.writeAll(bytes);
    // The next frame is written whole, over the line.
    d.writer.invalidate();
}

Instant TerminalDevice::now() { return impl_->now(); }

std::optional<int> TerminalDevice::leaving() const { return impl_->leaving(); }

void TerminalDevice::play(std::span<const Note> notes)
{
    impl_->speaker.play(notes);
}

void TerminalDevice::end(const Ending& ending)
{
    if (!impl_->ended) {
        impl_->finish(&ending);
    }
}

} // namespace rqpa
