// The optional functions' libraries, released by the calls that looked the
// functions up in them. This program imports neither shell32.dll nor
// Psapi.dll, so either is loaded only while such a call runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Text.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32WindowSystem.h"

namespace tolvane {
namespace {

bool Loaded(const char* library) { return ::GetModuleHandleA(library) != nullptr; }

// The handles this process holds, as the system's handle table lists them
// (Wine's GetProcessHandleCount answers 0 whatever is open).
int HandleCount() {
    struct Entry {
        ULONG processId;
        UCHAR type;
        UCHAR flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kSystemHandleInformation = 16;
    auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    std::vector<char> buffer(8 << 20);
    ULONG size = 0;
    if (query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &size) !=
        0) {
        return -1;
    }
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    int mine = 0;
    for (ULONG i = 0; i < table->count; ++i) {
        if (table->entries[i].processId == ::GetCurrentProcessId()) ++mine;
    }
    return mine;
}

TEST(Win32Lookup, SpecialFolderReleasesShell32) {
    ASSERT_FALSE(Loaded("shell32.dll")) << "this program must not import shell32.dll";
    win32::Win32System system;
    for (std::int32_t csidl : {37, 36}) {
        std::string path;
        ASSERT_EQ(system.SpecialFolderPath(0, csidl, path), Lookup::Called);
        EXPECT_FALSE(path.empty()) << "the function was found and called";
        EXPECT_FALSE(Loaded("shell32.dll")) << "after CSIDL " << csidl;
    }
}

TEST(Win32Lookup, WindowModuleReleasesPsapiAndTheProcess) {
    ASSERT_FALSE(Loaded("psapi.dll")) << "this program must not import Psapi.dll";
    HWND window = ::CreateWindowExA(0, "STATIC", "Tolvane lookup probe", WS_POPUP, 0, 0, 10, 10,
                                    nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    win32::Win32WindowSystem windows;
    const int handlesBefore = HandleCount();
    ASSERT_GT(handlesBefore, 0) << "the handle table could not be read";
    for (int i = 0; i < 3; ++i) {
        std::string path;
        ASSERT_EQ(windows.ModuleFileName(
                      static_cast<Handle>(reinterpret_cast<std::intptr_t>(window)), 260, path),
                  Lookup::Called);
        EXPECT_EQ(text::Upper(path), text::Upper(self)) << "the function was found and called";
        EXPECT_FALSE(Loaded("psapi.dll")) << "after call " << i;
    }
    // The process opened for each call was closed again.
    EXPECT_EQ(HandleCount(), handlesBefore);
    ::DestroyWindow(window);
}

}  // namespace
}  // namespace tolvane
