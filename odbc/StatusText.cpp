#include "odbc/StatusText.h"

#include "base/Text.h"
#include "platform/Services.h"
#include "platform/System.h"

namespace tolvane {

namespace {

// FormatMessageA: the system's own text, no inserts.
constexpr std::uint32_t kFromSystem = 0x00001000;
constexpr std::uint32_t kIgnoreInserts = 0x00000200;
constexpr std::size_t kMessageBuffer = 1024;

}  // namespace

std::string StatusText(std::int32_t status) {
    std::string message;
    if (System* system = Current().system) {
        message = system->MessageText(kFromSystem | kIgnoreInserts, status, 0, kMessageBuffer);
    }
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                                message.back() == ' ' || message.back() == '\t')) {
        message.pop_back();
    }
    return message.empty() ? "Error " + text::Decimal(status) : message;
}

}  // namespace tolvane
