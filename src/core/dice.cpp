#include "core/dice.h"

#include <algorithm>
#include <cmath>

namespace rqpa {

float roll(Console& console, int n)
{
    // In double the product of a value below 1 and n stays below n, but a
    // source may hand out a value that rounds up; the result stays in 1..n.
    const double product = static_cast<double>(console.random()) * n;
    const double result = std::floor(product) + 1;
    return static_cast<float>(std::clamp(result, 1.0, static_cast<double>(n)));
}

void idle(Console& console, long n) { console.idle(n); }

} // namespace rqpa
