// The number reader and the number format. Any bytes go through
// readNumberPrefix, whose value must be the C library's correctly rounded
// reading of the same prefix; the first four bytes, taken as a float, go
// through formatNumber, whose text must read back as nearly the same value.

#include "fuzz_check.h"

#include "console/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using rqpa::fuzz::require;

namespace {

void checkReader(std::string_view text)
{
    const rqpa::NumberPrefix prefix = rqpa::readNumberPrefix(text);
    require(prefix.length <= text.size(), "a number takes no more than the text");
    if (prefix.length == 0) {
        require(prefix.value == 0, "no number is 0");
        return;
    }
    const std::string_view number = text.substr(0, prefix.length);
    require(rqpa::readNumberPrefix(number).length == prefix.length, "the number read is one number on its own");

    // Byte by byte it is the same number.
    rqpa::NumberScanner scanner;
    for (const char byte : text) {
        if (!scanner.take(byte)) {
            break;
        }
    }
    const rqpa::NumberPrefix scanned = scanner.result();
    require(scanned.length == prefix.length && std::memcmp(&scanned.value, &prefix.value, sizeof(double)) == 0,
            "the scanner and the prefix reader agree");

    // The C library reads the same grammar once the exponent mark is an E.
    std::string plain(number);
    std::replace_if(plain.begin(), plain.end(), [](char c) { return c == 'd' || c == 'D'; }, 'e');
    char* end = nullptr;
    const double expected = std::strtod(plain.c_str(), &end);
    require(end == plain.c_str() + plain.size(), "the C library reads the whole number");
    require(prefix.value == expected && std::signbit(prefix.value) == std::signbit(expected),
            "the value is the correctly rounded decimal");
}

void checkFormat(float value)
{
    const std::string text = rqpa::formatNumber(value);
    require(text.size() >= 3 && text.size() <= 14, "a printed number is short");
    require(text.front() == ' ' || text.front() == '-', "a printed number starts with its sign");
    require(text.back() == ' ', "a printed number ends with a blank");
    if (!std::isfinite(value)) {
        return;
    }
    const std::string_view digits = std::string_view(text).substr(0, text.size() - 1);
    const rqpa::NumberPrefix back = rqpa::readNumberPrefix(digits.front() == ' ' ? digits.substr(1) : digits);
    require(back.length + (digits.front() == ' ' ? 1 : 0) == digits.size(), "a printed number reads back whole");
    const double error = std::fabs(back.value - static_cast<double>(value));
    require(error <= std::fabs(static_cast<double>(value)) * 5.0000001e-7 || error <= 1e-45,
            "a printed number is rounded to seven significant digits");
    if (value == std::trunc(value) && std::fabs(value) < 1e7f) {
        require(text.find_first_of(".E") == std::string::npos, "a whole number below 10000000 prints plainly");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkReader(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size >= sizeof(float)) {
        float value = 0;
        std::memcpy(&value, data, sizeof value);
        checkFormat(value);
    }
    return 0;
}
