#pragma once
// The device for redirected input or output: scripts, screen readers, CI.
// Out goes a plain transcript of the text screens as UTF-8, and a picture
// of each graphics screen (its rows of text) once it is finished. In come
// lines: each line is the answer to a question, or the key of a pause. No
// pauses take real time and nothing sounds. At the end of input a run that
// waits for more ends with a message and a non-zero status, and so does a
// run whose transcript could not be written (a full disk, a closed pipe).

#include "console/device.h"

#include <cstdio>
#include <deque>
#include <string>

namespace rqpa {

class StreamDevice final : public Device {
public:
    // Longest input line read; the rest of a longer line is skipped.
    static constexpr std::size_t kMaxLine = 4096;

    StreamDevice(std::FILE* in, std::FILE* out, std::FILE* err);

    void transcript(std::string_view bytes) override;
    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> pollKey() override;
    bool waitForInput(std::optional<Instant> deadline) override;
    Instant now() override { return now_; }
    LocalTime localTime() override { return systemLocalTime(); }
    void play(std::span<const Note>) override {}
    bool interactive() const override { return false; }
    bool linesAsKeys() const override { return true; }
    // To the standard error, beside the transcript.
    void status(std::string_view line) override;
    // A terminal that echoes shows each answer as it is typed: the
    // transcript then leaves it out, so that it stands once (`rqpa | cat`,
    // `TERM=dumb rqpa`).
    bool showsTyping() const override { return typingShown_; }
    // Once the transcript could not be written, the run ends failing.
    std::optional<int> leaving() const override
    {
        return writeError_ != 0 ? std::optional<int>{1} : std::nullopt;
    }
    void end(const Ending& ending) override;

private:
    void flushLine();
    void writeOut(std::string_view utf8);
    void flushOut();
    void writeFinalWords(const std::vector<std::string>& words);
    bool readLine();

    std::FILE* in_;
    std::FILE* out_;
    std::FILE* err_;
    std::string line_;     // the transcript's unfinished row, bytes of the set
    std::string lastLine_; // the last whole row it wrote, of the transcript or a picture
    std::deque<Key> keys_;
    Instant now_{};
    std::uint64_t shownVersion_ = 0;
    bool shownAny_ = false;
    bool inputClosed_ = false;
    bool typingShown_ = false; // the last line read was echoed by its terminal
    int writeError_ = 0; // errno of the first failed write
};

} // namespace rqpa
