#include "app/DriverRegistration.h"

#include "app/OdbcAdmin.h"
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
    // 1 to 3: the form is checked in this order; the first failure ends it.
    if (text::IsBlank(Loc.DriverName)) {
        ShowError("ERROR:  No Driver Name Specified!", "You must specify a driver name");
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

    // 4 to 6: every write is checked, and the first that fails ends the
    // registration; what was written before it stays.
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

    // 7 and 8.
    if (Loc.RunODBCAdmin != 0) LaunchODBCAdmin();
    if (Dialogs* dialogs = services.dialogs) {
        dialogs->ShowMessage("TopSpeed ODBC driver has been installed!", "", MessageIcon::None,
                             MessageButtons::Ok);
    }
}

}  // namespace tolvane
