/*
 * Runs a drawing string by reading one letter at a time, working out where a move ends, drawing
 * the line to it pixel by pixel and then moving the pen. B and N only set flags that wait for the
 * next move, while C changes the colour at once. The pen is checked on entry and each target
 * before it is drawn, so positions stay within the limit and the int arithmetic of the line can't
 * overflow.
 */
#include "console/draw_language.h"

#include "console/command_reader.h"

#include <cstdlib>
#include <optional>

namespace rqpa {
namespace {

bool withinLimit(long long coordinate) { return std::llabs(coordinate) <= kDrawLimit; }

// Every pixel of the straight line from one point to the other, both ends
// included.
void drawLine(Pen from, Pen to, std::uint8_t colour, const PixelSink& plot)
{
    // Bresenham's line: `error` weighs both axes, so whole-number steps cover every slope. From
    // (0,0) to (3,1), dx is 3, dy is -1 and error starts at 2; the pixels are (0,0), (1,0), (2,1)
    // and (3,1).
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int stepX = from.x < to.x ? 1 : -1;
    const int stepY = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    Pen at = from;
    for (;;) {
        plot(at.x, at.y, colour);
        if (at.x == to.x && at.y == to.y) {
            return;
        }
        // Taken once, before either step, so that both tests judge the same error and a diagonal
        // step can move both axes.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            at.y += stepY;
        }
    }
}

// The direction of a line command, or none for another letter.
std::optional<Pen> direction(char letter)
{
    switch (letter) {
    case 'U':
        return Pen{0, -1};
    case 'D':
        return Pen{0, 1};
    case 'L':
        return Pen{-1, 0};
    case 'R':
        return Pen{1, 0};
    case 'E':
        return Pen{1, -1};
    case 'F':
        return Pen{1, 1};
    case 'G':
        return Pen{-1, 1};
    case 'H':
        return Pen{-1, -1};
    default:
        return std::nullopt;
    }
}

// The point of an M command: "x,y", relative when x has a sign.
std::optional<Pen> moveTarget(CommandReader& reader, Pen pen)
{
    const bool plus = reader.accept('+');
    const bool minus = !plus && reader.accept('-');
    const auto x = reader.number(kDrawLimit);
    if (!x || *x > kDrawLimit || !reader.accept(',')) {
        return std::nullopt;
    }
    const bool negativeY = !reader.accept('+') && reader.accept('-');
    const auto y = reader.number(kDrawLimit);
    if (!y || *y > kDrawLimit) {
        return std::nullopt;
    }
    // Only a sign before x makes the move relative; the one before y just negates. With the pen at
    // (10,10), "+5,-3" gives (15,7), but "5,-3" gives (5,-3).
    const long long targetX = minus ? -static_cast<long long>(*x) : *x;
    const long long targetY = negativeY ? -static_cast<long long>(*y) : *y;
    const long long toX = plus || minus ? pen.x + targetX : targetX;
    const long long toY = plus || minus ? pen.y + targetY : targetY;
    if (!withinLimit(toX) || !withinLimit(toY)) {
        return std::nullopt;
    }
    return Pen{static_cast<int>(toX), static_cast<int>(toY)};
}

} // namespace

bool runDraw(std::string_view commands, Pen& pen, std::uint8_t colour, const PixelSink& plot)
{
    if (!withinLimit(pen.x) || !withinLimit(pen.y)) {
        return false;
    }
    CommandReader reader(commands, ";");
    bool blind = false;     // B: the next move draws nothing
    bool returning = false; // N: the next move puts the pen back
    while (const auto letter = reader.next()) {
        std::optional<Pen> target;
        if (*letter == 'B') {
            blind = true;
            continue;
        }
        if (*letter == 'N') {
            returning = true;
            continue;
        }
        if (*letter == 'C') {
            const auto value = reader.number(255);
            if (!value || *value > 255) {
                return false;
            }
            colour = static_cast<std::uint8_t>(*value);
            continue;
        }
        if (*letter == 'M') {
            target = moveTarget(reader, pen);
            if (!target) {
                return false;
            }
        } else if (const auto step = direction(*letter)) {
            const int length = reader.number(kDrawLimit).value_or(1);
            if (length > kDrawLimit) {
                return false;
            }
            // E3 from (10,10) ends at (13,7) and draws four pixels. Refusing a target here leaves
            // the pen where the previous move left it.
            const long long x = pen.x + static_cast<long long>(step->x) * length;
            const long long y = pen.y + static_cast<long long>(step->y) * length;
            if (!withinLimit(x) || !withinLimit(y)) {
                return false;
            }
            target = Pen{static_cast<int>(x), static_cast<int>(y)};
        } else {
            return false;
        }
        if (!blind) {
            drawLine(pen, *target, colour, plot);
        }
        // After N the line is drawn but the pen stays at its start, so several lines can fan out
        // from one point.
        if (!returning) {
            pen = *target;
        }
        blind = false;
        returning = false;
    }
    return true;
}

} // namespace rqpa
