// A driver's registration as read from one registry view, and the values
// that install owns in a driver's key: one reading for both programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace tolvane {

// The translators the driver manager knows; their keys sit beside the drivers'.
inline constexpr char kTranslatorListKey[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Translators";

// The values install writes in a driver's key: a key holding only these
// (or nothing) is a driver's, even without Driver.
inline constexpr const char* kInstallValues[] = {"Driver",           "Setup",     "APILevel",
                                                 "ConnectFunctions", "FileExtns", "UsageCount"};
// True for one of kInstallValues, in any case.
bool IsInstallValue(const std::string& name);

// A driver's registration in one view: its key, its entry in "ODBC
// Drivers", and whether the key is a translator's.
struct Registration {
    bool key = false;
    std::vector<NamedValue> values;
    std::vector<std::string> subkeys;
    bool listed = false;
    RegistryValue entry;
    bool translator = false;  // holds "Translator", or "ODBC Translators" lists it
};
// The driver's key is ODBCINST.INI's subkey of the name, trailing spaces
// dropped, reached by its full name. 0, or the refusal.
std::int32_t ReadRegistration(Registry& registry, RegView view, const std::string& name,
                              Registration& r);

}  // namespace tolvane
