#include "console/console.h"
#include "console/open_file.h"

#include "console/answer.h"
#include "console/number_format.h"
#include "console/question.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

// Pacing of the counted pauses and of printing on a graphics screen.
constexpr Duration kIdlePass = 200us;
constexpr Duration kGraphicsLine = 4ms;


constexpr std::uint8_t defaultForeground(int mode)
{
    switch (mode) {
    case 1:
        return 3;
    case 2:
        return 1;
    case 12:
        return 15;
    default:
        return 7;
    }
}

// The highest colour value of a mode.
constexpr int colourMask(int mode)
{
    switch (mode) {
    case 1:
        return 3;
    case 2:
        return 1;
    default:
        return 15;
    }
}

// A small generator with a 24-bit result, exact in single precision.
class DefaultRandom final : public RandomSource {
public:
    void seed(std::uint32_t seed) override { state_ = 0x9E3779B97F4A7C15ull ^ seed; }
    float next() override
    {
        // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(z >> 40) * 0x1.0p-24f;
    }

private:
    std::uint64_t state_ = 0x853C49E6748FEA9Bull;
};

} // namespace

std::unique_ptr<RandomSource> makeDefaultRandom() { return std::make_unique<DefaultRandom>(); }

std::string_view errorMessage(ConsoleError error)
{
    switch (error) {
    case ConsoleError::IllegalFunctionCall:
        return "Illegal function call";
    case ConsoleError::Overflow:
        return "Overflow";
    case ConsoleError::FileNotFound:
        return "File not found";
    case ConsoleError::InputPastEnd:
        return "Input past end of file";
    case ConsoleError::BadFileMode:
        return "Bad file mode";
    case ConsoleError::FileAlreadyOpen:
        return "File already open";
    case ConsoleError::PermissionDenied:
        return "Permission denied";
    case ConsoleError::DiskFull:
        return "Disk full";
    case ConsoleError::PathFileAccess:
        return "Path/File access error";
    case ConsoleError::DeviceIo:
        return "Device I/O error";
    case ConsoleError::OutOfMemory:
        return "Out of memory";
    }
    return "Unprintable error";
}

Console::Console(Device& device, ConsoleOptions options)
    : device_(device), folder_(std::move(options.folder)), random_(std::move(options.random)),
      files_(std::move(options.files)), run_(options.recording), replayFiles_(options.replayFiles),
      replayFileErrors_(options.replayFileErrors)
{
    if (!random_) {
        random_ = makeDefaultRandom();
    }
    if (!files_) {
        files_ = std::make_unique<FileCalls>();
    }
    paceTarget_ = device_.now();
    speakerFreeAt_ = paceTarget_;
    startedAt_ = paceTarget_;
    if (run_ != nullptr) {
        run_->append(runHeader(options.game, device_.linesAsKeys(), device_.interactive()));
    }
    pen_ = {screen_.geometry().pixelWidth() / 2, screen_.geometry().pixelHeight() / 2};
}

// --- screen ---

void Console::setMode(int mode)
{
    if (mode == screen_.mode()) {
        return;
    }
    // Text mode keeps the row width of mode 1, and 80 columns after any other.
    const int textColumns = screen_.mode() == 1 ? 40 : 80;
    ModeGeometry geometry{};
    if (!geometryOf(mode, textColumns, geometry)) {
        fatal(ConsoleError::IllegalFunctionCall);
    }
    settle(Moment::Discard);
    screen_.setMode(geometry, defaultForeground(mode));
    pen_ = {geometry.pixelWidth() / 2, geometry.pixelHeight() / 2};
}

void Console::clear()
{
    settle(Moment::Discard);
    screen_.clear();
}

void Console::setColor(int colour)
{
    if (colour < 0 || colour > colourMask(screen_.mode())) {
        fatal(ConsoleError::IllegalFunctionCall);
    }
    screen_.setForeground(static_cast<std::uint8_t>(colour));
}

void Console::setCgaColors(int background, int palette)
{
    if (screen_.mode() != 1 || background < 0 || background > 15 || palette < 0 || palette > 255) {
        fatal(ConsoleError::IllegalFunctionCall);
    }
    screen_.setCgaColors(static_cast<std::uint8_t>(background), palette & 1);
}

