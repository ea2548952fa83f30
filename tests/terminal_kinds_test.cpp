// The terminals the game meets, each as its description and environment
// make it: how colours are sent, whether a background is erased or written,
// that every synchronized update ends after its begin, and the bytes of the
// main-event announcement against the least a terminal can be sent.

#include "console/console_colours.h"
#include "console/devices/terminal/frame_changes.h"
#include "console/devices/terminal/frame_fit.h"
#include "console/devices/terminal/terminal_codes.h"
#include "console/devices/terminal/terminal_description.h"
#include "support/terminal_emulator.h"
#include "support/test_device.h"
#include "terminal_announcement_run.h"
#include "terminal_least_bytes.h"
#include "terminal_paced_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa {
namespace {

struct Kind {
    const char* term;
    const char* colourTerm;
    bool backColourErase;
    ColourCodes colours;
};

// As Debian's terminfo describes them.
const Kind kKinds[] = {
    {"xterm-256color", "", true, ColourCodes::Sixteen},
    {"xterm-256color", "truecolor", true, ColourCodes::Direct},
    {"xterm-256color", "24bit", true, ColourCodes::Direct},
    {"screen", "", false, ColourCodes::Sixteen},
    {"screen-256color", "", false, ColourCodes::Sixteen},
    {"linux", "", true, ColourCodes::Sixteen},
    {"vt100", "", false, ColourCodes::Sixteen},
    {"dumb", "", false, ColourCodes::Sixteen},
};

std::string nameOf(const Kind& kind)
{
    return std::string(kind.term) + (*kind.colourTerm != '\0' ? std::string(" COLORTERM=") + kind.colourTerm : "");
}

TerminalStyle styleOf(const Kind& kind, bool gnuScreen = false)
{
    const TerminalEnvironment environment{kind.term, kind.colourTerm, "C.UTF-8", gnuScreen};
    return terminalStyle(environment, describeTerminal(kind.term));
}

TEST(TerminalKindsTest, EachTerminalIsSentColoursAndBackgroundsAsItTakesThem)
{
    for (const Kind& kind : kKinds) {
        const TerminalStyle style = styleOf(kind);
        EXPECT_TRUE(style.unicode) << nameOf(kind);
        EXPECT_EQ(style.backColourErase, kind.backColourErase) << nameOf(kind);
        EXPECT_EQ(style.colours, kind.colours) << nameOf(kind);
        // The entries the game knows agree with terminfo's.
        if (const auto described = terminfoDescription(kind.term)) {
            EXPECT_EQ(knownDescription(kind.term), *described) << nameOf(kind);
        } else {
            ADD_FAILURE() << "terminfo has no entry for " << kind.term;
        }
    }
}

TEST(TerminalKindsTest, TheChoiceAndTheTerminalsOwnWordDecide)
{
    const TerminalEnvironment plain{"xterm-256color", "", "C.UTF-8", false};
    const TerminalDescription xterm = describeTerminal("xterm-256color");
    EXPECT_EQ(terminalStyle(plain, xterm, ColourCodes::Direct).colours, ColourCodes::Direct) << "--colors=24";
    const TerminalEnvironment announced{"xterm-256color", "truecolor", "C.UTF-8", false};
    EXPECT_EQ(terminalStyle(announced, xterm, ColourCodes::Sixteen).colours, ColourCodes::Sixteen) << "--colors=16";
    // GNU screen takes no 24-bit colour, whatever the terminal around it said.
    const TerminalEnvironment inScreen{"screen", "truecolor", "C.UTF-8", true};
    EXPECT_EQ(terminalStyle(inScreen, describeTerminal("screen")).colours, ColourCodes::Sixteen);
    // RGB or Tc in the description is the terminal's own word.
    EXPECT_EQ(terminalStyle(plain, TerminalDescription{true, true}).colours, ColourCodes::Direct);
    EXPECT_FALSE(terminalStyle({"xterm", "", "C", false}, xterm).unicode) << "the C locale is ASCII";
    // Where terminfo has no entry, the game's own knowledge.
    EXPECT_EQ(terminfoDescription("no-such-terminal-here"), std::nullopt);
    EXPECT_EQ(describeTerminal("no-such-terminal-here"), (TerminalDescription{false, false}));
    EXPECT_EQ(knownDescription("xterm-direct"), (TerminalDescription{true, true}));
    EXPECT_EQ(knownDescription("screen.xterm-bce"), (TerminalDescription{true, false}));
    // mlterm takes 24-bit colour, which neither its entry nor COLORTERM says.
    EXPECT_EQ(terminalStyle({"mlterm", "", "C.UTF-8", false}, describeTerminal("mlterm")).colours,
              ColourCodes::Direct);
}

// What a terminal made of the bytes sent to it, read sequence by sequence.
struct Reading {
    std::set<std::string> colourCodes;   // each SGR parameter group that sets a colour
    int erasesUnderColour = 0;           // clears and erases while a background colour is set
    int endsWithoutBegin = 0;
    int begun = 0;                       // updates still open at the end
    std::string problem;
};

// The SGR parameters of one sequence, each colour's group together
// (38;2;R;G;B is one), and what they leave the background.
void readSgr(std::string_view parameters, Reading& reading, bool& coloured)
{
    std::vector<std::string> numbers;
    std::stringstream stream{std::string(parameters)};
    for (std::string n; std::getline(stream, n, ';');) {
        numbers.push_back(n.empty() ? "0" : n);
    }
    if (numbers.empty()) {
        numbers.emplace_back("0");
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = std::stoi(numbers[i]);
        if (n == 0 || n == 49) {
            coloured = false;
            continue;
        }
        std::string group = numbers[i];
        if ((n == 38 || n == 48) && i + 4 < numbers.size() + 0 && numbers[i + 1] == "2") {
            for (std::size_t k = 1; k <= 4; ++k) {
                group += ";" + numbers[i + k];
            }
            i += 4;
        }
        if ((n >= 40 && n <= 48) || (n >= 100 && n <= 107)) {
            coloured = true;
        }
        reading.colourCodes.insert(group);
    }
}

Reading readBytes(std::string_view bytes)
{
    Reading reading;
    bool coloured = false;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\x1b') {
            continue;
        }
        if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
            reading.problem = "an escape that is no CSI";
            break;
        }
        std::size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) {
            ++end;
        }
        const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
        const char final = end < bytes.size() ? bytes[end] : '\0';
        if (final == 'm') {
            readSgr(parameters, reading, coloured);
        } else if (final == 'J' || final == 'K' || final == 'X') {
            reading.erasesUnderColour += coloured ? 1 : 0;
        } else if (parameters == "?2026" && final == 'h') {
            reading.begun = 1; // a begin in a begun update is no more than one
        } else if (parameters == "?2026" && final == 'l') {
            reading.endsWithoutBegin += reading.begun == 0 ? 1 : 0;
            reading.begun = 0;
        }
        at = end;
    }
    return reading;
}

