#include "base/MulDiv.h"

#include <cstdlib>

namespace tolvane {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const long long p = std::llabs(product);
    const long long d = std::llabs(static_cast<long long>(c));
    const long long q = (p + d / 2) / d;
    if (q > INT32_MAX) return -1;
    return static_cast<std::int32_t>(negative ? -q : q);
}

}  // namespace tolvane