void Console::locate(int row, int column)
{
    if (row < 1 || row > screen_.rows() || column < 1 || column > screen_.columns()) {
        fatal(ConsoleError::IllegalFunctionCall);
    }
    screen_.locate(row, column);
}

void Console::print(std::string_view text)
{
    screen_.print(text);
    if (text.find_first_of("\b\n") == std::string_view::npos) {
        transcribe(text);
    } else {
        // Line ends and take-backs are the transcript's own marks.
        std::string plain(text);
        std::replace_if(plain.begin(), plain.end(), [](char c) { return c == '\b' || c == '\n'; }, '?');
        transcribe(plain);
    }
}

void Console::transcribe(std::string_view bytes)
{
    // Graphics screens are shown whole by present, never transcribed.
    if (!screen_.geometry().graphics()) {
        device_.transcript(bytes);
    }
}

void Console::printLine(std::string_view text)
{
    print(text);
    screen_.lineEnd();
    transcribe("\n");
    if (screen_.geometry().graphics()) {
        spend(kGraphicsLine);
    }
}

void Console::printNumberLine(float value) { printLine(formatNumber(value)); }

// --- keyboard ---

std::string Console::inputText(std::string_view prompt)
{
    const AskedFor asked = askedForText(prompt);
    for (;;) {
        print(std::string(prompt) + "? ");
        const TextAnswer answer = parseTextAnswer(readAnswerLine(asked));
        if (const auto* text = std::get_if<std::string>(&answer)) {
            return *text;
        }
        printLine("Redo from start");
    }
}

float Console::inputNumber(std::string_view prompt)
{
    // Asked again after "Redo from start", the question asks for what it
    // asked the first time, wherever its list now stands.
    std::optional<AskedFor> asked;
    for (;;) {
        print(std::string(prompt) + "? ");
        if (!asked) {
            asked = askedForNumber(screen_, screen_.cursorRow());
        }
        const NumberAnswer answer = parseNumberAnswer(readAnswerLine(*asked));
        if (const auto* number = std::get_if<float>(&answer)) {
            return *number;
        }
        printLine(std::holds_alternative<OverflowAnswer>(answer) ? "Overflow" : "Redo from start");
    }
}

std::string Console::readAnswerLine(AskedFor asked)
{
    std::string line;
    for (bool first = true;; first = false) {
        // The question shows before its first key; the rest come in bulk.
        const Key key = first ? nextKey(asked) : nextKeyOfLine(false);
        if (key == Key::Enter) {
            answering_ = Awaited::Nothing;
            screen_.lineEnd();
            transcribeEcho("\n");
            device_.awaiting(Awaited::Nothing, 0);
            return line;
        }
        if (key == Key::Backspace) {
            if (!line.empty()) {
                line.pop_back();
                screen_.eraseBack();
                transcribeEcho("\b");
            }
            continue;
        }
        const auto typed = typedChar(key);
        if (typed && line.size() < kMaxAnswer) {
            line.push_back(static_cast<char>(*typed));
            echo(*typed);
        }
    }
}

void Console::echo(std::uint8_t byte)
{
    screen_.putByte(byte);
    const char c = static_cast<char>(byte);
    transcribeEcho(std::string_view(&c, 1));
}

void Console::transcribeEcho(std::string_view bytes)
{
    if (!device_.showsTyping()) {
        transcribe(bytes);
    }
}

void Console::pumpKeys()
{
    while (const auto key = device_.pollKey()) {
        if (typeAhead_.size() < kTypeAhead) {
            typeAhead_.push_back(*key);
        }
    }
    leaveIfAsked();
}

std::optional<Key> Console::pollKey()
{
    if (typeAhead_.empty()) {
        // Keys wait in the device until asked for; only those typed during a
        // pause are held in the bounded type-ahead queue.
        const auto key = device_.pollKey();
        leaveIfAsked();
        if (key) {
            return taken(*key);
        }
        return key;
    }
    const Key key = typeAhead_.front();
    typeAhead_.pop_front();
    return taken(key);
}

bool Console::blockForInput()
{
    const bool more = device_.waitForInput(std::nullopt);
    leaveIfAsked();
    return more;
}

Key Console::nextKey(AskedFor asked)
{
    settle(Moment::Wait);
    answering_ = asked.what;
    device_.awaiting(asked.what, asked.choices);
    shownAt_ = device_.now();
    return nextKeyOfLine(true);
}

