#include "base/Machine.h"

namespace tolvane::machine {

const char* Name(std::uint16_t machine) {
    switch (machine) {
        case kX86:
            return "x86";
        case kX64:
            return "x64";
        case kArm64:
            return "arm64";
        default:
            return nullptr;
    }
}

}  // namespace tolvane::machine
