#pragma once
// The command line of the executables: the program's own options, never
// the game's. The game reads nothing; these only say whether to play at all
// and whether the speaker sounds.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rqpa {

// What the help of one executable says of itself.
struct ProgramText {
    std::string_view name;  // "rqpa"
    std::string_view shows; // where the game is played, one paragraph
    std::string_view keys;  // the keys that leave or stop the game
    // The program shows pixels and takes --square-pixels.
    bool pixels = false;
    // The program plays in a terminal and takes --cast and --size.
    bool casts = false;
};

struct CommandLine {
    bool mute = false;
    // Whole factors with square pixels, not the monitor's 4:3 (the window).
    bool squarePixels = false;
    // The folder of the score record (--score-folder).
    std::string scoreFolder = ".";
    // --colors=16 or 24: how the terminal is sent colours, the 16 standard
    // codes or 24-bit ones; none: as the terminal takes them.
    std::optional<int> colours;
    // A run (console/run.h) written to `record` as it is played, or played
    // back from `replay` (a run's file or the text of a page's link to one)
    // at `speed` times its pace.
    std::string record;
    std::string replay;
    double speed = 1;
    // The terminal recorded as asciicast v2 to `cast`; a replay is rendered
    // without a terminal at `castColumns` x `castRows`.
    std::string cast;
    int castColumns = 80;
    int castRows = 25;
    bool castSized = false;
    // Set when the program ends without playing: after --help or
    // --version (0), or on a wrong argument (2).
    std::optional<int> status;
};

// The installed launchers' two words with the game (data/launcher.in), which
// its help leaves out. Put first, this asks whether the arguments after it
// play a game, so that a launcher needs no list of the options: nothing is
// printed, and the status is 0 where the game would play, 1 where the
// program answers itself (--help, --version, a wrong argument).
inline constexpr std::string_view kCheckArguments = "--check-arguments";
// --score-folder DIR: the score record is the one in DIR, where the files
// the player names stay where the player is.
inline constexpr std::string_view kScoreFolder = "--score-folder";
// The program's version, the project's one number.
std::string_view programVersion();

// Reads the arguments after the program's name. --help and --version print
// to `out`, a wrong argument gives a one-line error on `err`; neither
// touches the terminal or the record.
CommandLine readCommandLine(std::span<const char* const> arguments, const ProgramText& program, std::FILE* out,
                            std::FILE* err);

} // namespace rqpa
