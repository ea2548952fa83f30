// Typed answers: any line, as line input hands it over (at most 255 bytes of
// 32..255, but the rules must hold for any bytes), through the text and the
// number rules. The results are checked against the rules themselves.

#include "fuzz_check.h"

#include "console/answer.h"
#include "console/number_format.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

using rqpa::fuzz::require;

namespace {

bool isBlank(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view outerBlanksDropped(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void checkText(std::string_view line)
{
    const rqpa::TextAnswer answer = rqpa::parseTextAnswer(line);
    std::string_view rest = line;
    while (!rest.empty() && isBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    if (!rest.empty() && rest.front() == '"') {
        const std::string_view quoted = rest.substr(1);
        const auto close = quoted.find('"');
        if (close == std::string_view::npos) {
            const auto* text = std::get_if<std::string>(&answer);
            require(text != nullptr && *text == quoted, "an unclosed quote keeps the rest of the line");
            return;
        }
        const bool onlyBlanksAfter = outerBlanksDropped(quoted.substr(close + 1)).empty();
        if (!onlyBlanksAfter) {
            require(std::holds_alternative<rqpa::RedoAnswer>(answer), "text after a closing quote asks again");
            return;
        }
        const auto* text = std::get_if<std::string>(&answer);
        require(text != nullptr && *text == quoted.substr(0, close), "a quoted answer is the text between the quotes");
        return;
    }
    const std::string_view plain = outerBlanksDropped(rest);
    if (plain.find(',') != std::string_view::npos) {
        require(std::holds_alternative<rqpa::RedoAnswer>(answer), "a comma outside quotes asks again");
        return;
    }
    const auto* text = std::get_if<std::string>(&answer);
    require(text != nullptr && *text == plain, "a plain answer is the text between its outer blanks");
}

void checkNumber(std::string_view line)
{
    const rqpa::NumberAnswer answer = rqpa::parseNumberAnswer(line);
    const std::string_view trimmed = outerBlanksDropped(line);
    if (trimmed.empty()) {
        const auto* number = std::get_if<float>(&answer);
        require(number != nullptr && *number == 0.0f, "an empty number answer is 0");
        return;
    }
    const rqpa::NumberPrefix prefix = rqpa::readNumberPrefix(trimmed);
    const bool whole = prefix.length != 0 && prefix.length == trimmed.size();
    if (!whole) {
        require(std::holds_alternative<rqpa::RedoAnswer>(answer), "an answer that is not one number asks again");
        return;
    }
    if (const auto* number = std::get_if<float>(&answer)) {
        require(std::isfinite(*number), "an accepted number is finite");
        const auto single = rqpa::toSingle(prefix.value);
        require(single.has_value() && *single == *number, "the answer is the number read, in single precision");
        // What the console prints of it reads back as nearly the same number.
        const rqpa::NumberAnswer again = rqpa::parseNumberAnswer(rqpa::formatNumber(*number));
        const auto* back = std::get_if<float>(&again);
        require(back != nullptr, "a printed number reads back");
        const double error = std::fabs(static_cast<double>(*back) - static_cast<double>(*number));
        require(error <= std::fabs(static_cast<double>(*number)) * 1e-6 || error <= 1e-44,
                "a printed number keeps seven significant digits");
        return;
    }
    require(std::holds_alternative<rqpa::OverflowAnswer>(answer), "a whole number is accepted or too large");
    require(!rqpa::toSingle(prefix.value).has_value(), "only a number beyond single precision overflows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    checkText(line);
    checkNumber(line);
    return 0;
}
