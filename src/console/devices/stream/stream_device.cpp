#include "console/devices/stream/stream_device.h"

#include "console/cp437.h"
#include "console/typed_keys.h"

#include <cerrno>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace rqpa {
namespace {

// The text without the blanks at its end, as a screen row reads.
std::string_view trimmedEnd(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// True when `in` is a terminal that shows what is typed at it.
bool terminalEchoes(std::FILE* in)
{
    const int fd = ::fileno(in);
    termios mode{};
    return fd >= 0 && ::isatty(fd) != 0 && ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

} // namespace

StreamDevice::StreamDevice(std::FILE* in, std::FILE* out, std::FILE* err) : in_(in), out_(out), err_(err) {}

void StreamDevice::writeOut(std::string_view utf8)
{
    // After the first failure nothing more is written: the run is ending.
    // errno is cleared first, so a failure that sets none is not told as
    // whatever an earlier call left there.
    if (writeError_ != 0) {
        return;
    }
    errno = 0;
    if (std::fwrite(utf8.data(), 1, utf8.size(), out_) != utf8.size()) {
        writeError_ = errno != 0 ? errno : EIO;
    }
}

void StreamDevice::flushOut()
{
    if (writeError_ != 0) {
        return;
    }
    errno = 0;
    if (std::fflush(out_) != 0) {
        writeError_ = errno != 0 ? errno : EIO;
    }
}

void StreamDevice::flushLine()
{
    if (!line_.empty()) {
        writeOut(cp437ToUtf8(line_));
        lastLine_ = line_;
        line_.clear();
    }
    flushOut();
}

void StreamDevice::writeFinalWords(const std::vector<std::string>& words)
{
    // Words the output ended with (the transcript's last line, or the last
    // row of a picture) stand already; others (a report on a 40-column
    // graphics screen, whose picture cut it at the row's end) come whole.
    const std::string& shown = line_.empty() ? lastLine_ : line_;
    if (words.size() == 1 && !trimmedEnd(words[0]).empty() &&
        trimmedEnd(shown).ends_with(trimmedEnd(words[0]))) {
        flushLine();
        return;
    }
    if (!line_.empty()) {
        flushLine();
        writeOut("\n");
    }
    for (const std::string& line : words) {
        writeOut(cp437ToUtf8(line));
        writeOut("\n");
    }
    flushOut();
}

void StreamDevice::transcript(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c == '\n') {
            writeOut(cp437ToUtf8(line_));
            writeOut("\n");
            lastLine_ = line_;
            line_.clear();
        } else if (c == '\b') {
            if (!line_.empty()) {
                line_.pop_back();
            }
        } else {
            line_.push_back(c);
        }
    }
}

void StreamDevice::present(const Screen& screen, Moment moment)
{
    if (moment == Moment::Frame) {
        return;
    }
    if (screen.geometry().graphics() && screen.version() != shownVersion_) {
        // A finished graphics screen: its rows of text, blank rows left out.
        flushLine();
        std::string picture;
        std::string lastRow;
        for (int row = 1; row <= screen.rows(); ++row) {
            std::string text = screen.rowText(row);
            if (!text.empty()) {
                picture += cp437ToUtf8(text);
                picture += '\n';
                lastRow = std::move(text);
            }
        }
        if (!picture.empty()) {
            writeOut(picture);
            writeOut("\n");
            lastLine_ = std::move(lastRow);
        }
        shownAny_ = true;
    }
    shownVersion_ = screen.version();
    if (moment == Moment::Wait) {
        flushLine();
    }
}

std::optional<Key> StreamDevice::pollKey()
{
    if (keys_.empty()) {
        return std::nullopt;
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

bool StreamDevice::readLine()
{
    std::string raw;
    bool any = false;
    int c = 0;
    while ((c = std::fgetc(in_)) != EOF) {
        any = true;
        if (c == '\n') {
            break;
        }
        if (raw.size() < kMaxLine) {
            raw.push_back(static_cast<char>(c));
        }
    }
    if (!any) {
        return false;
    }
    typingShown_ = terminalEchoes(in_);
    if (!raw.empty() && raw.back() == '\r') {
        raw.pop_back();
    }
    for (const Key key : typedKeys(raw, Controls::Keys)) {
        if (key != Key::Enter) { // a stray carriage return: one line is one answer
            keys_.push_back(key);
        }
    }
    keys_.push_back(Key::Enter);
    return true;
}

bool StreamDevice::waitForInput(std::optional<Instant> deadline)
{
    if (deadline) {
        // Pauses take no real time here.
        now_ = std::max(now_, *deadline);
        return !inputClosed_ || !keys_.empty();
    }
    if (!keys_.empty()) {
        return true;
    }
    if (inputClosed_ || !readLine()) {
        inputClosed_ = true;
        return false;
    }
    return true;
}

void StreamDevice::status(std::string_view line)
{
    if (!line.empty()) {
        std::fprintf(err_, "rqpa: %.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(err_);
    }
}

void StreamDevice::end(const Ending& ending)
{
    // The note is for a person at a screen given back: the transcript holds
    // the game's words only, as scripts that read its last line expect.
    writeFinalWords(ending.finalWords);
    if (!ending.notice.empty()) {
        std::fprintf(err_, "rqpa: %s\n", ending.notice.c_str());
    }
    if (writeError_ != 0) {
        std::fprintf(err_, "rqpa: write error: %s\n", std::strerror(writeError_));
    }
    std::fflush(err_);
}

} // namespace rqpa
