#include "app/command_line.h"

#include <cstdlib>
#include <string>

namespace rqpa {
namespace {

// The version comes from the build, from the project's one version number.
constexpr std::string_view kVersion = RQPA_VERSION;

constexpr int kUsageError = 2;

void write(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

void printHelp(const ProgramText& program, std::FILE* out)
{
    std::string text;
    text += "Usage: ";
    text += program.name;
    text += program.pixels ? " [--mute] [--square-pixels]" : " [--mute] [--colors=16|24]";
    text += program.casts ? " [--record FILE] [--cast FILE]\n       " : " [--record FILE]\n       ";
    text += program.name;
    text += program.casts ? " --replay RUN [--speed N] [--cast FILE [--size COLSxROWS]]\n       "
                          : " --replay RUN [--speed N]\n       ";
    text += program.name;
    text += " --help | --version\n\n";
    text += "A turn-based wrestling game of the Rattle's Quarry Wrestling Federation.\n";
    text += program.shows;
    text += "\n\n"
            "How to play: answer each question with a line and Enter. Create a wrestler\n"
            "(a name, then 10 to 24 hit points; the rest of 30 points is dexterity), then\n"
            "climb a ladder of seven opponents: on your turn type a move number, 1 to 17,\n"
            "and Enter. Any key ends a pause.\n\n";
    text += program.keys;
    text += "\n\n"
            "The score record is the file highscor.rqp in the current folder. The game\n"
            "reads it at every start and rewrites it after a defeat, but never creates\n"
            "it. The installed commands play in a folder that holds one, and elsewhere\n"
            "in ~/.local/share/rqpa (or $XDG_DATA_HOME/rqpa), where the first run puts a\n"
            "copy of the starter record, share/games/rqpa/highscor.rqp under the\n"
            "installation's folder; copy that over the record to start afresh.\n\n"
            "Options:\n"
            "  --mute     play without sound (the game keeps its timing)\n";
    if (program.pixels) {
        text += "  --square-pixels\n"
                "             show square pixels by whole factors, the 640x400 and 320x200\n"
                "             screens between black bars, instead of every screen filling\n"
                "             the 4:3 area as the old monitor showed it\n";
    } else {
        text += "  --colors=16|24\n"
                "             send the terminal the 16 standard colour codes, which it\n"
                "             paints its own way, or the game's own colours as 24-bit\n"
                "             codes; by default 24-bit where COLORTERM is truecolor or\n"
                "             24bit or the terminal's terminfo entry has RGB or Tc\n";
    }
    text += "  --record FILE\n"
            "             write the run to FILE as it is played: its seed, the clock's\n"
            "             readings, the record as it was found, and every key\n"
            "  --replay RUN\n"
            "             play back a run: a file that --record wrote, or the text of\n"
            "             a page's link to one (index.html#run=...); any key pauses\n"
            "             and goes on, and the record is never written\n"
            "  --speed N  with --replay, play the run N times as fast (N from 0.01 on)\n";
    if (program.casts) {
        text += "  --cast FILE\n"
                "             record the game as the terminal shows it, as asciicast v2\n"
                "             (asciinema plays it); with --replay, or on redirected\n"
                "             input or output, it is drawn without a terminal\n"
                "  --size COLSxROWS\n"
                "             the size of the terminal drawn without one (80x25)\n";
    }
    text += "  --help     show this help and exit\n"
            "  --version  show the version and exit\n\n"
            "Exit status: 0 when the game ends or is left; 1 after an error report (a\n"
            "missing record above all) or when scripted input ends before the game; 2\n"
            "for a wrong argument; 128 + N when signal N ends it (130 for Ctrl-C).\n\n"
            "See rqpa(6).\n";
    write(out, text);
}

// An argument as it can be shown in one line: control bytes as '?'.
std::string shown(std::string_view argument)
{
    std::string text;
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(byte < 32 || byte == 127 ? '?' : c);
    }
    return text;
}

void usageError(std::FILE* err, const ProgramText& program, const std::string& what)
{
    write(err, std::string(program.name) + ": " + what + " (see '" + std::string(program.name) + " --help')\n");
}

// An option of a run and its value, as two arguments or as --name=value:
// none when the argument is no such option, else 0, or 1 after an error.
std::optional<int> takeRunOption(std::span<const char* const> arguments, std::size_t& index, const ProgramText& program,
                                 CommandLine& line, std::FILE* err)
{
    const std::string_view argument = arguments[index];
    const std::string_view name = argument.substr(0, argument.find('='));
    const bool known = name == "--record" || name == "--replay" || name == "--speed" ||
                       (program.casts && (name == "--cast" || name == "--size"));
    if (!known) {
        return std::nullopt;
    }
    std::string value;
    if (name.size() < argument.size()) {
        value = std::string(argument.substr(name.size() + 1));
    } else if (index + 1 < arguments.size()) {
        value = arguments[++index];
    } else {
        usageError(err, program, "option '" + std::string(name) + "' needs a value");
        return 1;
    }
    if (value.empty()) {
        usageError(err, program, "option '" + std::string(name) + "' needs a value");
        return 1;
    }
    if (name == "--record") {
        line.record = value;
    } else if (name == "--replay") {
        line.replay = value;
    } else if (name == "--cast") {
        line.cast = value;
    } else if (name == "--speed") {
        // The program keeps the C locale: a point is the decimal mark.
        char* end = nullptr;
        const double speed = std::strtod(value.c_str(), &end);
        if (end != value.c_str() + value.size() || !(speed >= 0.01 && speed <= 1e6)) {
            usageError(err, program, "'" + shown(value) + "' is no speed (a number from 0.01 to 1000000)");
            return 1;
        }
        line.speed = speed;
    } else {
        int columns = 0;
        int rows = 0;
        char tail = 0;
        if (std::sscanf(value.c_str(), "%dx%d%c", &columns, &rows, &tail) != 2 || columns < 20 || columns > 1000 ||
            rows < 5 || rows > 1000) {
            usageError(err, program, "'" + shown(value) + "' is no size (COLSxROWS, such as 80x25)");
            return 1;
        }
        line.castColumns = columns;
        line.castRows = rows;
        line.castSized = true;
    }
    return 0;
}

// What the options of a run cannot be together, or none.
const char* runOptionsConflict(const CommandLine& line)
{
    if (!line.record.empty() && !line.replay.empty()) {
        return "--record and --replay go one at a time";
    }
    return nullptr;
}

} // namespace

std::string_view programVersion() { return kVersion; }

CommandLine readCommandLine(std::span<const char* const> arguments, const ProgramText& program, std::FILE* out,
                            std::FILE* err)
{
    CommandLine line;
    if (!arguments.empty() && std::string_view(arguments.front()) == kCheckArguments) {
        // The launchers' question: the rest is read as ever, into a stream
        // of its own that nobody sees.
        char* said = nullptr;
        std::size_t saidSize = 0;
        std::FILE* quiet = ::open_memstream(&said, &saidSize);
        const bool plays = quiet != nullptr && !readCommandLine(arguments.subspan(1), program, quiet, quiet).status;
        if (quiet != nullptr) {
            std::fclose(quiet);
        }
        std::free(said);
        line.status = plays ? 0 : 1;
        return line;
    }
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view option = arguments[at];
        if (option == "--help" || option == "-h") {
            printHelp(program, out);
            line.status = 0;
            return line;
        }
        if (option == "--version") {
            write(out, std::string(program.name) + " " + std::string(kVersion) + "\n");
            line.status = 0;
            return line;
        }
        if (option == "--mute") {
            line.mute = true;
            continue;
        }
        if (option == kScoreFolder) {
            if (at + 1 == arguments.size() || std::string_view(arguments[at + 1]).empty()) {
                usageError(err, program, "option '" + std::string(kScoreFolder) + "' needs a value");
                line.status = kUsageError;
                return line;
            }
            line.scoreFolder = arguments[++at];
            continue;
        }
        if (option == "--square-pixels" && program.pixels) {
            line.squarePixels = true;
            continue;
        }
        if ((option == "--colors=16" || option == "--colors=24") && !program.pixels) {
            line.colours = option.back() == '4' ? 24 : 16;
            continue;
        }
        if (const auto taken = takeRunOption(arguments, at, program, line, err)) {
            if (*taken != 0) {
                line.status = kUsageError;
                return line;
            }
            continue;
        }
        const std::string kind = option.starts_with("-") ? "unknown option" : "unexpected argument";
        write(err, std::string(program.name) + ": " + kind + " '" + shown(option) + "' (see '" +
                       std::string(program.name) + " --help')\n");
        line.status = kUsageError;
        return line;
    }
    if (const char* wrong = runOptionsConflict(line)) {
        usageError(err, program, wrong);
        line.status = kUsageError;
    }
    return line;
}

} // namespace rqpa
