// The JSON documents of TolvaneCmd: how a registry value is shown in them,
// and the one way a document is printed.
#pragma once

#include <nlohmann/json.hpp>

#include "console/Commands.h"

namespace tolvane::console {

using nlohmann::json;

// null for a missing value; {"type": "REG_SZ", "data": "text"} for a string,
// {"type": "REG_DWORD", "data": 1} for a DWORD, {"type": "REG_BINARY",
// "size": 23} for any other.
json ValueJson(const RegistryValue* value);

// A value a writing command changes, the same in every document:
// {"key": "HKLM\\...", "view": "32-bit" | "64-bit" | "shared", "name",
// "before", "after", "changed"}.
json ChangeJson(const std::string& key, const std::string& view, const std::string& name,
                const RegistryValue* before, const RegistryValue* after);

// Prints `document` as the command's whole standard output.
void PrintJson(Context& c, const json& document);

}  // namespace tolvane::console
