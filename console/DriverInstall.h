// A driver's installation as a part of a change plan: the checks install
// makes before it reads the registry, then the changes that register the
// driver in one view (its values, this program's share and the usage count,
// the entry in "ODBC Drivers") and what check would say of it after them.
// install plans one driver this way; a command that installs several, or
// drivers with data sources, adds each to one plan and applies it once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/Commands.h"
#include "console/Findings.h"
#include "console/Plan.h"
#include "odbc/DriverValues.h"

namespace tolvane::console {

// What is asked for: the paths as given (%VARIABLES% expanded for `view`,
// then made absolute), the attributes as KEY and VALUE.
struct DriverRequest {
    std::string name;
    std::string dll;
    std::string setup;  // empty: the Driver DLL
    std::vector<DriverAttribute> attributes;
    RegView view = kDriverView;
    bool force = false;  // a DLL changed since it was signed is registered all the same
};

// A value of the driver's registration, from what the run found to what it
// leaves; every value install writes is one, changed or not.
struct DriverValueChange {
    std::string path;
    std::string name;
    std::optional<RegistryValue> before;
    std::optional<RegistryValue> after;
    bool changed() const { return before != after; }
};

struct DriverInstallResult {
    bool checked = false;  // CheckDriverRequest passed
    std::string name;      // trailing spaces dropped
    RegView view = kDriverView;
    std::string path;   // the Driver DLL, expanded and absolute
    std::string setup;  // the Setup DLL, the same
    std::vector<DriverAttribute> attributes;
    std::uint32_t usageCount = 0;  // what the count is after the install
    std::vector<DriverValueChange> values;
    Findings found;  // what check says of the driver after the install
    int exit = kDone;
    bool changed = false;
};

// The checks made before anything is read: the name, the DLLs (each as the
// view's driver manager loads it), the signature, the attributes. 0, or
// exit 2 with the message on standard error.
int CheckDriverRequest(Context& c, const DriverRequest& request, DriverInstallResult& result);

// Adds the driver's part to `plan` (under the writers' lock, which the
// caller holds): its heading names the driver and the view. Checks the
// request first unless `result` holds its checks already. 0, or the exit
// code of a refusal or bad input, said on standard error.
int PlanDriverInstall(Context& c, const DriverRequest& request, Plan& plan,
                      DriverInstallResult& result);

// The view install --view 64 (`view64`) writes in: exit 2 on a Windows
// with one registry view, said on standard error.
int InstallView(Context& c, bool view64, RegView& view);

// "Installed "NAME" in the 32-bit registry view:" (or "Would install") and
// the changed values key by key, or the line saying it is unchanged.
std::string DriverInstallLines(const DriverInstallResult& result, bool dryRun);
// {"name", "view", "dll", "changed", "outcome", "usageCount", "values",
// "problems", "warnings"}: install's document but "command" and "dryRun".
json DriverInstallJson(const DriverInstallResult& result);
// check's problems and warnings for the driver after the install, in its
// words, for the plain printer.
std::string DriverVerdictLines(const std::string& name, const Findings& found, int exit,
                               bool dryRun);

}  // namespace tolvane::console
