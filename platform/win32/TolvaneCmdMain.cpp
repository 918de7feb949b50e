// TolvaneCmd.exe's entry: puts in place the Win32 services the console
// program needs, runs one command line and writes what it printed.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/TolvaneCmd.h"
#include "framework/CommandLine.h"
#include "platform/Services.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32System.h"

namespace {

// Writes the bytes as they are, without the C run-time's line-end
// translation; nothing when the handle is missing or closed.
void WriteAll(DWORD which, const std::string& bytes) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 65536));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

}  // namespace

int main() {
    // No system box for a missing drive, a bad image or a crash: the program
    // runs unattended in scripts and in service sessions.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    // Only what the commands use: no dialogs, no settings file.
    tolvane::win32::Win32Registry registry;
    tolvane::win32::Win32FileSystem files;
    tolvane::win32::Win32System system;
    tolvane::Services services;
    services.registry = &registry;
    services.files = &files;
    services.system = &system;
    tolvane::ScopedServices installed(services);

    // The arguments split from the raw line by the C run-time's rules, with
    // no wildcard expansion.
    const std::vector<std::string> args = tolvane::commandline::Split(::GetCommandLineA());
    tolvane::console::Output output;
    // Built without exceptions: running out of memory ends the program
    // (msvcrt's abort exits with 3, the code of a refusal by the system).
    const int code = tolvane::console::Run(args, output);
    WriteAll(STD_OUTPUT_HANDLE, output.out);
    WriteAll(STD_ERROR_HANDLE, output.err);
    return code;
}
