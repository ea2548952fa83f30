#include "console/devices/terminal/terminal_description.h"

#include "console/devices/terminal/terminal_glyphs.h"

#include <cstdlib>

// ncurses' terminfo interface names its capabilities as macros (lines,
// columns, ...): it comes last, and nothing below uses such a name.
#include <term.h>

namespace rqpa {
namespace {

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A capability of the entry set up: a flag that is set, a number above 0,
// or a string (RGB is written any of the three ways).
bool hasCapability(const char* name)
{
    if (tigetflag(name) > 0 || tigetnum(name) > 0) {
        return true;
    }
    const char* text = tigetstr(name);
    return text != nullptr && text != reinterpret_cast<const char*>(-1); // NOLINT: tinfo's mark of "no string"
}

} // namespace

std::optional<TerminalDescription> terminfoDescription(const std::string& term)
{
    if (term.empty()) {
        return std::nullopt;
    }
    // The entry is read into tinfo's current terminal, and that is let go
    // again at once: the game keeps nothing of tinfo's and asks it nothing
    // else. setupterm neither writes nor changes the terminal's settings.
    TERMINAL* const before = cur_term;
    int status = 0;
    if (setupterm(term.c_str(), -1, &status) != 0 || status != 1) {
        set_curterm(before);
        return std::nullopt;
    }
    TerminalDescription description;
    description.backColourErase = tigetflag("bce") > 0;
    description.directColour = hasCapability("RGB") || hasCapability("Tc");
    del_curterm(set_curterm(before));
    return description;
}

TerminalDescription knownDescription(std::string_view term)
{
    TerminalDescription description;
    description.backColourErase = term == "xterm" || startsWith(term, "xterm-") || term == "linux" ||
                                  startsWith(term, "rxvt") || startsWith(term, "alacritty") ||
                                  endsWith(term, "-bce");
    description.directColour = endsWith(term, "-direct") || startsWith(term, "mlterm");
    return description;
}

TerminalDescription describeTerminal(const std::string& term)
{
    if (auto described = terminfoDescription(term)) {
        // mlterm takes 24-bit colour, though its entry and its environment
        // do not say so.
        described->directColour = described->directColour || knownDescription(term).directColour;
        return *described;
    }
    return knownDescription(term);
}

TerminalEnvironment processEnvironment()
{
    TerminalEnvironment environment;
    environment.term = variable("TERM");
    environment.colourTerm = variable("COLORTERM");
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        environment.locale = variable(name);
        if (!environment.locale.empty()) {
            break;
        }
    }
    environment.gnuScreen = !variable("STY").empty() && variable("TMUX").empty();
    return environment;
}

TerminalStyle terminalStyle(const TerminalEnvironment& environment, const TerminalDescription& description,
                            std::optional<ColourCodes> chosen)
{
    TerminalStyle style;
    style.unicode = localeIsUtf8(environment.locale);
    style.backColourErase = description.backColourErase;
    const bool announced =
        !environment.gnuScreen && (environment.colourTerm == "truecolor" || environment.colourTerm == "24bit");
    const bool direct = announced || description.directColour;
    style.colours = chosen.value_or(direct ? ColourCodes::Direct : ColourCodes::Sixteen);
    return style;
}

} // namespace rqpa
