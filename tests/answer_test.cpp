/*
 * Checks how a typed line becomes a text or a number, with one table of lines and expected results
 * for each parser. Both parsers return a variant, so each case first checks which alternative came
 * back and only then its value. A failure prints the typed line between quote marks, which makes
 * blanks at its ends visible.
 */
#include "console/answer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <optional>
#include <string>

namespace rqpa {
namespace {

TEST(ParseTextAnswer, AppliesTheBlankQuoteAndCommaRules)
{
    struct Case {
        const char* line;
        std::optional<std::string> text; // none: "Redo from start"
    };
    // Blanks around an answer are dropped, but those between quote marks stay. A quote mark counts
    // only as the first character after the blanks; after the closing one nothing but blanks may
    // follow. A comma outside quote marks asks for the line again.
    const Case cases[] = {
        {"y", "y"},
        {"  y ", "y"},
        {"\ty\t", "y"},
        {"Tusk Varga", "Tusk Varga"},
        {"  Tusk  Varga  ", "Tusk  Varga"},
        {"", ""},
        {"   ", ""},
        {"\"a, b\"", "a, b"},
        {"\"  x  \"", "  x  "},
        {"  \"x\"  ", "x"},
        {"\"\"", ""},
        {"\"abc  ", "abc  "}, // no closing quote: the rest of the line as typed
        {"\"", ""},
        {"ab\"c", "ab\"c"},   // a quote inside a text is an ordinary character
        {"a,b", std::nullopt},
        {",", std::nullopt},
        {"a, ", std::nullopt},
        {"\"a\"b", std::nullopt},
        {"\"a\" ,b", std::nullopt},
        {"\"a\",", std::nullopt},
    };
    for (const Case& c : cases) {
        const TextAnswer answer = parseTextAnswer(c.line);
        if (c.text) {
            // Has to be an ASSERT: std::get on the wrong alternative would throw. A failure here
            // ends the test, so the later lines of the table are not tried.
            ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << '"' << c.line << '"';
            EXPECT_EQ(std::get<std::string>(answer), *c.text) << '"' << c.line << '"';
        } else {
            EXPECT_TRUE(std::holds_alternative<RedoAnswer>(answer)) << '"' << c.line << '"';
        }
    }
}

TEST(ParseNumberAnswer, TakesOneNumberBetweenBlanks)
{
    enum class Kind { Number, Redo, Overflow };
    struct Case {
        const char* line;
        Kind kind;
        float value = 0;
    };
    // An empty or blank line counts as 0, and so does 1e-50, which is too small for a float.
    // 3.4e38 still fits below the largest float, about 3.4028e38, while 1e39 overflows with either
    // sign.
    const Case cases[] = {
        {"12.5", Kind::Number, 12.5f},
        {"-5", Kind::Number, -5},
        {" 7 ", Kind::Number, 7},
        {"\t8\t", Kind::Number, 8},
        {"+3", Kind::Number, 3},
        {".5", Kind::Number, 0.5f},
        {"", Kind::Number, 0},
        {"   ", Kind::Number, 0},
        {"1e-50", Kind::Number, 0},
        {"3.4e38", Kind::Number, 3.4e38f},
        {"0.1", Kind::Number, 0.1f},
        {"7x", Kind::Redo},
        {"x", Kind::Redo},
        {"1,2", Kind::Redo},
        {"1 2", Kind::Redo},
        {"1e", Kind::Redo},
        {"-", Kind::Redo},
        {".", Kind::Redo},
        {"\"5\"", Kind::Redo},
        {",", Kind::Redo},
        {"1e39", Kind::Overflow},
        {"-1e39", Kind::Overflow},
    };
    for (const Case& c : cases) {
        const NumberAnswer answer = parseNumberAnswer(c.line);
        switch (c.kind) {
        case Kind::Number:
            ASSERT_TRUE(std::holds_alternative<float>(answer)) << '"' << c.line << '"';
            // Compared exactly, without a tolerance: 0.1 must give the same float as the literal
            // 0.1f.
            EXPECT_EQ(std::get<float>(answer), c.value) << '"' << c.line << '"';
            break;
        case Kind::Redo:
            EXPECT_TRUE(std::holds_alternative<RedoAnswer>(answer)) << '"' << c.line << '"';
            break;
        case Kind::Overflow:
            EXPECT_TRUE(std::holds_alternative<OverflowAnswer>(answer)) << '"' << c.line << '"';
            break;
        }
    }
}

} // namespace
} // namespace rqpa
