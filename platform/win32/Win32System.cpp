#include "platform/win32/Win32System.h"

#include <windows.h>
// After windows.h.
#include <sddl.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "platform/win32/Library.h"

namespace tolvane::win32 {

namespace {

std::string BufferText(const std::vector<char>& buffer) {
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

HWND ToWindow(Handle h) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(h)); }

// UTF-8 as UTF-16; false when it is not well formed.
bool Utf8ToWide(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    std::u16string utf16;
    if (!text::Utf8ToUtf16Strict(utf8, utf16)) return false;
    wide.assign(utf16.begin(), utf16.end());
    return true;
}

std::string WideToUtf8(const std::wstring& wide) {
    return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::wstring ExpandWide(const std::wstring& text) {
    const DWORD size = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0) return text;
    std::vector<wchar_t> buffer(size + 1);
    const DWORD got =
        ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    return got == 0 || got > buffer.size() ? text : std::wstring(buffer.data());
}

// An environment variable set to another value for the lifetime of the
// object, then put back as it was (or removed, when it was not set).
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (size != 0) {
            std::vector<wchar_t> buffer(size + 1);
            const DWORD got =
                ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (got < buffer.size()) {
                old_.assign(buffer.data(), got);
                had_ = true;
            }
        }
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const wchar_t* name_;
    std::wstring old_;
    bool had_ = false;
};

// A variable's value; false when it is not set.
bool Variable(const wchar_t* name, std::wstring& value) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return false;
    std::vector<wchar_t> buffer(size + 1);
    const DWORD got =
        ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0 || got >= buffer.size()) return false;
    value.assign(buffer.data(), got);
    return true;
}

// The text expanded with the 64-bit programs' folders, as a 64-bit program
// of this machine expands it: ProgramFiles and CommonProgramFiles hold the
// values of ProgramW6432 and CommonProgramW6432 for the one expansion, so
// the system's own rules apply to every name. The program runs one thread,
// so nothing else reads the environment meanwhile.
std::wstring ExpandSixtyFourBit(const std::wstring& text) {
    std::optional<ScopedVariable> programs;
    std::optional<ScopedVariable> common;
    std::wstring value;
    if (Variable(L"ProgramW6432", value)) programs.emplace(L"ProgramFiles", value);
    if (Variable(L"CommonProgramW6432", value)) common.emplace(L"CommonProgramFiles", value);
    return ExpandWide(text);
}

// Everyone may wait on the writers' mutex and release it; SYSTEM and the
// Administrators have every right on it.
constexpr wchar_t kWritersMutexAccess[] =
    L"D:(A;;0x00100001;;;WD)(A;;0x001F0001;;;SY)(A;;0x001F0001;;;BA)";

}  // namespace

std::string Win32System::ModuleFileName(std::size_t bufferSize) {
    if (bufferSize == 0) return std::string();
    std::vector<char> buffer(bufferSize + 1, '\0');
    ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(bufferSize));
    // A path cut to the buffer fills it without a terminating zero on some
    // systems (Wine, Windows XP); the last byte belongs to the zero.
    buffer.resize(bufferSize - 1);
    return BufferText(buffer);
}

std::string Win32System::CommandLine() {
    const char* line = ::GetCommandLineA();
    return line == nullptr ? std::string() : std::string(line);
}

std::string Win32System::ComputerName(std::size_t bufferSize, bool& ok) {
    std::vector<char> buffer(bufferSize + 1, '\0');
    DWORD size = static_cast<DWORD>(bufferSize);
    ok = ::GetComputerNameA(buffer.data(), &size) != 0;
    buffer.resize(bufferSize);
    return BufferText(buffer);
}

std::string Win32System::UserName(std::size_t bufferSize, bool& ok) {
    std::vector<char> buffer(bufferSize + 1, '\0');
    DWORD size = static_cast<DWORD>(bufferSize);
    ok = ::GetUserNameA(buffer.data(), &size) != 0;
    buffer.resize(bufferSize);
    return BufferText(buffer);
}

