/*
 * Guesses the kind of answer a prompt wants, so that a device can offer fitting keys. A prompt in
 * words is judged by its first word alone, looked up in a table of verbs. A prompt for a number is
 * judged by the screen: the rows above it are read upwards as a numbered list, and the numbers
 * found must run from 1 without a gap. Nothing is kept between calls.
 */
#include "console/question.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace rqpa {
namespace {

constexpr std::string_view kBlanks = " \t";

// The verbs that open a question of yes or no.
constexpr std::array<std::string_view, 20> kYesNoVerbs{
    "am", "are", "can", "could", "did", "do", "does", "had", "has", "have",
    "is", "may", "might", "must", "shall", "should", "was", "were", "will", "would",
};

std::string_view dropLeadingBlanks(std::string_view text)
{
    // A row of nothing but blanks gives an empty view, which askedForNumber takes as a blank row.
    const auto first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The numbers a row of a numbered list opens with ("3 or 4: Kick" gives 3
// and 4), or none when the row is not one.
std::vector<int> listedNumbers(std::string_view row)
{
    std::vector<int> numbers;
    row = dropLeadingBlanks(row);
    for (;;) {
        int number = 0;
        std::size_t digits = 0;
        // Three digits at most keep a number at 999 or below, and so bound the vector
        // askedForNumber sizes by it. A fourth digit is neither a colon nor " or ", so the row is
        // refused.
        while (digits < row.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(row[digits])) != 0) {
            number = number * 10 + (row[digits] - '0');
            ++digits;
        }
        if (digits == 0) {
            return {};
        }
        numbers.push_back(number);
        row.remove_prefix(digits);
        if (row.starts_with(':')) {
            return numbers;
        }
        if (!row.starts_with(" or ")) {
            return {};
        }
        row.remove_prefix(4);
    }
}

} // namespace

AskedFor askedForText(std::string_view prompt)
{
    const std::string_view words = dropLeadingBlanks(prompt);
    // Without a blank the whole prompt is the word. It must match a verb exactly once lowered, so
    // "Is this correct" gives "is" and YesNo, while an empty prompt gives Text.
    std::string first(words.substr(0, words.find_first_of(kBlanks)));
    std::transform(first.begin(), first.end(), first.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool yesNo = std::find(kYesNoVerbs.begin(), kYesNoVerbs.end(), first) != kYesNoVerbs.end();
    return {yesNo ? Awaited::YesNo : Awaited::Text, 0};
}

AskedFor askedForNumber(const Screen& screen, int row)
{
    // listed[n]: whether the list names n.
    std::vector<bool> listed;
    for (int above = row - 1; above >= 1; --above) {
        const std::string text = screen.rowText(above);
        if (dropLeadingBlanks(text).empty()) {
            continue;
        }
        const std::vector<int> numbers = listedNumbers(text);
        if (numbers.empty()) {
            // The first row with text but no numbers ends the list, so older lists further up
            // don't count.
            break;
        }
        for (const int number : numbers) {
            const auto at = static_cast<std::size_t>(number);
            if (at >= listed.size()) {
                listed.resize(at + 1, false);
            }
            listed[at] = true;
        }
    }
    // Every number from 1 to the highest, at least two of them, and no 0.
    const bool whole = listed.size() >= 3 && !listed[0] &&
                       std::all_of(listed.begin() + 1, listed.end(), [](bool named) { return named; });
    if (!whole) {
        return {Awaited::Number, 0};
    }
    // Index 0 is counted in the size: rows "1: A", "2: B" and "3 or 4: Kick" make it 5, so the
    // highest choice is 4.
    return {Awaited::Choice, static_cast<int>(listed.size()) - 1};
}

} // namespace rqpa
