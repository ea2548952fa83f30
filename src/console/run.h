#pragma once
// A run of the game as data: the seed's clock reading, the date read for the
// record, the record as the run found it, and each key the console took, at
// the wait it answered and the moment it took it. The game does the rest the
// same way every time, so a run plays back on any device to the same
// screens, words and end.
//
// The console writes a run line by line as it is played (RunSink), and a
// replay device (devices/replay) plays one back from its text. The text,
// "rqpa-run" format 1, is one entry a line, each ended by "\n":
//
//   rqpa-run 1                        the format; a later one is refused
//   game 1.4.0                        the game that played it
//   input lines                       keys came as whole lines (or: keys)
//   person no                         a person at the screen (or: yes)
//   clock seed 2027-01-04 15:15:15.123456   the reading the seed came from
//   file highscor.rqp "Ann\r\n..."    a file's bytes at its first read
//   file highscor.rqp error "File not found"   or why it could not be read
//   key 3.018000 text 65              a key: its moment in seconds since
//                                     the start, its wait, its code
//   key 3.018000 rest 13              a key a pause took with its key, the
//                                     rest of its line (input lines)
//   clock date 2027-01-04 15:20:01.000000   the reading of a date
//   end 0                             the run's status, when it ended
//
// The first four lines come first, in that order; the others in the order
// they happened. A file's bytes are between double quotes, printable ASCII
// as it is, and \\ \" \r \n \t or \xHH for the rest. A wait is one of
// any, yesno, text, number, choice (device.h's Awaited). A key's code is
// the console's key code (key.h).

#include "console/device.h"
#include "console/key.h"
#include "console/note_and_time.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rqpa {

inline constexpr int kRunFormat = 1;
// The largest run text read: a run of many hours is far less.
inline constexpr std::size_t kMostRunBytes = std::size_t{64} << 20;
// The most of a file a run keeps: the record is four short lines, and the
// game reads four fields of it.
inline constexpr std::size_t kMostFileBytes = std::size_t{1} << 20;

// What a clock reading was for.
enum class ClockUse { Seed, Date };

struct RunKey {
    Key key{};
    Awaited wait = Awaited::AnyKey;
    Duration moment{}; // since the console started
    // Taken with a pause's key, the rest of its line, where keys come as
    // whole lines (Console::waitForKey); written as the wait "rest".
    bool restOfLine = false;
    friend bool operator==(const RunKey&, const RunKey&) = default;
};

struct ClockReading {
    ClockUse use = ClockUse::Seed;
    LocalTime time;
};

// Files by name, with their bytes: a replay's files live here, never on disk.
using RunFiles = std::map<std::string, std::string, std::less<>>;

struct Run {
    std::string game;
    bool linesAsKeys = false;
    bool interactive = false;
    std::vector<ClockReading> readings; // in order
    RunFiles files;                     // as first read
    RunFiles fileErrors;                // the console's report of those it could not read
    std::vector<RunKey> keys;           // in order
    std::optional<int> endStatus;       // none: the run was cut short
};

// Where the console writes the run as it is played: one whole line at a
// time ("\n" included), each kept before the call returns, so that a run
// cut short by a kill still holds every key taken before it.
class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void append(std::string_view line) = 0;
};

// The lines of the text format.
std::string runHeader(std::string_view game, bool linesAsKeys, bool interactive);
std::string runClockLine(const ClockReading& reading);
std::string runFileLine(std::string_view name, std::string_view bytes);
std::string runFileErrorLine(std::string_view name, std::string_view message);
std::string runKeyLine(const RunKey& key);
std::string runEndLine(int status);

// A run read from its text, or what is wrong with it, in one line.
struct RunError {
    std::string message;
};
std::variant<Run, RunError> parseRun(std::string_view text);

} // namespace rqpa
