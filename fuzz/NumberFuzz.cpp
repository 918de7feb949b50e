// Text to number: any bytes are read without a fault, a well-formed whole
// number within range reads as an independent conversion reads it, anything
// else reads as 0, and a number's decimal text reads back as the number.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Text.h"
#include "fuzz/FuzzCheck.h"

namespace {

using tolvane::text::Decimal;
using tolvane::text::ToNumber;

// Past 18 significant digits the conversion stops growing instead of
// overflowing: the value stays between 10^17 and 10^18.
constexpr long long kExact = 999999999999999999LL;
constexpr long long kFloor = 100000000000000000LL;

struct Grammar {
    bool number = false;
    bool negative = false;
    std::string digits;  // without leading zeros
};

// Spaces, an optional sign, digits, spaces: nothing else is a number.
Grammar Classify(const std::string& s) {
    Grammar g;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) g.negative = s[i++] == '-';
    std::size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    std::size_t last = i;
    while (i < s.size() && s[i] == ' ') ++i;
    if (last == first || i != s.size()) return g;
    g.number = true;
    while (first < last && s[first] == '0') ++first;
    g.digits = s.substr(first, last - first);
    return g;
}

void CheckText(const std::string& s) {
    const long long n = ToNumber(s);
    const Grammar g = Classify(s);
    if (!g.number) {
        FUZZ_CHECK(n == 0);
        return;
    }
    if (g.digits.size() <= 18) {
        errno = 0;
        long long reference = g.digits.empty() ? 0 : std::strtoll(g.digits.c_str(), nullptr, 10);
        FUZZ_CHECK(errno == 0);
        if (g.negative) reference = -reference;
        FUZZ_CHECK(n == reference);
    } else if (g.negative) {
        FUZZ_CHECK(n <= -kFloor && n >= -kExact);
    } else {
        FUZZ_CHECK(n >= kFloor && n <= kExact);
    }
}

// A number's decimal text, bare and between spaces, reads back as it.
void CheckRoundTrip(long long n) {
    const std::string text = Decimal(n);
    FUZZ_CHECK(ToNumber(text) == n);
    FUZZ_CHECK(ToNumber("  " + text + " ") == n);
    FUZZ_CHECK(ToNumber(text + "x") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s = tolvane::fuzz::Bytes(data, size);
    CheckText(s);
    // The same bytes as a number within the exact range.
    std::uint64_t bits = 0;
    if (size > 0) std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
    const long long n =
        static_cast<long long>(bits % (2 * static_cast<std::uint64_t>(kExact) + 1)) - kExact;
    CheckRoundTrip(n);
    return 0;
}
