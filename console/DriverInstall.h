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

// What remove does with a driver's registration in `view`, by one rule for
// every command that removes drivers: delete it, give back this program's
// share of a count that others hold too, or leave it to the installations
// that use it.
enum class RemovalOutcome : std::uint8_t { NotRegistered, Removed, ShareReturned, InUse };
// "not-registered", "removed", "share-returned", "in-use": remove's JSON.
const char* RemovalOutcomeName(RemovalOutcome outcome);
// A registration that is not whole is removed. A key without a count is one
// installation, and a count that is no DWORD counts as one. This program's
// share is given back while others use the driver, and goes with it when
// none does. Without a share the count is another installer's: in the
// 32-bit view it is never lowered and the driver never deleted, but by
// `force`; in the 64-bit view, where a 32-bit driver's registration is
// often there by mistake, only a count above one keeps it.
RemovalOutcome DecideRemoval(const Registration& r, const std::optional<RegistryValue>& share,
                             RegView view, bool force);

}  // namespace tolvane::console