// The codes of the 16 colours, or of the console's colours in 24 bits.
std::set<std::string> codesOf(ColourCodes codes)
{
    std::set<std::string> all;
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        all.insert(std::string(escape::colourParameters(codes, colour, false)));
        all.insert(std::string(escape::colourParameters(codes, colour, true)));
    }
    return all;
}

// The terminal of the benchmarks.
constexpr TerminalSize kTerminal{30, 80};

struct Announced {
    std::string before; // the creation screen's, from the start
    std::string bytes;  // the announcement's, the end's sequence last
    std::size_t least = 0;
    TerminalFrame last; // the last frame shown
};

// The announcement through the frame writer of a terminal of `style`,
// 30 x 80, with the least bytes that show it.
Announced announce(TerminalStyle style, DisplayKind display)
{
    Announced announced;
    FrameWriter writer(style);
    bench::LeastBytes least(bench::LeastBytes::Count::Placed, style.colours);
    bool counting = false;
    bench::PacedFrames device([&](const TerminalFrame& frame, Instant) {
        const std::string bytes = writer.write(frame, kTerminal);
        const std::size_t fewest = least.write(frame);
        announced.last = frame;
        if (counting) {
            announced.bytes += bytes;
            announced.least += fewest;
        } else {
            announced.before += bytes;
        }
    });
    test::TempFolder folder;
    Console console(device, ConsoleOptions{folder.path(), std::make_unique<test::FedRandom>()});
    GameState game = bench::announcementGame(display);
    bench::showCreationScreen(console);
    device.present(console.screen(), Moment::Wait); // on show when the announcement begins
    counting = true;
    runAnnouncement(game, console);
    device.flush();
    return announced;
}

// A console colour as the emulator names the code sent for it.
int shownColour(ColourCodes codes, std::uint8_t colour, bool background)
{
    if (codes == ColourCodes::Direct) {
        return test::Emulator::kRgb + static_cast<int>(kConsoleColours[colour & 15]);
    }
    return background ? escape::sgrBackground(colour) : escape::sgrForeground(colour);
}

