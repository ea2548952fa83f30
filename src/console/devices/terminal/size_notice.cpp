#include "console/devices/terminal/size_notice.h"

#include "console/cp437.h"
#include "console/devices/terminal/frame_fit.h"
#include "console/devices/terminal/terminal_codes.h"

#include <algorithm>

namespace rqpa {

std::vector<std::string> tooSmallNotice(const TerminalFrame& frame, TerminalSize size)
{
    const std::size_t width = static_cast<std::size_t>(std::max(size.columns, 1));
    std::vector<std::string> lines;
    // The request, in words that wrap to the window.
    const bool belowFloor = size.rows < kSmallestFit.rows || size.columns < kSmallestFit.columns;
    const std::string request =
        belowFloor ? "Please make this window larger: the game needs " + std::to_string(kSmallestFit.columns) +
                         " columns and " + std::to_string(kSmallestFit.rows) + " rows."
                   : "Please make this window larger: this screen's words do not fit in " +
                         std::to_string(size.columns) + " columns and " + std::to_string(size.rows) + " rows.";
    std::string line;
    std::size_t start = 0;
    while (start < request.size()) {
        std::size_t end = request.find(' ', start);
        end = end == std::string::npos ? request.size() : end;
        const std::string word = request.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word.substr(0, width);
        start = end + 1;
    }
    lines.push_back(line);
    // Under it the screen's last rows of words, as many as fit.
    const TerminalFrame source = frame.doubleCells ? narrowed(frame) : frame;
    std::vector<std::string> words;
    for (int row = 1; row <= source.rows; ++row) {
        std::string text;
        for (int column = 1; column <= source.columns; ++column) {
            const TerminalCell& cell = source.at(row, column);
            if (isText(cell)) {
                appendUtf8(text, cell.glyph);
            } else {
                text += ' ';
            }
        }
        const auto first = text.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        text.erase(text.find_last_not_of(' ') + 1);
        text.erase(0, first);
        words.push_back(text);
    }
    const std::size_t room = size.rows > static_cast<int>(lines.size()) + 1
                                 ? static_cast<std::size_t>(size.rows) - lines.size() - 1
                                 : 0;
    if (room > 0 && !words.empty()) {
        lines.emplace_back();
        const std::size_t from = words.size() > room ? words.size() - room : 0;
        lines.insert(lines.end(), words.begin() + static_cast<long>(from), words.end());
    }
    return lines;
}

std::string noticeBytes(const std::vector<std::string>& lines, TerminalSize size, TerminalStyle style)
{
    std::string out(escape::kResetColours);
    out += escape::kClearScreen;
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < size.rows; ++i) {
        escape::cursorTo(out, static_cast<int>(i) + 1, 1);
        // Cut to the window's width, a character at a time.
        const std::string& text = lines[i];
        int shown = 0;
        for (std::size_t k = 0; k < text.size() && shown < size.columns;) {
            const Utf8Step step = decodeUtf8(std::string_view(text).substr(k));
            if (step.kind == Utf8Step::Kind::Character) {
                appendGlyph(out, step.character, style);
                ++shown;
            }
            k += step.length;
        }
    }
    return out;
}

} // namespace rqpa
