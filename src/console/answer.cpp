#include "console/answer.h"

#include "console/number_format.h"

namespace rqpa {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view dropLeadingBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view dropOuterBlanks(std::string_view text)
{
    text = dropLeadingBlanks(text);
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

} // namespace

TextAnswer parseTextAnswer(std::string_view line)
{
    const std::string_view answer = dropLeadingBlanks(line);
    if (answer.starts_with('"')) {
        const std::string_view quoted = answer.substr(1);
        const auto close = quoted.find('"');
        if (close == std::string_view::npos) {
            return std::string(quoted);
        }
        if (!dropLeadingBlanks(quoted.substr(close + 1)).empty()) {
            return RedoAnswer{};
        }
        return std::string(quoted.substr(0, close));
    }
    const std::string_view plain = dropOuterBlanks(answer);
    if (plain.find(',') != std::string_view::npos) {
        return RedoAnswer{};
    }
    return std::string(plain);
}

NumberAnswer parseNumberAnswer(std::string_view line)
{
    const std::string_view answer = dropOuterBlanks(line);
    if (answer.empty()) {
        return 0.0f;
    }
    const NumberPrefix number = readNumberPrefix(answer);
    if (number.length == 0 || number.length != answer.size()) {
        return RedoAnswer{};
    }
    const auto single = toSingle(number.value);
    if (!single) {
        return OverflowAnswer{};
    }
    return *single;
}

} // namespace rqpa
