// The machines a Windows executable is built for, by the number in its file
// header, and the one spelling of each.
#pragma once

#include <cstdint>

namespace tolvane::machine {

inline constexpr std::uint16_t kX86 = 0x014C;
inline constexpr std::uint16_t kX64 = 0x8664;
inline constexpr std::uint16_t kArm64 = 0xAA64;

// "x86", "x64" or "arm64"; nullptr for any other machine.
const char* Name(std::uint16_t machine);

}  // namespace tolvane::machine
