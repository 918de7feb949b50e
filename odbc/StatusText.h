// The system's text for a status that a registry call returned, as both
// programs show it.
#pragma once

#include <cstdint>
#include <string>

namespace tolvane {

// The installed system's message text for `status`, without the line break
// FormatMessage ends it with; "Error " and the number when it has none.
std::string StatusText(std::int32_t status);

}  // namespace tolvane
