#include "console/draw_language.h"

#include <cstdlib>
#include <optional>

namespace rqpa {
namespace {

// Reads the numbers and letters of a drawing string from left to right.
class DrawReader {
public:
    explicit DrawReader(std::string_view text) : text_(text) {}

    // The next command letter in upper case, blanks and ';' skipped; none at
    // the end of the string.
    std::optional<char> nextLetter()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == ';')) {
            ++at_;
        }
        if (at_ == text_.size()) {
            return std::nullopt;
        }
        const char letter = text_[at_++];
        return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    }

    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    // Takes `byte` after any blanks, if it is there.
    bool accept(char byte)
    {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == byte) {
            ++at_;
            return true;
        }
        return false;
    }

    // Whole digits after any blanks. `found` tells whether there were any;
    // none when the number exceeds the limit.
    std::optional<int> digits(bool& found)
    {
        skipBlanks();
        found = false;
        int value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            found = true;
            value = value * 10 + (text_[at_++] - '0');
            if (value > kDrawLimit) {
                return std::nullopt;
            }
        }
        return value;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool withinLimit(long long coordinate) { return std::llabs(coordinate) <= kDrawLimit; }

// Every pixel of the straight line from one point to the other, both ends
// included.
void drawLine(Pen from, Pen to, std::uint8_t colour, const PixelSink& plot)
{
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
std::optional<Pen> moveTarget(DrawReader& reader, Pen pen)
{
    bool found = false;
    const bool plus = reader.accept('+');
    const bool minus = !plus && reader.accept('-');
    const auto x = reader.digits(found);
    if (!x || !found || !reader.accept(',')) {
        return std::nullopt;
    }
    const bool negativeY = !reader.accept('+') && reader.accept('-');
    const auto y = reader.digits(found);
    if (!y || !found) {
        return std::nullopt;
    }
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
    DrawReader reader(commands);
    bool blind = false;     // B: the next move draws nothing
    bool returning = false; // N: the next move puts the pen back
    while (const auto letter = reader.nextLetter()) {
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
            bool found = false;
            const auto value = reader.digits(found);
            if (!value || !found || *value > 255) {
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
            bool found = false;
            const auto value = reader.digits(found);
            if (!value) {
                return false;
            }
            const int length = found ? *value : 1;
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
        if (!returning) {
            pen = *target;
        }
        blind = false;
        returning = false;
    }
    return true;
}

} // namespace rqpa
