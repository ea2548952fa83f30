/*
 * Builds the text shown in place of a screen that does not fit the terminal, and turns it into
 * bytes. The frame's rows become plain text and are wrapped by the same routine as the request, so
 * both parts keep to the window's width. The lines travel as UTF-8 and are decoded again when
 * written, because only then does the terminal's style decide how each character goes out. Nothing
 * is kept between calls.
 */
#include "console/devices/terminal/size_notice.h"

#include "console/cp437.h"
#include "console/devices/terminal/frame_fit.h"
#include "console/devices/terminal/terminal_codes.h"

#include <algorithm>
#include <string_view>

namespace rqpa {

namespace {

std::string utf8Of(std::u32string_view text)
{
    std::string utf8;
    for (const char32_t c : text) {
        appendUtf8(utf8, c);
    }
    return utf8;
}

// `text` in lines of at most `width` characters, broken where words meet;
// the blanks between words stay inside a line and go at a break. A word
// longer than a whole line is cut.
void appendWrapped(std::vector<std::string>& lines, std::u32string_view text, std::size_t width)
{
    std::u32string line;
    std::size_t at = 0;
    while (at < text.size()) {
        // Both searches return npos at the end of the text; the clamp to its size makes trailing
        // blanks end the loop and lets the last word run to the end.
        const std::size_t start = std::min(text.find_first_not_of(U' ', at), text.size());
        if (start == text.size()) {
            break;
        }
        const std::size_t end = std::min(text.find(U' ', start), text.size());
        std::u32string_view word = text.substr(start, end - start);
        const std::size_t gap = start - at;
        at = end;
        // With a width of 10, "make this" (9) and "window" (6) with a gap of 1 need 16, so the
        // line breaks and the gap is dropped. Blanks before a row's first word go the same way, as
        // the line is still empty.
        if (!line.empty() && line.size() + gap + word.size() <= width) {
            line.append(gap, U' ');
            line += word;
            continue;
        }
        if (!line.empty()) {
            lines.push_back(utf8Of(line));
            line.clear();
        }
        // At a width of 3, "abcdefg" gives "abc" and "def", and "g" opens the next line, where
        // later words may join it. A width of 0 would never shorten the word.
        while (word.size() > width) {
            lines.push_back(utf8Of(word.substr(0, width)));
            word.remove_prefix(width);
        }
        line = word;
    }
    if (!line.empty()) {
        lines.push_back(utf8Of(line));
    }
}

} // namespace

std::vector<std::string> tooSmallNotice(const TerminalFrame& frame, TerminalSize size)
{
    // At least 1, which the cutting of long words needs to come to an end.
    const std::size_t width = static_cast<std::size_t>(std::max(size.columns, 1));
    std::vector<std::string> lines;
    // The request, in words that wrap to the window.
    const bool belowFloor = size.rows < kSmallestFit.rows || size.columns < kSmallestFit.columns;
    const std::string request =
        belowFloor ? "Please make this window larger: the game needs " + std::to_string(kSmallestFit.columns) +
                         " columns and " + std::to_string(kSmallestFit.rows) + " rows."
                   : "Please make this window larger: this screen's words do not fit in " +
                         std::to_string(size.columns) + " columns and " + std::to_string(size.rows) + " rows.";
    appendWrapped(lines, std::u32string(request.begin(), request.end()), width);
    // Under it the screen's last words, as many lines as fit, each row of
    // words wrapped to the window.
    const TerminalFrame source = frame.doubleCells ? narrowed(frame) : frame;
    std::vector<std::string> words;
    for (int row = 1; row <= source.rows; ++row) {
        std::u32string text;
        for (int column = 1; column <= source.columns; ++column) {
            const TerminalCell& cell = source.at(row, column);
            // Line art turns into blanks, so a row of nothing but borders adds no line.
            text += isText(cell) ? cell.glyph : U' ';
        }
        appendWrapped(words, text, width);
    }
    // One row is set aside for the blank line between the parts: 10 rows and a request of 3 lines
    // leave 6. Comparing first keeps the unsigned subtraction from wrapping below zero.
    const std::size_t room = size.rows > static_cast<int>(lines.size()) + 1
                                 ? static_cast<std::size_t>(size.rows) - lines.size() - 1
                                 : 0;
    if (room > 0 && !words.empty()) {
        lines.emplace_back();
        // Drops the oldest lines: of 9 with room for 6, the first 3 go.
        const std::size_t from = words.size() > room ? words.size() - room : 0;
        lines.insert(lines.end(), words.begin() + static_cast<long>(from), words.end());
    }
    return lines;
}

std::string noticeBytes(const std::vector<std::string>& lines, TerminalSize size, TerminalStyle style)
{
    // Colours are reset first because many terminals clear with the current background.
    std::string out(escape::kResetColours);
    out += escape::kClearScreen;
    // A request taller than the window loses its last lines here.
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < size.rows; ++i) {
        if (lines[i].empty()) {
            continue;
        }
        // Placing each line by row avoids line ends, which could scroll the window.
        escape::cursorTo(out, static_cast<int>(i) + 1, 1);
        for (std::string_view text = lines[i]; !text.empty();) {
            const Utf8Step step = decodeUtf8(text);
            if (step.kind == Utf8Step::Kind::Character) {
                appendGlyph(out, step.character, style);
            }
            text.remove_prefix(step.length);
        }
    }
    return out;
}

} // namespace rqpa
