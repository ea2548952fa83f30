#pragma once
// The rules for an answer typed at a question: blanks (spaces and tabs)
// around an answer are dropped, a text answer may stand between double
// quotes, a comma outside quotes or anything after a number asks for the
// answer again.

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

// A text answer that begins with a double quote is the text up to the
// closing quote, commas and blanks kept; only blanks may follow that quote.
// Without a closing quote it is the rest of the line as typed, trailing
// blanks kept. Any other answer is the text between its outer blanks and
// must hold no comma.
TextAnswer parseTextAnswer(std::string_view line);
// A number (see readNumberPrefix) between blanks; an empty (or blank) answer
// is the number 0.
NumberAnswer parseNumberAnswer(std::string_view line);

} // namespace rqpa
