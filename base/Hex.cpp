#include "base/Hex.h"

namespace tolvane::text {

std::string Hex(std::uint64_t number, std::size_t digits, HexCase letters) {
    const char* const set = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), set[number & 0xF]);
        number >>= 4;
    } while (number != 0 || out.size() < digits);
    return out;
}

}  // namespace tolvane::text
