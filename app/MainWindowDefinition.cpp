/*
 * Describes the main window as one WindowDefinition: the dialog resource IDD_MAIN, its caption,
 * size and frame, the control that closes it, and one row per control. A row's field name is the
 * one from app/Form.h that MainController's BindFields matches to bind an entry or check box to
 * LocFields. Rows with an empty field are prompts and buttons that the controller reaches only by
 * number. MainWindowDefinition hands out the same object on every call.
 */
#include "app/MainWindowDefinition.h"

#include "app/Form.h"
#include "app/resource.h"

namespace tolvane {

namespace {

constexpr ControlKind kPrompt = ControlKind::Prompt;
constexpr ControlKind kEntry = ControlKind::Entry;
constexpr ControlKind kButton = ControlKind::Button;
constexpr ControlKind kCheckBox = ControlKind::CheckBox;

const ControlFont kRegular{};
const ControlFont kBold{true, 0};
const ControlFont kNotice{true, 11};

const SizeRule kFixed{};
const SizeRule kNaturalHeight{false, true, 0};
const SizeRule kNatural{true, true, 0};

WindowDefinition Define() {
    WindowDefinition d;
    d.resource = IDD_MAIN;
    d.caption = "Install Topspeed ODBC driver in Registry";
    d.width = 363;
    d.height = 95;
    // A fixed dialog frame in the grey dialog face, not resizable.
    d.attributes.doubleBorder = true;
    d.attributes.gray = true;
    // Cancel is also the close control: the same number that PrepareWindow maps to
    // RequestCancelled.
    d.closeControl = control::Cancel;
    d.controls = {
        // number, kind, text, field, typing limit ("s255", "s100"), font, size rule, icon
        {control::ODBCPathPrompt, kPrompt, "ODBC Path:", "", 0, kRegular, kNaturalHeight, 0},
        {control::ODBCPath, kEntry, "", kODBCPathField, 255, kRegular, kFixed, 0},
        {control::LookupFile, kButton, "", "", 0, kRegular, kFixed, IDI_FILEPICK},
        {control::Cancel, kButton, "Cancel", "", 0, kRegular, kNaturalHeight, 0},
        {control::AddDriver, kButton, "Add Driver", "", 0, kBold, kNatural, 0},
        {control::DriverNamePrompt, kPrompt, "Driver Name:", "", 0, kRegular,
         SizeRule{true, true, control::DriverName}, 0},
        {control::DriverName, kEntry, "", kDriverNameField, 100, kRegular, kFixed, 0},
        {control::RunODBCAdmin, kCheckBox, " Run ODBC Admin (32bit) after install",
         kRunODBCAdminField, 0, kRegular, kNatural, 0},
        {control::RunAdmin, kButton, "Run ODBC Admin", "", 0, kRegular, kNatural, 0},
        {control::Notice, kPrompt, "TopSpeed ODBC driver setup", "", 0, kNotice, kNaturalHeight, 0},
    };
    return d;
}

}  // namespace

const WindowDefinition& MainWindowDefinition() {
    // A function-local static: Define runs on the first call only, and the returned reference
    // stays valid until the program ends.
    static const WindowDefinition definition = Define();
    return definition;
}

}  // namespace tolvane
