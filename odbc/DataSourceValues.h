// What the ODBC driver manager knows a data source by: its key under
// ODBC.INI with the driver's DLL and its attributes, its entry under
// "ODBC Data Sources", and the rules for a data source's name and for an
// attribute that the odbc.ini format can carry.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Registry.h"

namespace tolvane {

// The data sources' key, the same path under HKEY_LOCAL_MACHINE (system
// data sources) and HKEY_CURRENT_USER (the user's), and its list of them.
inline constexpr char kOdbcIniKey[] = "SOFTWARE\\ODBC\\ODBC.INI";
inline constexpr char kDataSourceListKey[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
// The value of a data source's key that holds its driver's DLL.
inline constexpr char kDriverValueName[] = "Driver";
// ODBC's longest data source name (SQL_MAX_DSN_LENGTH), in characters.
inline constexpr std::size_t kMaxDataSourceName = 32;

// A data source's own key, as the writes name it.
std::string DataSourceKeyPath(const std::string& name);

// Why a name cannot be a new data source's ("it is blank", ...), or empty
// when it can: ODBC's
// rule (not blank, at most 32 characters, none of []{}(),;?*=!@\, not one of
// the driver manager's own keys "ODBC Data Sources", "ODBC File DSN" or
// "ODBC" in any case), and no control character or space at either end,
// which the odbc.ini format could not carry. The text is UTF-8.
std::string DataSourceNameProblem(const std::string& name);

// Why a name cannot address an existing data source's key, or empty: it is
// blank, holds a backslash (the registry would nest two keys) or is one of
// the driver manager's own keys. Names that other tools wrote and the rule
// above refuses are still found and removed by their real name.
std::string DataSourceKeyProblem(const std::string& name);

// Why an attribute cannot be written as a line "KEY = VALUE" of an odbc.ini
// file and read back the same, or empty: a name that is blank, holds "=" or
// a control character, starts with "[", ";" or "#" or has a space or tab at
// either end; a value with a line break or a space or tab at either end;
// "Driver", which names the driver and is not an attribute.
std::string AttributeProblem(const std::string& key, const std::string& value);

// Why a registry value cannot travel as an attribute's text, or null: it is
// not REG_SZ, or its bytes are not exactly one string and its end.
std::string ValueProblem(const RegistryValue& value);

// The registry's matching of names in any case (base/Names.h), which the
// driver manager's names follow as registry keys and values.
bool SameName(const std::string& a, const std::string& b);

}  // namespace tolvane
