/*
 * Prints floats in the console's form and reads decimal text back into doubles and singles.
 * formatNumber lets the C library round to seven digits, then only rearranges those digits.
 * Reading goes through NumberScanner, a state machine fed byte by byte: take gathers significant
 * digits, a point shift and an exponent, and result builds a decimal string from them and leaves
 * the rounding to the library. toSingle is a separate last step from double to float.
 */
#include "console/number_format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rqpa {
namespace {

// The decimal exponents that print in the plain form.
constexpr int kLowestPlainExponent = -4;
constexpr int kHighestPlainExponent = 6;

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

} // namespace

std::string formatNumber(float value)
{
    if (std::isnan(value)) {
        return " NaN ";
    }
    std::string text(1, std::signbit(value) && value != 0 ? '-' : ' ');
    if (std::isinf(value)) {
        return text + "Inf ";
    }
    if (value == 0) {
        return " 0 ";
    }

    // Seven significant digits, rounded from the exact value: "d.dddddde+XX".
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.6e", static_cast<double>(std::fabs(value)));
    std::string digits;
    const char* at = scientific;
    for (; *at != 'e'; ++at) {
        if (isDigit(*at)) {
            digits.push_back(*at);
        }
    }
    const int exponent = std::atoi(at + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const auto count = static_cast<int>(digits.size());

    if (exponent < kLowestPlainExponent || exponent > kHighestPlainExponent) {
        text += digits.front();
        if (count > 1) {
            text += '.';
            text.append(digits, 1);
        }
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text += tail;
    } else if (exponent >= 0) {
        // The digits that belong before the point. 17.5 gives digits 175 and exponent 1, so two go
        // before the point and the 5 after it; 1500 gives 15 and exponent 3, so two zeros fill up
        // the four places.
        const int whole = exponent + 1;
        text.append(digits, 0, static_cast<std::size_t>(std::min(whole, count)));
        if (count < whole) {
            text.append(static_cast<std::size_t>(whole - count), '0');
        } else if (count > whole) {
            text += '.';
            text.append(digits, static_cast<std::size_t>(whole));
        }
    } else {
        text += '.';
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    text += ' ';
    return text;
}

bool NumberScanner::take(char byte)
{
    const bool digit = isDigit(byte);
    switch (stage_) {
    case Stage::Start:
    case Stage::Sign:
        if (stage_ == Stage::Start && (byte == '+' || byte == '-')) {
            negative_ = byte == '-';
            stage_ = Stage::Sign;
        } else if (byte == '.') {
            stage_ = Stage::Fraction;
        } else if (digit) {
            stage_ = Stage::Whole;
            // The Whole case takes and counts this digit; going on to the count below as well
            // would count it twice.
            return take(byte);
        } else {
            stage_ = Stage::Done;
            return false;
        }
        // Only taken_ grows: a sign or a point alone is not yet a number, so length_ stays 0.
        ++taken_;
        return true;
    case Stage::Whole:
        if (digit) {
            mantissaDigit_ = true;
            if (!digits_.empty() || byte != '0') {
                if (digits_.size() < kKeptDigits) {
                    digits_.push_back(byte);
                } else {
                    sticky_ = sticky_ || byte != '0';
                }
                // Digits dropped beyond kKeptDigits count here too, since they still give the
                // number its size.
                ++pointShift_;
            }
            length_ = ++taken_;
            return true;
        }
        if (byte == '.') {
            stage_ = Stage::Fraction;
            length_ = ++taken_;
            return true;
        }
        break;
    case Stage::Fraction:
        if (digit) {
            mantissaDigit_ = true;
            if (digits_.empty() && byte == '0') {
                // Zeros between the point and the first significant digit move the point left: .05
                // keeps the digit 5 with a shift of -1, that is 0.5 x 10^-1.
                --pointShift_;
            } else if (digits_.size() < kKeptDigits) {
                digits_.push_back(byte);
            } else {
                sticky_ = sticky_ || byte != '0';
            }
            length_ = ++taken_;
            return true;
        }
        if (!mantissaDigit_) {
            // A point with no digit on either side is no number.
            stage_ = Stage::Done;
            return false;
        }
        break;
    case Stage::Mark:
        if (byte == '+' || byte == '-') {
            exponentNegative_ = byte == '-';
            stage_ = Stage::MarkSign;
            // length_ stays behind until an exponent digit comes, so 1E+ still yields the number 1
            // with length 1.
            ++taken_;
            return true;
        }
        [[fallthrough]];
    case Stage::MarkSign:
    case Stage::Exponent:
        if (digit) {
            stage_ = Stage::Exponent;
            // Capping at each digit keeps the sum from overflowing, however long the exponent is.
            exponent_ = std::min(exponent_ * 10 + (byte - '0'), kExponentCap);
            exponentCounts_ = true;
            length_ = ++taken_;
            return true;
        }
        stage_ = Stage::Done;
        return false;
    case Stage::Done:
        return false;
    }
    // After the mantissa: an exponent mark, or the end of the number.
    if (byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd') {
        stage_ = Stage::Mark;
        ++taken_;
        return true;
    }
    stage_ = Stage::Done;
    return false;
}

NumberPrefix NumberScanner::result() const
{
    if (length_ == 0) {
        return {};
    }
    const double zero = negative_ ? -0.0 : 0.0;
    if (digits_.empty()) {
        return {length_, zero};
    }
    // 12.5E1 has digits 125, point shift 2 and exponent 1: 0.125 x 10^3 = 125.
    const long long shift = pointShift_ + (exponentCounts_ ? (exponentNegative_ ? -exponent_ : exponent_) : 0);
    std::string decimal = "0.";
    decimal += digits_;
    // Without this last digit, a value just above the midpoint of two doubles could look like an
    // exact tie and round down.
    if (sticky_) {
        decimal += '1';
    }
    decimal += 'e';
    decimal += std::to_string(shift);

    double magnitude = 0;
    bool outOfRange = false;
#if defined(__cpp_lib_to_chars)
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), magnitude);
    outOfRange = error == std::errc::result_out_of_range;
    (void)end;
#else
    // The WebAssembly build's library reads no floating point with
    // from_chars; strtod rounds as exactly (the program keeps the C locale).
    errno = 0;
    magnitude = std::strtod(decimal.c_str(), nullptr);
    outOfRange = errno == ERANGE;
#endif
    if (outOfRange) {
        // The first kept digit is not zero, so the fraction lies between 0.1 and 1, and the sign
        // of the shift alone tells too large from too small.
        magnitude = shift > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return {length_, negative_ ? -magnitude : magnitude};
}

NumberPrefix readNumberPrefix(std::string_view text)
{
    NumberScanner scanner;
    for (const char byte : text) {
        if (!scanner.take(byte)) {
            break;
        }
    }
    return scanner.result();
}

std::optional<float> toSingle(double value)
{
    // Halfway between the largest single and the next power of two: from
    // here on rounding to the nearest gives infinity.
    constexpr double kOverflowFrom = 0x1.ffffffp127;
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const double magnitude = std::fabs(value);
    // The midpoint itself is included: a tie rounds to the even neighbour, which here is the power
    // of two.
    if (magnitude >= kOverflowFrom) {
        return std::nullopt;
    }
    // These values round down to the largest single. Setting it by hand keeps the result from
    // depending on how a cast treats a value past the finite range.
    if (magnitude > kLargest) {
        return value < 0 ? -kLargest : kLargest;
    }
    return static_cast<float>(value);
}

} // namespace rqpa
