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
// frame cut short left behind.
inline constexpr std::string_view kLeaveFullScreen =
    detail::Joined<kCancel, kEndFrame, kResetColours, kShowCursor, kMainScreen>::value;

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

// The cursor to a row and column of the terminal, counted from 1; a column
// of 1 is left out.
inline void cursorTo(std::string& out, int row, int column)
{
    out += kCsi;
    out += std::to_string(row);
    if (column != 1) {
        out += ';';
        out += std::to_string(column);
    }
    out += 'H';
}

inline std::size_t digitsOf(int n) { return std::to_string(n).size(); }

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
        out += std::to_string(n);
    }
    out += static_cast<char>(step);
}

inline std::size_t stepSize(int n) { return kCsi.size() + (n > 1 ? digitsOf(n) : 0) + 1; }

// Sets the foreground, the background or both, by SGR number; a number
// below 0 is left as it is.
inline void setColours(std::string& out, int foreground, int background)
{
    out += kCsi;
    if (foreground >= 0) {
        out += std::to_string(foreground);
    }
    if (background >= 0) {
        if (foreground >= 0) {
            out += ';';
        }
        out += std::to_string(background);
    }
    out += 'm';
}

// Every attribute back to the terminal's default, then the background.
inline void resetColours(std::string& out, int background)
{
    out += kCsi;
    out += "0;";
    out += std::to_string(background);
    out += 'm';
}

} // namespace rqpa::escape
