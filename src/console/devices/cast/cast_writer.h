#pragma once
// A recording of the terminal as asciicast v2, the format asciinema plays:
// a header line, then one event a line, [seconds, "o", "bytes"], each the
// bytes the terminal was sent at that moment, as a JSON string. The bytes
// are the terminal device's own (TerminalTap::copy), so `asciinema cat`
// gives back exactly what the terminal got.

#include "console/note_and_time.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace rqpa {

class CastWriter {
public:
    // Writes the header of a terminal of `columns` x `rows` to `file`.
    // `flushEach`: every event is handed to the system as it is written, so
    // that a game killed mid-way leaves a recording of what it showed.
    CastWriter(std::FILE* file, int columns, int rows, std::time_t startedAt, bool flushEach);

    // The bytes sent to the terminal at `at`, the time since the start. A
    // character cut in two by the end of the bytes waits for the rest.
    void output(Duration at, std::string_view bytes);
    // Writes what is held; false when any write failed.
    bool finish();

private:
    void write(std::string_view text);
    void writeEvent(Duration at, std::string_view bytes);

    std::FILE* file_;
    bool flushEach_;
    bool failed_ = false;
    std::string held_; // the start of a character whose rest is still to come
    std::string line_;
    Duration last_{};
};

// The bytes as a JSON string, quotes included: UTF-8 as it is, controls
// and the quote and backslash escaped, and each byte of a broken sequence
// as the character of its value.
std::string jsonString(std::string_view bytes);

} // namespace rqpa
