// What the state commands take from the data source commands: the data
// sources of a place as dsn export carries them.
#pragma once

#include <string>
#include <vector>

#include "console/Commands.h"
#include "odbc/OdbcIniFile.h"

namespace tolvane::console {

// Every data source of the system's `view`, or the current user's when
// `user`, as dsn export writes them: the listed ones in the list's order,
// then the unlisted keys; one that cannot travel, and each value that
// cannot, left out with a warning on standard error. 0, or exit 3.
int ExportableDataSources(Context& c, bool user, RegView view,
                          std::vector<DataSourceTemplate>& sources);

}  // namespace tolvane::console
