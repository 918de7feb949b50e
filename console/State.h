// TolvaneCmd's state commands: `state export` writes the machine's drivers
// and data sources as a state file (odbc/StateFile.h); `apply` makes the
// machine match one, as one registry plan.
#pragma once

#include "console/Commands.h"

namespace tolvane::console {

int StateExport(const Arguments& args, Context& c);
int ApplyState(const Arguments& args, Context& c);

}  // namespace tolvane::console
