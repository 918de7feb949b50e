// The form of the window procedure Main: its three fields and the numbers
// of the main window's controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/resource.h"

namespace tolvane {

struct LocFields {
    std::string ODBCPath;           // up to kODBCPathSize characters
    std::string DriverName;         // up to kDriverNameSize characters
    std::uint8_t RunODBCAdmin = 0;  // 1 ticked, 0 not
};

constexpr std::size_t kODBCPathSize = 1024;
constexpr std::size_t kDriverNameSize = 100;

// The fields by name, as the window definition binds its controls to them.
constexpr char kODBCPathField[] = "Loc:ODBCPath";
constexpr char kDriverNameField[] = "Loc:DriverName";
constexpr char kRunODBCAdminField[] = "Loc:RunODBCAdmin";

// The main window's controls, by the numbers the code knows them by.
namespace control {
constexpr int ODBCPathPrompt = IDC_ODBCPATH_PROMPT;      // ?LOC:ODBCPATH:PROMPT
constexpr int ODBCPath = IDC_ODBCPATH;                   // ?LOC:ODBCPATH
constexpr int LookupFile = IDC_LOOKUPFILE;               // ?LOOKUPFILE
constexpr int Cancel = IDC_CANCEL;                       // ?CANCEL
constexpr int AddDriver = IDC_ADDDRIVER;                 // ?BTNADDDRIVER
constexpr int DriverNamePrompt = IDC_DRIVERNAME_PROMPT;  // ?LOC:DRIVERNAME:PROMPT
constexpr int DriverName = IDC_DRIVERNAME;               // ?LOC:DRIVERNAME
constexpr int RunODBCAdmin = IDC_RUNODBCADMIN;           // ?LOC:RUNODBCADMIN
constexpr int RunAdmin = IDC_RUNADMIN;                   // ?BUTTON1
constexpr int Notice = IDC_NOTICE;                       // ?PROMPT1
}  // namespace control

}  // namespace tolvane
