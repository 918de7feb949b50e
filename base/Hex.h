// Numbers in hexadecimal, the one way the program writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane::text {

enum class HexCase { Upper, Lower };

// `number` in hexadecimal, with at least `digits` digits (zeros in front)
// and no prefix.
std::string Hex(std::uint64_t number, std::size_t digits = 1, HexCase letters = HexCase::Upper);

}  // namespace tolvane::text
