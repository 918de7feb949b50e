#include "app/AddDriver.h"

#include "app/LaunchOdbcAdmin.h"
#include "framework/Text.h"
#include "odbc/StatusText.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Services.h"
#include "platform/Window.h"

namespace tolvane {

namespace {

void ShowError(const std::string& caption, const std::string& message) {
    if (Dialogs* dialogs = Current().dialogs) {
        dialogs->ShowMessage(message, caption, MessageIcon::Error, MessageButtons::Ok);
    }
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
    if (!IsSafeDriverName(Loc.DriverName)) {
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

    // The driver's key, then its entry in "ODBC Drivers". Every write is
    // checked, and the first that fails ends the registration; what was
    // written before it stays.
    for (const RegistryWrite& w : DriverWrites(Loc.DriverName, Loc.ODBCPath)) {
        std::int32_t status = services.registry != nullptr
                                  ? services.registry->WriteValue(w.root, w.path, w.name, w.value)
                                  : -1;
        if (status != kErrorSuccess) {
            ShowError("ERROR:  Driver Not Registered!",
                      "The driver could not be written to the registry.|" + StatusText(status));
            return;
        }
    }

    // The administrator starts before the success box, which does not wait for it.
    if (Loc.RunODBCAdmin != 0) LaunchODBCAdmin();
    if (Dialogs* dialogs = services.dialogs) {
        dialogs->ShowMessage("TopSpeed ODBC driver has been installed!", "", MessageIcon::None,
                             MessageButtons::Ok);
    }
}

}  // namespace tolvane
