// What the tests of both programs expect a registration to be: the seven
// values the driver manager wants, spelled out here apart from the code
// that writes them.
#pragma once

#include <string>
#include <vector>

#include "odbc/DriverValues.h"
#include "platform/Registry.h"

namespace tolvane::testing {

inline RegistryValue Sz(const std::string& s) { return StringValue(s); }

// The driver's six values in its key, then its entry in "ODBC Drivers".
inline std::vector<RegistryWrite> Registration(const std::string& name, const std::string& path) {
    const std::string key = "SOFTWARE\\ODBC\\ODBCINST.INI\\" + name;
    return {
        {RegRoot::LocalMachine, key, "Driver", Sz(path)},
        {RegRoot::LocalMachine, key, "Setup", Sz(path)},
        {RegRoot::LocalMachine, key, "APILevel", Sz("1")},
        {RegRoot::LocalMachine, key, "ConnectFunctions", Sz("YYN")},
        {RegRoot::LocalMachine, key, "FileExtns", Sz("*.tps")},
        {RegRoot::LocalMachine, key, "UsageCount", DwordValue(1)},
        {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers", name,
         Sz("Installed")},
    };
}

}  // namespace tolvane::testing
