// WOW64's file-system redirection, turned off for a scope.
#pragma once

#include <windows.h>

#include "platform/win32/Win32System.h"

namespace tolvane::win32 {

// WOW64's redirection of the system folder turned off for the lifetime of
// the object, when `off` and the process runs under WOW64. The functions are
// looked up by name: Windows of 32 bits and XP before SP2 lack them. Nothing
// may load a library while it is off.
class RedirectionOff {
  public:
    explicit RedirectionOff(bool off) {
        if (!off) return;
        bool wow64 = false;
        Win32System().IsWow64(wow64);
        if (!wow64) return;
        HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
        if (kernel32 == nullptr) return;
        using Disable = BOOL(WINAPI*)(PVOID*);
        const auto disable = reinterpret_cast<Disable>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection")));
        revert_ = reinterpret_cast<Revert>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection")));
        if (disable == nullptr || revert_ == nullptr || !disable(&old_)) revert_ = nullptr;
    }
    ~RedirectionOff() {
        // The thread's last error belongs to the call made meanwhile.
        if (revert_ == nullptr) return;
        const DWORD error = ::GetLastError();
        revert_(old_);
        ::SetLastError(error);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;

  private:
    using Revert = BOOL(WINAPI*)(PVOID);
    Revert revert_ = nullptr;
    PVOID old_ = nullptr;
};

}  // namespace tolvane::win32
