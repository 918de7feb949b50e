#include "app/AddDriver.h"

#include "app/LaunchOdbcAdmin.h"
#include "base/Text.h"
#include "odbc/Registration.h"
#include "odbc/RegistryPlan.h"
#include "odbc/StatusText.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/System.h"
#include "platform/Window.h"

namespace tolvane {

namespace {

void ShowError(const std::string& caption, const std::string& message) {
    if (Dialogs* dialogs = Current().dialogs) {
        dialogs->ShowMessage(message, caption, MessageIcon::Error, MessageButtons::Ok);
    }
}

// The form's ANSI text as the UTF-8 that the registry and the name rules take.
std::string Utf8(const std::string& ansi) {
    System* system = Current().system;
    return system != nullptr ? system->AnsiToUtf8(ansi) : ansi;
}

constexpr std::int32_t kNotFound = 2;        // ERROR_FILE_NOT_FOUND
constexpr std::int32_t kReadBackWrong = 13;  // ERROR_INVALID_DATA

// The registration as a plan: the values of the driver's key, this
// project's share, then the entry in "ODBC Drivers", each written as the
// form gives it. The usage count is 1 on a fresh machine; over another
// installer's registration it gains one share, once: a share recorded by
// either program leaves it as it is.
std::int32_t PlanRegistration(Registry& registry, const std::string& name, const std::string& path,
                              RegistryPlan& plan) {
    const std::vector<RegistryWrite> writes = DriverWrites(name, path);
    const std::string shareName = writes.back().name;  // the name as the entry lists it
    Registration r;
    std::int32_t status = ReadRegistration(registry, RegView::Native, shareName, r);
    if (status != 0) return status;
    RegistryValue share;
    status =
        registry.GetValue(RegView::Native, RegRoot::LocalMachine, kSharesKey, shareName, share);
    if (status != 0 && status != kNotFound) return status;
    const bool shared = status == 0;
    const auto found = [&](const std::string& value) -> std::optional<RegistryValue> {
        for (const NamedValue& v : r.values) {
            if (text::Upper(v.name) == text::Upper(value)) return v.value;
        }
        return std::nullopt;
    };
    const bool installed = r.key && r.listed && found("Driver");
    const std::optional<RegistryValue> count = found("UsageCount");
    const bool countValid = count && count->type == RegType::Dword && count->data.size() == 4 &&
                            DwordNumber(*count) > 0;
    for (const RegistryWrite& w : writes) {
        const bool entry = &w == &writes.back();
        if (entry && !shared) {
            plan.Set(RegView::Native, RegRoot::LocalMachine, kSharesKey, shareName, std::nullopt,
                     DwordValue(1));
        }
        const std::optional<RegistryValue> before =
            entry ? (r.listed ? std::optional<RegistryValue>(r.entry) : std::nullopt)
                  : (r.key ? found(w.name) : std::nullopt);
        if (!entry && w.name == "UsageCount" && installed) {
            if (shared && countValid) continue;
            if (!shared && (!count || countValid)) {
                plan.Count(RegView::Native, w.root, w.path, w.name, 1);
                continue;
            }
        }
        plan.Set(RegView::Native, w.root, w.path, w.name, before, w.value);
    }
    return 0;
}

}  // namespace

void AddDriver(const LocFields& Loc, DialogWindow& window) {
    Services& services = Current();
    // The form is checked in this order: name, path, the DLL itself; the
    // first failure ends it and nothing is written.
    if (text::IsBlank(Loc.DriverName)) {
        ShowError("ERROR:  No Driver Name Specified!", "You must specify a driver name");
        window.SetFocus(control::DriverName);
        return;
    }
    // A backslash would nest keys, and the driver manager's own keys are
    // not a driver's to write into.
    if (!IsSafeDriverName(Utf8(Loc.DriverName))) {
        ShowError("ERROR:  Invalid Driver Name!",
                  "The driver name cannot contain a backslash or be the name of an ODBC key");
        window.SetFocus(control::DriverName);
        return;
    }
    if (text::IsBlank(Loc.ODBCPath)) {
        ShowError("ERROR:  No ODBC Driver Path Specified!",
                  "You must specify path to the ODBC driver DLL");
        window.SetFocus(control::ODBCPath);
        return;
    }
    bool found = false;
    if (FileSystem* files = services.files) {
        std::string shortPath = files->ShortPath(text::TrimRight(Loc.ODBCPath));
        // A folder exists too, but it is no driver DLL.
        found = files->Exists(shortPath) && !files->IsFolder(shortPath);
    }
    if (!found) {
        ShowError("ERROR:  No ODBC Driver file!", "The ODBC Driver DLL file does not exist");
        window.SetFocus(control::DriverName);
        return;
    }

    // One writer at a time on the machine: a run of the console program
    // that writes meanwhile would interleave its values with these.
    WritersLock lock(services.system, kWindowWritersWaitMs);
    if (lock.status != kErrorSuccess) {
        ShowError(
            "ERROR:  Driver Not Registered!",
            lock.status == kWaitTimeout
                ? "Another program is registering ODBC drivers. Nothing was written; try "
                  "again when it has finished."
                : "The driver could not be written to the registry.|" + StatusText(lock.status));
        return;
    }

    // The registration is one plan: a run of either program that was
    // stopped midway is taken back first; every write is read back, and a
    // failure at any point takes back exactly what this one changed. The
    // form holds ANSI text and the registry takes UTF-8, so the key and value
    // names are the same characters that the ANSI registry calls would write.
    // No view is named: a 32-bit process so writes the view that the 32-bit
    // driver manager reads.
    std::int32_t status = -1;
    if (Registry* registry = services.registry) {
        RegistryPlan plan;
        plan.recordView = RegView::Native;
        status = TakeBackStoppedPlan(*registry, RegView::Native);
        if (status == kErrorSuccess) {
            status = PlanRegistration(*registry, Utf8(Loc.DriverName), Utf8(Loc.ODBCPath), plan);
        }
        if (status == kErrorSuccess) {
            const PlanOutcome outcome = ApplyPlan(*registry, plan);
            status =
                outcome.ok() || outcome.status != kErrorSuccess ? outcome.status : kReadBackWrong;
        }
    }
    if (status != kErrorSuccess) {
        ShowError("ERROR:  Driver Not Registered!",
                  "The driver could not be written to the registry.|" + StatusText(status));
        return;
    }

    // The administrator starts before the success box, which does not wait for it.
    if (Loc.RunODBCAdmin != 0) LaunchODBCAdmin();
    if (Dialogs* dialogs = services.dialogs) {
        dialogs->ShowMessage("TopSpeed ODBC driver has been installed!", "", MessageIcon::None,
                             MessageButtons::Ok);
    }
}

}  // namespace tolvane
