#include "platform/win32/Win32Shell.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdint>

#include "platform/win32/Library.h"

namespace tolvane::win32 {

namespace {

static_assert(sizeof(void*) != 4 || sizeof(SHELLEXECUTEINFOA) == 60,
              "the 32-bit program hands the shell a 60-byte record");

HANDLE ToHandle(Handle h) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(h)); }
HWND ToWindow(Handle h) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(h)); }
Handle FromHandle(HANDLE h) { return static_cast<Handle>(reinterpret_cast<std::intptr_t>(h)); }

// The system code that stands for each of the shell's error values
// (SE_ERR_*, left in hInstApp).
struct ShellError {
    std::intptr_t value;
    DWORD code;
};
constexpr ShellError kShellErrors[] = {
    {0, ERROR_NOT_ENOUGH_MEMORY},
    {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
    {SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
    {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
    {SE_ERR_OOM, ERROR_NOT_ENOUGH_MEMORY},
    {ERROR_BAD_FORMAT, ERROR_BAD_FORMAT},
    {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
    {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
    {SE_ERR_DDETIMEOUT, ERROR_DDE_FAIL},
    {SE_ERR_DDEFAIL, ERROR_DDE_FAIL},
    {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
    {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
    {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
};

// shell32, loaded at the first start through the shell and kept loaded.
const Library& Shell32() {
    static const Library& library = *new Library("shell32.dll");
    return library;
}

template <typename Fn>
Fn ShellFunction(const char* name) {
    return Shell32().Loaded() ? Shell32().Find<Fn>(name) : nullptr;
}

}  // namespace

// The thread's own code tells why the start failed (1223 when the user
// declined elevation, say). The shell's own error window can leave it at 0
// (Wine does); only then the shell's error value stands in for it.
std::uint32_t FailureReason(std::uint32_t lastError, std::intptr_t shellValue) {
    if (lastError != 0) return lastError;
    for (const ShellError& e : kShellErrors) {
        if (e.value == shellValue) return e.code;
    }
    // A value the shell does not document still records a failure.
    return ERROR_GEN_FAILURE;
}

bool Win32Shell::ExecuteEx(ShellExecuteRecord& record) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = record.size;
    info.fMask = record.mask;
    info.hwnd = ToWindow(record.owner);
    info.lpVerb = record.verb.c_str();
    info.lpFile = record.file.c_str();
    info.lpParameters = record.parameters ? record.parameters->c_str() : nullptr;
    info.lpDirectory = record.directory.c_str();
    info.nShow = record.show;
    info.hProcess = nullptr;
    const auto shellExecuteEx = ShellFunction<decltype(&::ShellExecuteExA)>("ShellExecuteExA");
    if (shellExecuteEx == nullptr) info.hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND);
    const bool ok = shellExecuteEx != nullptr && shellExecuteEx(&info) != FALSE;
    record.process = ok ? FromHandle(info.hProcess) : 0;
    if (!ok) {
        ::SetLastError(
            FailureReason(::GetLastError(), reinterpret_cast<std::intptr_t>(info.hInstApp)));
    }
    return ok;
}

std::int32_t Win32Shell::Execute(Handle owner, const std::string& verb, const std::string& file,
                                 const std::optional<std::string>& parameters,
                                 const std::string& directory, std::int32_t show) {
    const auto shellExecute = ShellFunction<decltype(&::ShellExecuteA)>("ShellExecuteA");
    if (shellExecute == nullptr) return SE_ERR_DLLNOTFOUND;
    HINSTANCE result =
        shellExecute(ToWindow(owner), verb.c_str(), file.c_str(),
                     parameters ? parameters->c_str() : nullptr, directory.c_str(), show);
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(result));
}

std::uint32_t Win32Shell::Wait(Handle object, std::uint32_t milliseconds) {
    return ::WaitForSingleObject(ToHandle(object), milliseconds);
}

bool Win32Shell::ExitCode(Handle process, std::uint32_t& exitCode) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(ToHandle(process), &code)) return false;
    exitCode = code;
    return true;
}

bool Win32Shell::Close(Handle object) { return ::CloseHandle(ToHandle(object)) != FALSE; }

}  // namespace tolvane::win32