// Whether a terminal of `style` shows `frame` after `bytes`: every cell of
// the terminal, the picture's and those around it, in the picture's
// colours. The first cell that does not, or none.
std::string firstWrongCell(std::string_view bytes, const TerminalFrame& frame, TerminalStyle style)
{
    test::Emulator terminal(kTerminal.rows, kTerminal.columns);
    terminal.backColourErase = style.backColourErase;
    terminal.feed(bytes);
    if (terminal.faults != 0) {
        return std::to_string(terminal.faults) + " faults";
    }
    const FramePlan plan = planFrame(frame, kTerminal);
    const int background = shownColour(style.colours, frame.background, true);
    for (int row = 1; row <= kTerminal.rows; ++row) {
        for (int column = 1; column <= kTerminal.columns; ++column) {
            const int r = row - plan.top + 1;
            const int c = column - plan.left + 1;
            const bool inside = r >= 1 && c >= 1 && r <= frame.rows && c <= frame.columns;
            const TerminalCell want = inside ? frame.at(r, c) : TerminalCell{U' ', 7, frame.background, 0};
            const test::Emulator::Shown& got = terminal.raw(row, column);
            const bool right = got.glyph == want.glyph && got.background == background &&
                               (want.glyph == U' ' || got.foreground == shownColour(style.colours, want.foreground, false));
            if (!right) {
                return "row " + std::to_string(row) + ", column " + std::to_string(column);
            }
        }
    }
    return "";
}

TEST(TerminalKindsTest, TheAnnouncementInEachTerminal)
{
    for (const Kind& kind : kKinds) {
        for (const DisplayKind display : {DisplayKind::Vga16, DisplayKind::Cga4}) {
            const std::string what = nameOf(kind) + (display == DisplayKind::Vga16 ? ", 16 colours" : ", 4 colours");
            const TerminalStyle style = styleOf(kind);
            const Announced announced = announce(style, display);
            EXPECT_EQ(firstWrongCell(announced.before + announced.bytes, announced.last, style), "")
                << what << ": the terminal shows the last frame";
            const Reading reading = readBytes(announced.before + announced.bytes + std::string(escape::kLeaveFullScreen));
            EXPECT_EQ(reading.problem, "") << what;
            // Only the codes of the console's colours, in the terminal's way.
            const std::set<std::string> allowed = codesOf(style.colours);
            for (const std::string& code : reading.colourCodes) {
                EXPECT_TRUE(allowed.contains(code)) << what << ": colour code " << code;
            }
            // The flashing lines' many colours; the 4-colour names in the
            // palette's white.
            std::size_t foregrounds = 0;
            for (std::uint8_t colour = 0; colour < 16; ++colour) {
                foregrounds += reading.colourCodes.count(std::string(escape::colourParameters(style.colours, colour, false)));
            }
            EXPECT_GE(foregrounds, display == DisplayKind::Vga16 ? 8U : 1U) << what;
            if (display == DisplayKind::Cga4) {
                EXPECT_TRUE(reading.colourCodes.contains(std::string(escape::colourParameters(style.colours, 7, false))))
                    << what;
            }
            // An erase fills with the background set only where bce says so.
            if (!style.backColourErase) {
                EXPECT_EQ(reading.erasesUnderColour, 0) << what;
            } else if (display == DisplayKind::Vga16) {
                EXPECT_GT(reading.erasesUnderColour, 0) << what << ": with bce the blanks are erased";
            }
            EXPECT_EQ(reading.endsWithoutBegin, 0) << what;
            EXPECT_EQ(reading.begun, 0) << what << ": an update left open";
            EXPECT_LE(static_cast<double>(announced.bytes.size()), 1.1 * static_cast<double>(announced.least))
                << what << ": " << announced.bytes.size() << " bytes against the least " << announced.least;
        }
    }
}

TEST(TerminalKindsTest, ABackgroundColourIsWrittenWhereTheTerminalLacksBce)
{
    // A blue screen with one word, on a terminal larger than the picture.
    TerminalFrame frame;
    frame.rows = 2;
    frame.columns = 4;
    frame.background = 1;
    frame.cells.assign(8, TerminalCell{U' ', 7, 1, 0});
    frame.at(1, 1) = {U'H', 14, 1, 0};
    frame.at(1, 2) = {U'i', 14, 1, 0};
    const TerminalSize size{4, 6};
    for (const bool bce : {true, false}) {
        const TerminalStyle style{true, ColourCodes::Direct, bce};
        const std::string bytes = frameChanges(ShownFrame{}, frame, size, style).bytes;
        const Reading reading = readBytes(bytes);
        EXPECT_EQ(reading.erasesUnderColour, bce ? 1 : 0) << bytes;
        if (bce) {
            EXPECT_NE(bytes.find("\x1b[0;48;2;0;0;170m\x1b[2J"), std::string::npos) << "cleared in blue";
        } else {
            // Cleared in the terminal's own colours, then every cell of the
            // terminal written: 24 cells, 22 of them blanks.
            EXPECT_NE(bytes.find("\x1b[0m\x1b[2J"), std::string::npos) << bytes;
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), ' '), 22) << bytes;
            EXPECT_NE(bytes.find("48;2;0;0;170"), std::string::npos) << "the blanks in blue";
        }
    }
}

} // namespace
} // namespace rqpa
