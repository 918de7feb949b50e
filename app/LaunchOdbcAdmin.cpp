#include "app/LaunchOdbcAdmin.h"

#include <string>

#include "base/Text.h"
#include "platform/Services.h"
#include "platform/Shell.h"
#include "shell/KWShellClass.h"

namespace tolvane {

namespace {
constexpr std::int32_t kSystemX86 = 41;  // CSIDL_SYSTEMX86
constexpr std::int32_t kSystem = 37;     // CSIDL_SYSTEM
constexpr std::size_t kPathLimit = 1024;

// "C:\..." or "\\server\..." (and "\\?\..."): a folder that does not
// depend on the current drive or directory.
bool IsAbsoluteFolder(const std::string& folder) {
    if (folder.compare(0, 2, "\\\\") == 0) return true;
    if (folder.size() < 3 || folder[1] != ':' || folder[2] != '\\') return false;
    const char drive = folder[0];
    return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
}
}  // namespace

void LaunchODBCAdmin() {
    KWShellClass shell;
    // The 32-bit administrator lies in the 32-bit system folder.
    const std::string folder = text::Cut(
        shell.IsWow64() ? shell.GetSpecialFolder(kSystemX86) : shell.GetSpecialFolder(kSystem),
        kPathLimit);
    // The administrator runs with this program's administrator rights: a
    // folder that is not known for certain would start whatever
    // "odbcad32.exe" lies in the current drive's root or directory, which
    // ordinary users may be able to write.
    if (!IsAbsoluteFolder(folder)) {
        shell.DebugOutput(folder.empty() ? "32Bit ODBC Administrator: the system folder is "
                                           "unknown, nothing started"
                                         : "32Bit ODBC Administrator: the system folder \"" +
                                               folder + "\" is not a full path, nothing started",
                          0);
        return;
    }
    const std::string program = text::Cut(folder + "\\odbcad32.exe", kPathLimit);
    const std::int32_t process = shell.KWRun(program, "", "", 0, 1, 1, 0);
    // The administrator runs on its own; its handle is not needed.
    if (process != 0) Current().shell->Close(process);
    shell.DebugOutput("32Bit ODBC Administrator: " + program, 0);
}

}  // namespace tolvane
