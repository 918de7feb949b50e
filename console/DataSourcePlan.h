// What the state commands take from the data source commands: a data
// source as it is, the changes that make it hold exactly the values asked
// for or remove it, reading a file as dsn import does, and the data sources
// of a place as dsn export carries them.
#pragma once

#include <string>
#include <vector>

#include "console/Commands.h"
#include "console/Plan.h"
#include "odbc/OdbcIniFile.h"

namespace tolvane::console {

// A data source as it is: its key's values and its list entry.
struct DataSourceNow {
    bool key = false;
    bool subkeys = false;
    std::vector<NamedValue> values;
    bool listed = false;
    std::string listedAs;  // the entry's name as stored
    RegistryValue entry;
    bool Exists() const { return key || listed; }
};

// 0, or exit 3 with the reason.
int ReadDataSource(Context& c, const Place& p, const std::string& name, DataSourceNow& now);

// A part that makes the data source's key hold exactly Driver = `dllPath`
// and `attributes`, listed in "ODBC Data Sources" as `driverName`, as dsn add
// writes it: a listed one whose values change is unlisted first and listed
// again last.
void PlanDataSource(Plan& plan, const Place& p, const std::string& name, const DataSourceNow& now,
                    const std::string& dllPath, const std::vector<NamedValue>& attributes,
                    const std::string& driverName);

// A part that removes the data source as dsn remove does: the entry first,
// then the key.
void PlanDataSourceRemoval(Plan& plan, const Place& p, const std::string& name,
                           const DataSourceNow& now);

// Reads a file of at most kMaxTemplateSize bytes (and one more, so that a
// larger one is told), as dsn import does: 0, or exit 2 with the reason.
int ReadTextFile(Context& c, const std::string& file, std::string& bytes);

// Every data source of the system's `view`, or the current user's when
// `user`, as dsn export writes them: the listed ones in the list's order,
// then the unlisted keys; one that cannot travel, and each value that
// cannot, left out with a warning on standard error. 0, or exit 3.
int ExportableDataSources(Context& c, bool user, RegView view,
                          std::vector<DataSourceTemplate>& sources);

}  // namespace tolvane::console
