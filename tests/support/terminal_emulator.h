#pragma once
// Just enough of a terminal for the terminal device's tests to read back
// what its bytes show.

#include "console/cp437.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa::test {

// A terminal that shows what bytes make of it: cursor positioning,
// colours (the 16 codes, and 24-bit ones), clearing, the private modes,
// UTF-8 glyphs. Anything else it is sent is counted as a fault. A clear or
// an erase fills with the background set, or, without back-colour erase,
// with the terminal's own.
class Emulator {
public:
    struct Shown {
        char32_t glyph = U' ';
        int foreground = -1; // SGR colour number, -1: the terminal's default,
        int background = -1; // 24-bit ones as kRgb + 0xRRGGBB
    };
    static constexpr int kRgb = 1 << 24;

    Emulator(int rows, int columns)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns))
    {
    }

    void feed(std::string_view bytes)
    {
        glyphsWritten = 0;
        colourChanges = 0;
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i);
            } else if (b < 0x20 || b == 0x7f) {
                ++faults;
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    // Where the picture's first cell stands; at() counts from there.
    void setOrigin(int top, int left)
    {
        top_ = top;
        left_ = left;
    }
    const Shown& at(int row, int column) const { return raw(row + top_ - 1, column + left_ - 1); }
    const Shown& raw(int row, int column) const
    {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    // The cursor in picture cells.
    int pictureRow() const { return row - top_ + 1; }
    int pictureColumn() const { return column - left_ + 1; }
    std::u32string rowGlyphs(int row, int from, int to) const
    {
        std::u32string text;
        for (int c = from; c <= to; ++c) {
            text += at(row, c).glyph;
        }
        return text;
    }

    bool backColourErase = true;
    int row = 1;
    int column = 1;
    bool cursorVisible = true;
    bool synchronized = false;
    int glyphsWritten = 0;
    int colourChanges = 0;
    int faults = 0;

private:
    std::size_t escape(std::string_view bytes, std::size_t i)
    {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            ++faults;
            return i + 1;
        }
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) {
            ++end;
        }
        if (end >= bytes.size()) {
            ++faults;
            return end;
        }
        std::string params(bytes.substr(i + 2, end - i - 2));
        const char final = bytes[end];
        const bool privateMode = !params.empty() && params[0] == '?';
        if (privateMode) {
            params.erase(0, 1);
        }
        std::vector<int> numbers;
        std::size_t start = 0;
        while (start <= params.size()) {
            const std::size_t semi = params.find(';', start);
            const std::string part = params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            numbers.push_back(part.empty() ? 0 : std::stoi(part));
            if (semi == std::string::npos) {
                break;
            }
            start = semi + 1;
        }
        if (privateMode && (final == 'h' || final == 'l')) {
            const bool on = final == 'h';
            if (numbers[0] == 25) {
                cursorVisible = on;
            } else if (numbers[0] == 2026) {
                synchronized = on;
            } else if (numbers[0] != 1049) {
                ++faults;
            }
        } else if (final == 'A' || final == 'B' || final == 'C' || final == 'D') {
            const int n = numbers[0] > 0 ? numbers[0] : 1;
            row += final == 'A' ? -n : final == 'B' ? n : 0;
            column += final == 'D' ? -n : final == 'C' ? n : 0;
        } else if (final == 'X' || final == 'K') {
            const int end = final == 'K' ? columns_ : std::min(columns_, column + (numbers[0] > 0 ? numbers[0] : 1) - 1);
            for (int c = column; c <= end; ++c) {
                cells_[static_cast<std::size_t>((row - 1) * columns_ + (c - 1))] = {U' ', foreground_, erased()};
            }
        } else if (final == 'H') {
            row = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
            column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
        } else if (final == 'm') {
            ++colourChanges;
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                const int n = numbers[k];
                if ((n == 38 || n == 48) && k + 4 < numbers.size() && numbers[k + 1] == 2) {
                    (n == 38 ? foreground_ : background_) =
                        kRgb + (numbers[k + 2] << 16) + (numbers[k + 3] << 8) + numbers[k + 4];
                    k += 4;
                } else if (n == 0) {
                    foreground_ = background_ = -1;
                } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                    foreground_ = n;
                } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
                    background_ = n;
                } else {
                    ++faults;
                }
            }
        } else if (final == 'J' && numbers[0] == 2) {
            for (Shown& cell : cells_) {
                cell = {U' ', foreground_, erased()};
            }
        } else {
            ++faults;
        }
        return end + 1;
    }

    std::size_t glyph(std::string_view bytes, std::size_t i)
    {
        // Output that is no valid UTF-8 is a fault of the writer.
        const Utf8Step step = decodeUtf8(bytes.substr(i));
        if (step.kind != Utf8Step::Kind::Character) {
            ++faults;
            return i + step.length;
        }
        const char32_t code = step.character;
        const std::size_t length = step.length;
        if (row >= 1 && row <= rows_ && column >= 1 && column <= columns_) {
            cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))] = {code, foreground_, background_};
        } else {
            ++faults;
        }
        ++column;
        ++glyphsWritten;
        return i + length;
    }

    int erased() const { return backColourErase ? background_ : -1; }

    int rows_;
    int columns_;
    int top_ = 1;
    int left_ = 1;
    std::vector<Shown> cells_;
    int foreground_ = -1;
    int background_ = -1;
};

// What a terminal of `rows` x `columns` shows, row by row, as UTF-8.
inline std::vector<std::string> shownText(const Emulator& terminal, int rows, int columns)
{
    std::vector<std::string> text;
    for (int row = 1; row <= rows; ++row) {
        std::string line;
        for (int column = 1; column <= columns; ++column) {
            appendUtf8(line, terminal.raw(row, column).glyph);
        }
        text.push_back(line);
    }
    return text;
}

inline bool shows(const std::vector<std::string>& rows, std::string_view words)
{
    return std::any_of(rows.begin(), rows.end(),
                       [words](const std::string& row) { return row.find(words) != std::string::npos; });
}

} // namespace rqpa::test
