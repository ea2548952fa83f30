#pragma once
// A run's text where the command line names it: the file --record writes
// as the game is played, and the file or page link --replay reads
// (console/run.h has the format).
//
// A page's link to a run is the page's address and "#run=" and the run's
// text compressed by zlib (RFC 1950, as the browsers' CompressionStream
// "deflate" writes it), in URL-safe base64 without padding (RFC 4648, 5).

#include "console/run.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rqpa {

// Writes each line of the run to a file as the console appends it: one
// write a line, so that a game killed at any moment leaves every line it
// wrote whole.
class RunFileSink final : public RunSink {
public:
    // Creates or empties the file; none, with the system's error number in
    // `error`, when it cannot be written.
    static std::unique_ptr<RunFileSink> create(const std::string& path, int& error);
    explicit RunFileSink(int fd) : fd_(fd) {}
    RunFileSink(const RunFileSink&) = delete;
    RunFileSink& operator=(const RunFileSink&) = delete;
    ~RunFileSink() override;

    void append(std::string_view line) override;
    // The system's error number of the first write that failed, or 0.
    int failure() const { return failure_; }

private:
    int fd_ = -1;
    int failure_ = 0;
};

// The text of the run that `where` names: the text of a page's link (it
// holds "#run="), or else a file's name. The error says in a line what is
// wrong, without the name.
std::variant<std::string, RunError> readRunText(const std::string& where);

// The run and its text, read and checked: what --replay plays.
std::variant<Run, RunError> loadRun(const std::string& where);

// A page's link to the run of `text`, after `page` (such as "index.html").
std::string runLink(std::string_view page, std::string_view text);
// The run's text in the link, or none when it holds none.
std::optional<std::string> runOfLink(std::string_view link);

} // namespace rqpa
