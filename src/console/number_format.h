#pragma once
// How the console writes and reads single-precision numbers.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

// The printed form of a number: a blank or "-", up to seven significant
// digits (rounded from the float's exact value, no trailing zeros, no 0
// before the point), then a blank. 15 -> " 15 ", -3 -> "-3 ", 17.5 ->
// " 17.5 ", 0.5 -> " .5 ", 0 and -0 -> " 0 ". A number whose rounded value
// has eight digits or more before the point (from 10000000 on) or is below
// .0001 takes the exponent form: the digits with the point after the first,
// "E", the exponent's sign and at least two digits: 16777216 ->
// " 1.677722E+07 ", 1E7 -> " 1E+07 ", 0.00005 -> " 5E-05 ". The game never
// prints an infinity or a NaN; they come out as " Inf ", "-Inf " and " NaN ".
std::string formatNumber(float value);

// A number at the start of `text`: an optional sign, digits with at most one
// point (at least one digit), and an optional exponent (E or D in either
// case, optional sign, at least one digit; without a digit the letter is not
// part of the number).
struct NumberPrefix {
    std::size_t length = 0; // bytes taken; 0 when no number starts here
    double value = 0;       // exact decimal value, before single precision
};
NumberPrefix readNumberPrefix(std::string_view text);

// Reads a number byte by byte, so that a number of any length (a field of a
// file, say) is read in bounded memory and linear time. readNumberPrefix is
// this scanner over a text.
class NumberScanner {
public:
    // Offers the next byte. False when it cannot go on the number; the
    // scanner then takes nothing more.
    bool take(char byte);
    // The number at the start of the bytes taken (and offered) so far.
    NumberPrefix result() const;

private:
    // Significant digits kept: enough to round any decimal to the nearest
    // double exactly. A non-zero digit beyond them only nudges the value up
    // (a sticky digit), which keeps that rounding right.
    static constexpr std::size_t kKeptDigits = 800;
    // An exponent beyond this already gives infinity or zero.
    static constexpr long long kExponentCap = 1'000'000'000;

    enum class Stage { Start, Sign, Whole, Fraction, Mark, MarkSign, Exponent, Done };

    Stage stage_ = Stage::Start;
    std::size_t taken_ = 0;  // bytes taken
    std::size_t length_ = 0; // bytes of the longest whole number among them
    bool negative_ = false;
    bool mantissaDigit_ = false;
    std::string digits_; // significant digits, without leading zeros
    bool sticky_ = false;
    // The value is 0.digits_ x 10^(pointShift_ + exponent).
    long long pointShift_ = 0;
    long long exponent_ = 0;
    bool exponentNegative_ = false;
    bool exponentCounts_ = false; // the exponent is part of the number
};

// `value` in single precision (rounded to the nearest), or none when it
// rounds beyond the largest single value. A NaN stays a NaN.
std::optional<float> toSingle(double value);

} // namespace rqpa
