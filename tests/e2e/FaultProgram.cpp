// A program built as TolvaneCmd.exe is (no exceptions, the run-time stand-ins
// linked in) that meets one fault on purpose, named by its argument, after
// registering a cleanup that says it ran.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/Fault.h"

namespace {

void Undo(void*) {
    std::fputs("undone\n", stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    tolvane::fault::SetProgram("TolvaneCmd");
    tolvane::fault::CatchAbort();
    tolvane::fault::ScopedCleanup undo(Undo, nullptr);
    const std::string fault = argc > 1 ? argv[1] : "";
    if (fault == "at") {
        const std::string one = "a";
        std::printf("%c\n", one.at(static_cast<std::size_t>(argc) + 3));
    } else if (fault == "length") {
        std::vector<int> v;
        v.reserve(v.max_size() + static_cast<std::size_t>(argc));
    } else if (fault == "memory") {
        // More than a 32-bit process can ever have in one piece.
        void* p = ::operator new(static_cast<std::size_t>(0x7FFFFFF0u) + argc);
        std::printf("%p\n", p);
    } else if (fault == "json") {
        const nlohmann::json document = nlohmann::json::parse(argv[1]);
        std::printf("%d\n", static_cast<int>(document.size()));
    } else if (fault == "abort") {
        std::abort();
    }
    return 0;
}
