// What every fuzz target shares: an invariant that aborts the run when it
// breaks, so that libFuzzer keeps the input and reports it as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::tolvane::fuzz::Broken(#condition, __FILE__, __LINE__))

namespace tolvane::fuzz {

[[noreturn]] inline void Broken(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace tolvane::fuzz