Key Console::nextKeyOfLine(bool shown)
{
    // Keys that have come already are taken in bulk: the screen shows what
    // was typed when they run out, or once a frame's time has gone by
    // during a long paste, never once a key.
    for (;;) {
        if (const auto key = pollKey()) {
            if (device_.now() - shownAt_ >= kFrameInterval) {
                show(Moment::Wait);
            }
            return *key;
        }
        if (!shown) {
            show(Moment::Wait);
        }
        if (!blockForInput()) {
            finish(Ending{1, {}, "the input ended before the game did."});
        }
        show(Moment::Wait);
        shown = true;
    }
}

void Console::show(Moment moment)
{
    device_.present(screen_, moment);
    shownAt_ = device_.now();
}

Key Console::waitForKey()
{
    const Key key = nextKey({Awaited::AnyKey, 0});
    device_.awaiting(Awaited::Nothing, 0);
    if (device_.linesAsKeys()) {
        // A pause takes the whole line the key came in.
        restOfLine_ = true;
        for (Key rest = key; rest != Key::Enter;) {
            const auto more = pollKey();
            if (!more) {
                break; // the device hands out whole lines: the line is done
            }
            rest = *more;
        }
    }
    answering_ = Awaited::Nothing;
    restOfLine_ = false;
    return key;
}

// --- drawing and music ---

void Console::draw(std::string_view commands)
{
    if (!screen_.geometry().graphics()) {
        fatal(ConsoleError::IllegalFunctionCall);
    }
    const auto mask = static_cast<std::uint8_t>(colourMask(screen_.mode()));
    const bool drawn = runDraw(commands, pen_, screen_.foreground(), [&](int x, int y, std::uint8_t colour) {
        screen_.setPixel(x, y, static_cast<std::uint8_t>(colour & mask));
    });
    if (!drawn) {
        fatal(ConsoleError::IllegalFunctionCall);
    }
}

void Console::play(std::string_view music)
{
    const auto tune = parseMusic(music, music_);
    if (!tune) {
        fatal(ConsoleError::IllegalFunctionCall);
    }
    if (!tune->background) {
        settle(Moment::Frame);
    }
    device_.play(tune->notes);
    speakerFreeAt_ = std::max(speakerFreeAt_, device_.now()) + tune->length();
    if (!tune->background) {
        // A foreground tune returns when the speaker has played it all.
        paceTarget_ = std::max(paceTarget_, speakerFreeAt_);
        waitUntil(paceTarget_);
    }
}

// --- time, chance and the date ---

void Console::idle(long passes)
{
    if (passes > 0) {
        spend(kIdlePass * passes);
    }
}

void Console::spend(Duration pacing)
{
    const Instant now = device_.now();
    // Time spent blocked for a key is not owed again. A wait that woke a
    // little late, as a real timer does, is no such block: less than a
    // frame behind, the paced steps keep their times, so the lateness of
    // every wake-up does not add up over a flashing line.
    if (now - paceTarget_ >= kFrameInterval) {
        paceTarget_ = now;
    }
    paceTarget_ += pacing;
    // A frame's worth is counted in paced steps, not read off the clock,
    // which moves on a little while the game works: four printed lines would
    // leave a hair under a frame owed, and the frame would wait for the
    // fifth (50 a second, not 60).
    unpresented_ += pacing;
    if (unpresented_ >= kFrameInterval) {
        waitUntil(paceTarget_);
    }
}

void Console::waitUntil(Instant deadline)
{
    device_.present(screen_, Moment::Frame);
    unpresented_ = {};
    while (device_.now() < deadline) {
        device_.waitForInput(deadline);
        pumpKeys();
    }
}

void Console::settle(Moment moment)
{
    if (paceTarget_ > device_.now()) {
        waitUntil(paceTarget_);
    }
    device_.present(screen_, moment);
    unpresented_ = {};
}

float Console::random() { return random_->next(); }

void Console::seedFromClock()
{
    const LocalTime t = readClock(ClockUse::Seed);
    const auto secondOfDay = static_cast<std::uint32_t>(t.hour * 3600 + t.minute * 60 + t.second);
    random_->seed(secondOfDay * 1000003u ^ static_cast<std::uint32_t>(t.microsecond));
}

std::string Console::date()
{
    const LocalTime t = readClock(ClockUse::Date);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
    return text.data();
}

} // namespace rqpa
