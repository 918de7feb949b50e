// The four commands of TolvaneCmd and what they share: the registry view
// they work in, how they show names and values, the rules for a driver's
// name, a driver's registration as read, what a driver DLL is, the data
// sources naming a driver, and the exit codes with their messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Names.h"
#include "console/Arguments.h"
#include "console/TolvaneCmd.h"
#include "odbc/PeImage.h"
#include "odbc/Registration.h"
#include "odbc/RegistryPlan.h"
#include "platform/Registry.h"

namespace tolvane {
class FileSystem;
class System;
}  // namespace tolvane

namespace tolvane::console {

// 1: install repairs what check found; 4: check found what install cannot
// repair, and an administrator must.
enum Exit { kDone = 0, kProblem = 1, kBadInput = 2, kRefused = 3, kNeedsAdministrator = 4 };
// ERROR_FILE_NOT_FOUND: the registry has no such key or value.
inline constexpr std::int32_t kNotFound = 2;

// Where the commands write: the view that the 32-bit driver manager reads.
inline constexpr RegView kDriverView = RegView::Bits32;
// The system and the user data sources, by name, with their driver's name.
inline constexpr char kDataSourcesKey[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
// How long a writing run waits for another one to finish.
inline constexpr std::uint32_t kWritersWaitMs = kConsoleWritersWaitMs;

struct Context {
    Registry& registry;
    FileSystem& files;
    System& system;
    Output& output;
};

// Hands the whole lines printed so far to the output's writer, when it has
// one, and lets them go (console/TolvaneCmd.cpp).
void Flush(Output& output);

// The 32-bit view, and on 64-bit Windows the 64-bit one too.
std::vector<RegView> Views(Registry& registry);
// "32-bit" or "64-bit".
const char* ViewName(RegView view);
// "HKLM\path" or "HKCU\path".
std::string KeyName(RegRoot root, const std::string& path);

// Text as a plain line shows it: control characters written as \n, \t,
// \x1B, so that a name can neither forge a line nor reach the terminal.
std::string Shown(const std::string& text);
// Names in the case the registry matches them in (base/Names.h).
using text::FoldName;
using text::SameName;
// "C:\..." or "\\server\...": a path that names the same file from any folder.
bool IsAbsolutePath(const std::string& path);

// "REG_SZ", "REG_DWORD", ..., or "type 99".
std::string TypeName(RegType type);
// A value as people read it: REG_SZ "text", REG_EXPAND_SZ "text", REG_DWORD
// 0x1, REG_BINARY, 23 bytes; "missing" for none. Never raw bytes. A
// string's text escaped as a plain line shows it, or as stored when not
// `escaped` (for a message that its printer escapes).
std::string Describe(const RegistryValue* value, bool escaped = true);
const RegistryValue* FindValue(const std::vector<NamedValue>& values, const std::string& name);

// The driver's key under HKEY_LOCAL_MACHINE, the name as it is (no cut).
std::string DriverKey(const std::string& name);

// Exit 2 for a blank name, or one that cannot be a driver's key of its own
// (the message says which rule it breaks); else 0. Install also keeps the
// key path within 255 characters; an existing key is reached by any name
// Windows allows.
int CheckName(Context& c, const std::string& name, bool forInstall);

// The path a Driver or Setup value names in `view`: a string's text, a
// REG_EXPAND_SZ one's expansion. False for a value of another type.
bool PathOf(System& system, const RegistryValue& value, RegView view, std::string& path);
// Paths match in any case, as Windows' file names do.
bool SamePath(const std::string& a, const std::string& b);

// The file behind a driver path as the driver manager of `view` sees it,
// and what is wrong with it as that view's driver DLL (x86 in the 32-bit
// view, x64 in the 64-bit one).
struct DllVerdict {
    const char* code = nullptr;      // the problem code, or null for a good x86 DLL
    std::string path;                // as stored, not escaped
    RegView view = kDriverView;      // the view it was judged in
    bool exists = false;             // a file (not a folder) is there
    std::int32_t status = 0;         // why it could not be reached (no file) or read (a file)
    PeReason mapFault;               // an x86 DLL's headers the loader refuses to map: why
    bool pe = false;                 // a PE image ...
    std::uint16_t imageMachine = 0;  // ... of this machine ...
    bool dll = false;                // ... that is a DLL
    bool neDll = false;              // not a PE image but a 16-bit DLL
    // "x86", "x64", "arm64", "other" (no PE image or another machine),
    // "missing" (no file), or "unknown" (a relative path, or unreadable).
    std::string machine;
};
// With `tables`, the file is not read again: the headers come from the
// tables that it gives, read once for every question about the file.
DllVerdict JudgeDll(Context& c, const std::string& path, RegView view,
                    const std::function<const PeTables&()>& tables = nullptr);
// What is wrong with it, in words (console/Messages.cpp); empty for a good DLL.
std::string DllMessage(const DllVerdict& verdict);

// A data source: a system one of either view, or the current user's (HKCU
// is shared by both views; they count as 32-bit).
struct DataSource {
    std::string name;
    bool user = false;
    RegView view = kDriverView;
};
// Every data source of the system's views and the user's, with the driver it
// names as stored.
struct Named {
    DataSource where;
    std::string driver;
};
std::int32_t ReadDataSources(Registry& registry, std::vector<Named>& found);
// The data sources that name a driver, in the registry's case rule.
std::int32_t FindDataSources(Registry& registry, const std::string& driverName,
                             std::vector<DataSource>& found);
// "Sales (system, 32-bit view)" or "Sales (user)".
std::string DataSourceLine(const DataSource& source);

// Writes "error: ..." on stderr, escaped as a plain line, and returns the exit code.
int BadInput(Context& c, const std::string& message);
int Refused(Context& c, const std::string& what, std::int32_t status);

// Takes the writers' lock into `lock`, then takes back the plan of a run
// that was stopped, if any (not for a dry run, which writes nothing): 0, or
// exit 3 with the reason.
int StartWriting(Context& c, WritersLock& lock, bool dryRun);
// Exit 3 with a message that says why the lock was not taken.
int LockRefused(Context& c, std::int32_t status);

int Install(const Arguments& args, Context& c);
int Remove(const Arguments& args, Context& c);
int List(const Arguments& args, Context& c);
int Check(const Arguments& args, Context& c);
// install --template FILE and export (console/DriverTemplates.cpp).
int InstallTemplate(const Arguments& args, Context& c);
int ExportDrivers(const Arguments& args, Context& c);

}  // namespace tolvane::console
