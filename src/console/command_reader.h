#pragma once
// Reads a string of the drawing or the music language from left to right:
// letters in either case, whole numbers and marks, with blanks between them.

#include <algorithm>
#include <optional>
#include <string_view>

namespace rqpa {

class CommandReader {
public:
    // `separators` are skipped, besides blanks, before each command letter.
    explicit CommandReader(std::string_view text, std::string_view separators = {})
        : text_(text), separators_(separators)
    {
    }

    // The next letter or mark, upper-cased; none at the end of the string.
    std::optional<char> next()
    {
        while (at_ < text_.size() && (isBlank(text_[at_]) || separators_.find(text_[at_]) != std::string_view::npos)) {
            ++at_;
        }
        if (at_ == text_.size()) {
            return std::nullopt;
        }
        const char letter = text_[at_++];
        return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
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

    // A whole number after any blanks, or none when no digit is there. All
    // its digits are taken; a number above `cap` comes out as cap + 1.
    std::optional<int> number(int cap)
    {
        skipBlanks();
        if (at_ == text_.size() || !isDigit(text_[at_])) {
            return std::nullopt;
        }
        int value = 0;
        while (at_ < text_.size() && isDigit(text_[at_])) {
            value = std::min(value * 10 + (text_[at_++] - '0'), cap + 1);
        }
        return value;
    }

private:
    static bool isBlank(char byte) { return byte == ' ' || byte == '\t'; }
    static bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

    void skipBlanks()
    {
        while (at_ < text_.size() && isBlank(text_[at_])) {
            ++at_;
        }
    }

    std::string_view text_;
    std::string_view separators_;
    std::size_t at_ = 0;
};

} // namespace rqpa
