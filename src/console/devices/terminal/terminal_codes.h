#pragma once
// Every escape sequence the game sends a terminal, in one place. They are
// the ECMA-48 controls that every terminal of the last decades knows, and
// three private modes of xterm's that the others share or ignore:
//
//   ?1049  the alternate screen: the game's full screen over the shell's,
//          which comes back untouched at the end
//   ?25    the cursor shown or hidden
//   ?2026  synchronized output: a frame shows at once, not as it arrives;
//          a terminal that lacks it ignores it
//
// Nothing else is sent: no queries (their answers would arrive as keys), no
// bold (a bright colour has its own SGR number), no title or mouse modes.
// Colours go as the 16 standard codes, or as 24-bit codes of the console's
// own colours (ISO 8613-6's 38;2;R;G;B, which xterm, tmux, kitty and most
// terminals of today take) where the terminal takes them.

#include "console/console_colours.h"
#include "console/devices/terminal/terminal_style.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rqpa::escape {

inline constexpr std::string_view kCsi = "\x1b[";
// Cancels an escape sequence that the bytes before it may have cut short,
// as a signal can.
inline constexpr std::string_view kCancel = "\x18";

inline constexpr std::string_view kFullScreen = "\x1b[?1049h";
inline constexpr std::string_view kMainScreen = "\x1b[?1049l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kBeginFrame = "\x1b[?2026h";
inline constexpr std::string_view kEndFrame = "\x1b[?2026l";

inline constexpr std::string_view kResetColours = "\x1b[0m";
inline constexpr std::string_view kClearScreen = "\x1b[2J";
inline constexpr std::string_view kEraseToLineEnd = "\x1b[K";

namespace detail {
template <const std::string_view&... Parts>
struct Joined {
    static constexpr auto chars = [] {
        std::array<char, (Parts.size() + ...)> joined{};
        std::size_t at = 0;
        for (const std::string_view part : {Parts...}) {
            for (const char c : part) {
                joined[at++] = c;
            }
        }
        return joined;
    }();
    static constexpr std::string_view value{chars.data(), chars.size()};
};
} // namespace detail

// Gives the shell its screen back from the game's full screen, whatever a
// frame cut short left behind: a synchronized update begun and not ended is
// ended, and none is ended that was never begun (a terminal may complain),
// since the end follows a begin of its own, which one begun already takes
// as no more than itself.
inline constexpr std::string_view kLeaveFullScreen =
    detail::Joined<kCancel, kBeginFrame, kEndFrame, kResetColours, kShowCursor, kMainScreen>::value;

// The SGR numbers of console colour `colour` (0..15) as foreground and
// background: the console counts blue as bit 0 and red as bit 2, ANSI the
// other way round; the bright colours are 90-97 and 100-107, not bold.
constexpr int sgrForeground(std::uint8_t colour)
{
    constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};
    const int ansi = kAnsiOf[colour & 7];
    return (colour & 8) != 0 ? 90 + ansi : 30 + ansi;
}
constexpr int sgrBackground(std::uint8_t colour) { return sgrForeground(colour) + 10; }

namespace detail {
inline void appendNumber(std::string& out, int n)
{
    std::array<char, 12> digits{};
    std::size_t at = digits.size();
    do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    out.append(digits.data() + at, digits.size() - at);
}

// The SGR parameters of each console colour, foreground then background,
// in each way of sending colours.
struct ColourParameters {
    std::array<std::string, 32> sixteen;
    std::array<std::string, 32> direct;
    ColourParameters()
    {
        for (std::size_t colour = 0; colour < 16; ++colour) {
            const auto c = static_cast<std::uint8_t>(colour);
            appendNumber(sixteen[colour], sgrForeground(c));
            appendNumber(sixteen[colour + 16], sgrBackground(c));
            const std::uint32_t rgb = kConsoleColours[colour];
            for (const std::size_t ground : {std::size_t{0}, std::size_t{16}}) {
                std::string& code = direct[colour + ground];
                code = ground == 0 ? "38;2;" : "48;2;";
                appendNumber(code, static_cast<int>(rgb >> 16 & 0xFF));
                code += ';';
                appendNumber(code, static_cast<int>(rgb >> 8 & 0xFF));
                code += ';';
                appendNumber(code, static_cast<int>(rgb & 0xFF));
            }
        }
    }
};
} // namespace detail

// The SGR parameters that set console colour `colour` (0..15) as the
// foreground or the background.
inline std::string_view colourParameters(ColourCodes codes, std::uint8_t colour, bool background)
{
    static const detail::ColourParameters parameters;
    const std::size_t at = (colour & 15U) + (background ? 16U : 0U);
    return codes == ColourCodes::Direct ? parameters.direct[at] : parameters.sixteen[at];
}

// The cursor to a row and column of the terminal, counted from 1; a column
// of 1 is left out.
inline void cursorTo(std::string& out, int row, int column)
{
    out += kCsi;
    detail::appendNumber(out, row);
    if (column != 1) {
        out += ';';
        detail::appendNumber(out, column);
    }
    out += 'H';
}

inline std::size_t digitsOf(int n)
{
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) {
        ++digits;
    }
    return digits;
}

// The length of cursorTo's bytes.
inline std::size_t cursorToSize(int row, int column)
{
    return kCsi.size() + digitsOf(row) + (column != 1 ? 1 + digitsOf(column) : 0) + 1;
}

// Steps of the cursor that stop at the terminal's edges, and the erase of
// cells from the cursor on, which leaves the cursor where it is.
enum class Step : char { Up = 'A', Down = 'B', Right = 'C', Left = 'D', Erase = 'X' };

// `n` (1 or more) steps; a count of 1 is left out.
inline void step(std::string& out, Step step, int n)
{
    out += kCsi;
    if (n > 1) {
        detail::appendNumber(out, n);
    }
    out += static_cast<char>(step);
}

inline std::size_t stepSize(int n) { return kCsi.size() + (n > 1 ? digitsOf(n) : 0) + 1; }

// Sets the foreground, the background or both, console colours sent as
// `codes` says; a colour below 0 is left as it is.
inline void setColours(std::string& out, int foreground, int background, ColourCodes codes)
{
    out += kCsi;
    if (foreground >= 0) {
        out += colourParameters(codes, static_cast<std::uint8_t>(foreground), false);
    }
    if (background >= 0) {
        if (foreground >= 0) {
            out += ';';
        }
        out += colourParameters(codes, static_cast<std::uint8_t>(background), true);
    }
    out += 'm';
}

// Every attribute back to the terminal's default, then the background
// (console colour), or the terminal's own background where it is below 0.
inline void resetColours(std::string& out, int background, ColourCodes codes)
{
    if (background < 0) {
        out += kResetColours;
        return;
    }
    out += kCsi;
    out += "0;";
    out += colourParameters(codes, static_cast<std::uint8_t>(background), true);
    out += 'm';
}

} // namespace rqpa::escape
