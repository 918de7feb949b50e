// Windows' MulDiv, for the dialog-unit arithmetic of both platforms.
#pragma once

#include <cstdint>

namespace tolvane {

// a * b / c rounded to nearest, halves away from zero, as MulDiv does; -1
// when c is 0 or the result does not fit.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace tolvane
