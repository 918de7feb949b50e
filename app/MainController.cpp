#include "app/MainController.h"

#include "app/AddDriver.h"
#include "app/LaunchOdbcAdmin.h"
#include "app/MainWindowDefinition.h"
#include "base/Text.h"
#include "framework/ErrorManager.h"
#include "framework/SettingsManager.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "platform/WindowDefinition.h"
#include "window/KWWindowPlacementClass.h"

namespace tolvane {

namespace {

const char kSection[] = "Main";

// Each control that the definition binds to a field shows and edits it.
void BindFields(FormWindow& window, const WindowDefinition& definition, LocFields& Loc) {
    for (const ControlDefinition& c : definition.controls) {
        if (c.field == kODBCPathField) {
            window.BindText(c.number, Loc.ODBCPath, kODBCPathSize);
        } else if (c.field == kDriverNameField) {
            window.BindText(c.number, Loc.DriverName, kDriverNameSize);
        } else if (c.field == kRunODBCAdminField) {
            window.BindFlag(c.number, Loc.RunODBCAdmin);
        }
    }
}

}  // namespace

MainController::MainController(FormWindow& window, LocFields& Loc,
                               KWWindowPlacementClass& placement, FileLookup& lookup)
    : WindowManager(window), Loc_(Loc), placement_(placement), lookup_(lookup) {}

Level MainController::PrepareWindow() {
    Services& services = Current();
    SettingsManager* settings = services.settings;
    // The framework prepares and opens the window; "Cancel" closes it.
    if (services.errors != nullptr) services.errors->SetProcedureName("Main");
    Level level = WindowManager::PrepareWindow();
    if (level != Level::Benign) return level;
    FIRSTFIELD = control::ODBCPathPrompt;
    AddItem(control::Cancel, Response::RequestCancelled);
    Level opened = Open();
    // The saved position comes back before the form is filled.
    if (opened == Level::Benign && settings != nullptr && Screen() != nullptr) {
        settings->RestoreWindowPosition(kSection, *Screen());
    }
    // The form is read even when the window could not be opened: it is
    // written back at the close, and must not overwrite the saved values.
    if (settings != nullptr) {
        Loc_.ODBCPath = text::Cut(settings->ReadSetting(kSection, "Loc:ODBCPath"), kODBCPathSize);
        Loc_.DriverName =
            text::Cut(settings->ReadSetting(kSection, "Loc:DriverName"), kDriverNameSize);
        // Kept in 8 bits; any other non-zero value shows as ticked and is
        // saved back as 1.
        auto flag = static_cast<std::uint8_t>(
            text::ToNumber(settings->ReadSetting(kSection, "Loc:RunODBCAdmin")));
        Loc_.RunODBCAdmin = flag != 0 ? 1 : 0;
    }
    if (text::IsBlank(Loc_.DriverName)) Loc_.DriverName = kDefaultDriverName;
    if (opened != Level::Benign) return opened;
    // A window restored off the screen is brought back onto a monitor.
    placement_.FixWindowPosition();
    // The file dialog behind the browse button.
    lookup_.WINDOWTITLE = "Select Topspeed ODBC driver";
    lookup_.MASKSTRING = "ZIV ADEZ Driver|c4otSDX.dll|ZIV ADEZ Driver (Read Only)|c4otRDX.dll";
    lookup_.FLAGS = kOfnExplorer | kOfnHideReadOnly | kOfnFileMustExist | kOfnPathMustExist;
    lookup_.DEFAULTDIRECTORY.clear();
    lookup_.DEFAULTFILE.clear();
    lookup_.SAVEPATH = true;
    lookup_.CLEARONCANCEL = true;
    return Level::Benign;
}

Level MainController::HandleAccepted(int accepted) {
    Level level = WindowManager::HandleAccepted(accepted);
    switch (accepted) {
        case control::LookupFile:
            Loc_.ODBCPath = text::Cut(lookup_.Ask(Loc_.ODBCPath), kODBCPathSize);
            window_.Display();
            break;
        case control::AddDriver:
            AddDriver(Loc_, window_.Dialog());
            break;
        case control::RunAdmin:
            LaunchODBCAdmin();
            break;
        default:
            break;
    }
    return level;
}

Level MainController::FinishWindow() {
    Level level = WindowManager::FinishWindow();
    if (level != Level::Benign) return level;
    Services& services = Current();
    if (SettingsManager* settings = services.settings) {
        if (OPENED && Screen() != nullptr) settings->SaveWindowPosition(kSection, *Screen());
        settings->WriteSetting(kSection, "Loc:ODBCPath", Loc_.ODBCPath);
        settings->WriteSetting(kSection, "Loc:DriverName", Loc_.DriverName);
        settings->WriteSetting(kSection, "Loc:RunODBCAdmin",
                               static_cast<long long>(Loc_.RunODBCAdmin));
    }
    if (services.errors != nullptr) services.errors->SetProcedureName();
    return Level::Benign;
}

void Main() {
    // The fields, the placement object, the window bound to the fields, then
    // the controller and the file lookup.
    LocFields Loc;
    KWWindowPlacementClass placement;
    Dialogs* dialogs = Current().dialogs;
    if (dialogs == nullptr) return;
    const WindowDefinition& definition = MainWindowDefinition();
    FormWindow window(dialogs->CreateDialogWindow(definition));
    BindFields(window, definition, Loc);
    {
        FileLookup lookup;
        MainController controller(window, Loc, placement, lookup);
        controller.Run();
    }
    // The window, the placement object and the fields go with this scope.
    window.Dialog().Destroy();
}

}  // namespace tolvane
