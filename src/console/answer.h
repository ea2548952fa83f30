#pragma once
// The rules for an answer typed at a question: blanks around an answer are
// dropped, a text answer may stand between double quotes, a comma outside
// quotes or anything after a number asks for the answer again.

#include <string>
#include <string_view>
#include <variant>

namespace rqpa {

// The answer is not one item: "Redo from start".
struct RedoAnswer {};
// A number too large for single precision.
struct OverflowAnswer {};

using TextAnswer = std::variant<std::string, RedoAnswer>;
using NumberAnswer = std::variant<float, RedoAnswer, OverflowAnswer>;

TextAnswer parseTextAnswer(std::string_view line);
// An empty (or blank) answer is the number 0.
NumberAnswer parseNumberAnswer(std::string_view line);

} // namespace rqpa
