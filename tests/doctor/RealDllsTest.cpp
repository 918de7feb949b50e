// The doctor over every DLL of the prefix's system folders, each judged as
// a driver of that name would be in its view (SysWOW64's by the 32-bit
// driver manager, System32's by the 64-bit one), with one doctor for the
// whole run as list uses it. Each verdict other than "not an ODBC driver"
// is a line, and the lines must be those of real-dlls.txt: each a pattern
// ("*" stands for any text) naming a Wine-only exception with its reason.
// A changed verdict shows as the lines added and the patterns left unmet.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "console/Messages.h"
#include "odbc/Doctor.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32System.h"
#include "tests/WinTestSupport.h"

namespace tolvane {
namespace {

using testing::BesideThisProgram;

// "*" matches any run of characters; everything else itself.
bool Matches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') {
        for (const char* at = text;; ++at) {
            if (Matches(pattern + 1, at)) return true;
            if (*at == '\0') return false;
        }
    }
    return *pattern == *text && Matches(pattern + 1, text + 1);
}

// The DLLs of a folder, by name as on disk, read as a 64-bit program sees
// them when `native`.
std::vector<std::string> DllsOf(const std::string& folder, bool native) {
    using Disable = BOOL(WINAPI*)(PVOID*);
    using Revert = BOOL(WINAPI*)(PVOID);
    HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
    const auto disable = reinterpret_cast<Disable>(
        reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection")));
    const auto revert = reinterpret_cast<Revert>(
        reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection")));
    PVOID old = nullptr;
    const bool off = native && disable != nullptr && revert != nullptr && disable(&old);
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*.dll").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                names.push_back(data.cFileName);
            }
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    if (off) revert(old);
    std::sort(names.begin(), names.end());
    return names;
}

// Why a file was not judged: a 16-bit module (an "NE" header where a PE
// one would be), or what the reader says of it.
std::string Unjudged(FileSystem& files, Doctor& doctor, const std::string& path, RegView view) {
    const PeTables& t = doctor.Tables(path, view);
    if (!t.image.readable) return "cannot be read";
    std::vector<std::uint8_t> head, next;
    if (!t.image.pe && files.ReadBytes(path, view, 0, 0x40, head) == 0 && head.size() == 0x40 &&
        head[0] == 'M' && head[1] == 'Z') {
        const std::uint32_t at = head[0x3C] | (head[0x3D] << 8) | (head[0x3E] << 16) |
                                 (static_cast<std::uint32_t>(head[0x3F]) << 24);
        if (files.ReadBytes(path, view, at, 2, next) == 0 && next.size() == 2 && next[0] == 'N' &&
            next[1] == 'E') {
            return "a 16-bit module";
        }
    }
    if (!t.image.pe) return std::string("not a PE image, ") + t.notPeKind;
    if (!t.cannotRead.empty()) return console::PeReasonText(t.cannotRead);
    return std::string("built for ") + MachineName(t.image.machine);
}

TEST(RealDlls, EveryDllOfTheSystemFoldersIsJudgedAsExpected) {
    ASSERT_TRUE(testing::Is64BitWindows()) << "runs in a 64-bit prefix";
    std::vector<std::string> patterns;
    {
        std::ifstream in(BesideThisProgram("real-dlls.txt"));
        ASSERT_TRUE(in) << "real-dlls.txt beside the test";
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] != '#') patterns.push_back(line);
        }
    }
    char windows[MAX_PATH] = {};
    ASSERT_NE(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    win32::Win32FileSystem files(win32::TextEncoding::Utf8);
    win32::Win32Registry registry;
    win32::Win32System system;
    Doctor doctor(files, registry, system);
    struct Folder {
        const char* name;
        RegView view;
    };
    std::vector<std::string> lines;
    std::size_t judged = 0, seen = 0;
    for (const Folder& folder :
         {Folder{"syswow64", RegView::Bits32}, Folder{"system32", RegView::Bits64}}) {
        const std::string path = std::string(windows) + "\\" + folder.name;
        const std::vector<std::string> names = DllsOf(path, folder.view == RegView::Bits64);
        EXPECT_GT(names.size(), 100u) << path;
        for (const std::string& name : names) {
            ++seen;
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string label = std::string(folder.name) + "\\" + lower + ": ";
            const DriverDiagnosis d = doctor.Diagnose(path + "\\" + name, "", folder.view);
            if (!d.judged) {
                lines.push_back(label + "not judged: " +
                                Unjudged(files, doctor, path + "\\" + name, folder.view));
                continue;
            }
            ++judged;
            for (const auto* list : {&d.problems, &d.warnings}) {
                for (const DoctorFinding& f : *list) {
                    if (f.code == kNotAnOdbcDriver) continue;
                    lines.push_back(label + f.code + ": " + f.ChainText() +
                                    (f.function.empty() ? "" : " " + f.function));
                }
            }
        }
    }
    EXPECT_GT(judged, seen / 2);
    std::string added, unmet;
    std::vector<bool> met(patterns.size(), false);
    for (const std::string& line : lines) {
        bool expected = false;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (Matches(patterns[i].c_str(), line.c_str())) met[i] = expected = true;
        }
        if (!expected) added += "\n+ " + line;
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (!met[i]) unmet += "\n- " + patterns[i];
    }
    EXPECT_EQ(added, "") << "verdicts that real-dlls.txt does not expect";
    EXPECT_EQ(unmet, "") << "patterns of real-dlls.txt that no verdict meets";
}

}  // namespace
}  // namespace tolvane
