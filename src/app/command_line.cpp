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
    text += program.pixels ? " [--mute] [--square-pixels]\n       " : " [--mute] [--colors=16|24]\n       ";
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

} // namespace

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
        if (option == kScoreFolder && at + 1 < arguments.size()) {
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
        const std::string kind = option.starts_with("-") ? "unknown option" : "unexpected argument";
        write(err, std::string(program.name) + ": " + kind + " '" + shown(option) + "' (see '" +
                       std::string(program.name) + " --help')\n");
        line.status = kUsageError;
        return line;
    }
    return line;
}

} // namespace rqpa
