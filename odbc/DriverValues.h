// What the ODBC driver manager knows an installed driver by: the values under
// ODBCINST.INI that the window and the console program both write, and the
// rule for a name that can be a driver's key of its own.
#pragma once

#include <string>
#include <vector>

#include "platform/Registry.h"

namespace tolvane {

// The name both programs offer when none is given.
inline constexpr char kDefaultDriverName[] = "TopSpeed ODBC Driver";
// The driver manager's key, under HKEY_LOCAL_MACHINE, and its list of drivers.
inline constexpr char kOdbcInstKey[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
inline constexpr char kDriverListKey[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";

// One registry value to write.
struct RegistryWrite {
    RegRoot root = RegRoot::LocalMachine;
    std::string path;
    std::string name;
    RegistryValue value;
    bool operator==(const RegistryWrite& o) const {
        return root == o.root && path == o.path && name == o.name && value == o.value;
    }
};

// Names, paths and key paths are UTF-8; lengths are counted as Windows
// counts them, in UTF-16 units.

// The driver's own key under HKEY_LOCAL_MACHINE, as the writes name it.
std::string DriverKeyPath(const std::string& driverName);

// One string attribute of a driver's key asked for by name; an empty value
// leaves a default attribute out.
struct DriverAttribute {
    std::string name;
    std::string value;
};

// The writes for a driver name and DLL path, in the order they are made:
// Driver, Setup (the driver's DLL unless `setupPath` names another), the
// attributes, UsageCount, then the entry in "ODBC Drivers". The attributes
// are the TopSpeed driver's defaults (APILevel "1", ConnectFunctions "YYN",
// FileExtns "*.tps"), each replaced by one of `attributes` of the same name
// in any case and written with the default's spelling, then the others in
// their order. Trailing spaces of the name and the paths are dropped;
// leading ones stay.
std::vector<RegistryWrite> DriverWrites(const std::string& driverName, const std::string& odbcPath,
                                        const std::string& setupPath = "",
                                        const std::vector<DriverAttribute>& attributes = {});

// Why `name` cannot be set as an attribute, or empty: an empty name, one
// with a backslash, or one of the values and entries install owns
// (Driver, Setup, UsageCount, "ODBC Drivers"), in any case.
std::string AttributeNameError(const std::string& name);
// The form the ODBC documentation fixes for the attribute `name`, in words,
// or empty when it fixes none.
std::string AttributeForm(const std::string& name);
// The form `value` must take as the attribute `name`, when the ODBC
// documentation fixes one and the value does not take it; else empty.
std::string AttributeFormError(const std::string& name, const std::string& value);

// False for a name that would not be one driver's key of its own: one that
// holds a backslash (the registry would nest two keys), one too long for the
// key path of 255 characters, or one of the driver manager's own keys under
// ODBCINST.INI, in any case, trailing spaces aside.
bool IsSafeDriverName(const std::string& driverName);

}  // namespace tolvane