OsVersion Win32System::QueryVersion(std::uint32_t recordSize) {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = recordSize;
    ::GetVersionExA(&info);
    OsVersion v;
    v.major = info.dwMajorVersion;
    v.minor = info.dwMinorVersion;
    v.build = info.dwBuildNumber;
    v.platformId = info.dwPlatformId;
    v.servicePack =
        std::string(info.szCSDVersion, ::strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
    return v;
}

std::int32_t Win32System::LastError() { return static_cast<std::int32_t>(::GetLastError()); }

std::string Win32System::MessageText(std::uint32_t flags, std::int32_t code,
                                     std::uint32_t languageId, std::size_t bufferSize) {
    std::vector<char> buffer(bufferSize + 1, '\0');
    DWORD n = ::FormatMessageA(flags, nullptr, static_cast<DWORD>(code), languageId, buffer.data(),
                               static_cast<DWORD>(bufferSize), nullptr);
    return n == 0 ? std::string() : std::string(buffer.data(), n);
}

void Win32System::DebugString(const std::string& text) { ::OutputDebugStringA(text.c_str()); }

Lookup Win32System::SpecialFolderPath(Handle owner, std::int32_t csidl, std::string& path) {
    using Fn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
    std::vector<char> buffer(MAX_PATH + 1, '\0');
    path.clear();
    Library shell32("shell32.dll");
    if (!shell32.Loaded()) return Lookup::NoLibrary;
    Fn fn = shell32.Find<Fn>("SHGetSpecialFolderPathA");
    if (fn == nullptr) return Lookup::NoFunction;
    fn(ToWindow(owner), buffer.data(), csidl, FALSE);
    buffer.resize(MAX_PATH);
    path = BufferText(buffer);
    return Lookup::Called;
}

Lookup Win32System::IsWow64(bool& wow64) {
    using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    Library kernel32("Kernel32.dll");
    if (!kernel32.Loaded()) return Lookup::NoLibrary;
    Fn fn = kernel32.Find<Fn>("IsWow64Process");
    if (fn == nullptr) return Lookup::NoFunction;
    HANDLE process = ::GetCurrentProcess();
    BOOL flag = FALSE;
    if (process != nullptr && fn(process, &flag)) wow64 = flag != FALSE;
    return Lookup::Called;
}

std::string Win32System::AnsiToUtf8(const std::string& text) {
    // Through UTF-16: the system converts between code pages only that way.
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (wide <= 0) return std::string();
    std::vector<wchar_t> utf16(static_cast<std::size_t>(wide));
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, utf16.data(), wide);
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, &utf8[0], size, nullptr, nullptr);
    return utf8;
}

std::string Win32System::Utf8ToAnsi(const std::string& text) {
    // A character the code page lacks becomes its default character, never
    // a look-alike.
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (wide <= 0) return std::string();
    std::vector<wchar_t> utf16(static_cast<std::size_t>(wide));
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, utf16.data(), wide);
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, utf16.data(), wide,
                                           nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string ansi(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, utf16.data(), wide, &ansi[0], size, nullptr,
                          nullptr);
    return ansi;
}

std::string Win32System::ExpandEnvironment(const std::string& text, RegView view) {
    std::wstring wide;
    if (!Utf8ToWide(text, wide)) return text;
    bool wow64 = false;
    if (view == RegView::Bits64) IsWow64(wow64);
    return WideToUtf8(wow64 ? ExpandSixtyFourBit(wide) : ExpandWide(wide));
}

std::int32_t Win32System::LockWriters(std::uint32_t timeoutMs) {
    if (writersMutex_ != nullptr) return 0;  // held already
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            kWritersMutexAccess, SDDL_REVISION_1, &descriptor, nullptr)) {
        return static_cast<std::int32_t>(::GetLastError());
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE mutex = ::CreateMutexW(&attributes, FALSE, kWritersMutexName);
    DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    // Made by another account, it may let this one only wait and release.
    if (mutex == nullptr && error == ERROR_ACCESS_DENIED) {
        mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kWritersMutexName);
        error = ::GetLastError();
    }
    if (mutex == nullptr) return static_cast<std::int32_t>(error);
    const DWORD waited = ::WaitForSingleObject(mutex, timeoutMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        writersMutex_ = mutex;
        return 0;
    }
    const auto status =
        static_cast<std::int32_t>(waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : ::GetLastError());
    ::CloseHandle(mutex);
    return status;
}

void Win32System::UnlockWriters() {
    if (writersMutex_ == nullptr) return;
    ::ReleaseMutex(writersMutex_);
    ::CloseHandle(writersMutex_);
    writersMutex_ = nullptr;
}

}  // namespace tolvane::win32
