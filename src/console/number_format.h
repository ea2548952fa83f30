#pragma once
// How the console writes and reads single-precision numbers.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

// The printed form of a number: a blank or "-", up to seven significant
// digits (rounded, no trailing zeros, no 0 before the point), then a blank.
// 15 -> " 15 ", -3 -> "-3 ", 17.5 -> " 17.5 ", 0.5 -> " .5 ". Numbers of
// seven digits or more before the point, or below 0.0001, take the exponent
// form " 1.5E+08 ".
std::string formatNumber(float value);

// A number at the start of `text`: an optional sign, digits with at most one
// point, and an optional exponent (E or D, optional sign, digits).
struct NumberPrefix {
    std::size_t length = 0; // bytes taken; 0 when no number starts here
    double value = 0;       // exact decimal value, before single precision
};
NumberPrefix readNumberPrefix(std::string_view text);

// `value` in single precision, or none when it is too large for it.
std::optional<float> toSingle(double value);

} // namespace rqpa
