// The doctor over real DLLs made with mingw, read through the Win32 file
// system, registry and environment under Wine: each fixture laid out in a
// folder of its own gets its problem code and chain, the healthy ones none,
// and the walk goes on into Windows' own DLLs. Wine's loader is not the
// judge (it lets a missing function through with a stub); the doctor's
// verdict is what is tested.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "odbc/ApiSets.h"
#include "odbc/Doctor.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32System.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

namespace tolvane {
namespace {

using testing::BesideThisProgram;

// One fixture folder: the files copied into it (built file, name there),
// the Driver and Setup DLLs, and what the doctor finds.
struct Layout {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string driver;
    std::string setup;
    std::vector<std::string> problems;
};

void PrintTo(const Layout& c, std::ostream* os) { *os << c.what; }

std::vector<std::string> Lines(const std::vector<DoctorFinding>& findings) {
    std::vector<std::string> lines;
    for (const DoctorFinding& f : findings) {
        lines.push_back(f.code + ": " + f.ChainText() +
                        (f.function.empty() ? "" : " " + f.function));
    }
    return lines;
}

std::string TestDriver() { return BesideThisProgram(TEST_DRIVER_FROM_TEST); }

class DoctorOnWine : public ::testing::TestWithParam<Layout> {};

TEST_P(DoctorOnWine, FindsEachProblemWithItsChain) {
    const Layout& c = GetParam();
    testing::TempDir folder;
    for (const auto& [built, name] : c.files) {
        const std::string from = built == "c4otTST.dll" ? TestDriver() : BesideThisProgram(built);
        ASSERT_TRUE(::CopyFileA(from.c_str(), (folder.Path() + "\\" + name).c_str(), FALSE))
            << from;
    }
    win32::Win32FileSystem files(win32::TextEncoding::Utf8);
    win32::Win32Registry registry;
    win32::Win32System system;
    Doctor doctor(files, registry, system);
    const std::string driver = folder.Path() + "\\" + c.driver;
    const std::string setup = c.setup.empty() ? driver : folder.Path() + "\\" + c.setup;
    const DriverDiagnosis d = doctor.Diagnose(driver, setup, RegView::Bits32);
    ASSERT_TRUE(d.judged) << d.notJudged;
    std::string messages;
    for (const DoctorFinding& f : d.problems) messages += "\n" + f.code + " " + f.path;
    EXPECT_EQ(Lines(d.problems), c.problems) << messages;
    EXPECT_EQ(Lines(d.warnings), std::vector<std::string>{});

    // The walk went on into Windows' own x86 DLLs, from the system folder of the view.
    char windows[MAX_PATH] = {};
    ASSERT_NE(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    const std::string systemFolder = text::Upper(
        std::string(windows) + "\\" + (testing::Is64BitWindows() ? "SysWOW64" : "System32"));
    bool kernel32 = false, msvcrt = false;
    for (const std::string& path : d.found) {
        kernel32 = kernel32 || text::Upper(path) == systemFolder + "\\KERNEL32.DLL";
        msvcrt = msvcrt || text::Upper(path) == systemFolder + "\\MSVCRT.DLL";
    }
    EXPECT_TRUE(kernel32 && msvcrt) << "found " << d.found.size() << " DLLs";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DoctorOnWine,
    ::testing::Values(Layout{"the project's own test driver, its own Setup",
                             {{"c4otTST.dll", "c4otTST.dll"}},
                             "c4otTST.dll",
                             "",
                             {}},
                      Layout{"a healthy driver with a chain two deep",
                             {{"c4otTWO.dll", "c4otTWO.dll"},
                              {"c4otMID.dll", "c4otMID.dll"},
                              {"full/c4otHLP.dll", "c4otHLP.dll"}},
                             "c4otTWO.dll",
                             "",
                             {}},
                      Layout{"a driver importing a DLL that is absent",
                             {{"c4otMIS.dll", "c4otMIS.dll"}},
                             "c4otMIS.dll",
                             "",
                             {"dependency-missing: c4otMIS.dll -> c4otGONE.dll"}},
                      Layout{"a dependency in the driver's folder built for x64",
                             {{"c4otUSE.dll", "c4otUSE.dll"}, {"x64/c4otHLP.dll", "c4otHLP.dll"}},
                             "c4otUSE.dll",
                             "",
                             {"dependency-not-x86: c4otUSE.dll -> c4otHLP.dll"}},
                      Layout{
                          "an older dependency without a function the driver imports",
                          {{"c4otUSE.dll", "c4otUSE.dll"}, {"lean/c4otHLP.dll", "c4otHLP.dll"}},
                          "c4otUSE.dll",
                          "",
                          {"dependency-missing-function: c4otUSE.dll -> c4otHLP.dll HelperFree"}},
                      Layout{"a dependency reached only through a forwarder",
                             {{"c4otVIA.dll", "c4otVIA.dll"},
                              {"c4otFWD.dll", "c4otFWD.dll"},
                              {"full/c4otHLP.dll", "c4otHLP.dll"}},
                             "c4otVIA.dll",
                             "",
                             {}},
                      Layout{"a forwarder whose DLL is missing",
                             {{"c4otVIA.dll", "c4otVIA.dll"}, {"c4otFWD.dll", "c4otFWD.dll"}},
                             "c4otVIA.dll",
                             "",
                             {"dependency-missing: c4otVIA.dll -> c4otFWD.dll -> c4otHLP.dll"}},
                      Layout{"a DLL with no ODBC entry points",
                             {{"c4otNOO.dll", "c4otNOO.dll"}},
                             "c4otNOO.dll",
                             "c4otNOO.dll",
                             {"not-an-odbc-driver: c4otNOO.dll", "setup-not-odbc: c4otNOO.dll"}},
                      Layout{"powf through the C run time's math API set, which Wine's x86 "
                             "ucrtbase.dll lacks",
                             {{"c4otPOW.dll", "c4otPOW.dll"}},
                             "c4otPOW.dll",
                             "",
                             {"dependency-missing-function: c4otPOW.dll -> "
                              "api-ms-win-crt-math-l1-1-0.dll -> ucrtbase.dll powf"}},
                      Layout{"a setup DLL without ConfigDSN",
                             {{"c4otTST.dll", "c4otTST.dll"}, {"c4otSET.dll", "c4otSET.dll"}},
                             "c4otTST.dll",
                             "c4otSET.dll",
                             {"setup-not-odbc: c4otSET.dll"}}));

// The fixtures are what they claim: each imports the C run time and
// kernel32, the forwarder forwards, the lean helper lacks HelperFree.
TEST(DoctorFixtures, ImportWindowsOwnDllsAndHoldTheirTables) {
    win32::Win32FileSystem files(win32::TextEncoding::Utf8);
    for (const char* name : {"c4otUSE.dll", "c4otMIS.dll", "c4otVIA.dll", "c4otTWO.dll",
                             "c4otMID.dll", "full/c4otHLP.dll", "c4otNOO.dll"}) {
        const PeTables t = ReadPeTables(files, BesideThisProgram(name), RegView::Bits32);
        ASSERT_TRUE(t.cannotRead.empty()) << name;
        std::vector<std::string> dlls;
        for (const PeImportedDll& dll : t.imports) dlls.push_back(text::Upper(dll.dll));
        EXPECT_NE(std::find(dlls.begin(), dlls.end(), "KERNEL32.DLL"), dlls.end()) << name;
        EXPECT_NE(std::find(dlls.begin(), dlls.end(), "MSVCRT.DLL"), dlls.end()) << name;
    }
    const PeTables fwd = ReadPeTables(files, BesideThisProgram("c4otFWD.dll"), RegView::Bits32);
    ASSERT_NE(FindExport(fwd, "HelperNew"), nullptr);
    EXPECT_EQ(FindExport(fwd, "HelperNew")->forwarder, "c4otHLP.HelperNew");
    const PeTables lean =
        ReadPeTables(files, BesideThisProgram("lean/c4otHLP.dll"), RegView::Bits32);
    EXPECT_NE(FindExport(lean, "HelperNew"), nullptr);
    EXPECT_EQ(FindExport(lean, "HelperFree"), nullptr);
    const PeTables x64 = ReadPeTables(files, BesideThisProgram("x64/c4otHLP.dll"), RegView::Bits32);
    EXPECT_EQ(x64.image.machine, kMachineX64);
    EXPECT_TRUE(x64.pe32Plus);
    const PeTables tst = ReadPeTables(files, TestDriver(), RegView::Bits32);
    for (const char* entry : {"SQLDriverConnect", "SQLConnect", "ConfigDSN"}) {
        EXPECT_NE(FindExport(tst, entry), nullptr) << entry;
    }
}

// Each system folder holds Wine's API set schema, version 6, in the
// .apiset section of apisetschema.dll: the C run time's sets lead to
// ucrtbase.dll, whose x86 build lacks powf.
TEST(DoctorFixtures, WinesApiSetSchemaIsInEachSystemFolder) {
    win32::Win32FileSystem files(win32::TextEncoding::Utf8);
    char windows[MAX_PATH] = {};
    ASSERT_NE(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    std::vector<std::pair<std::string, RegView>> folders = {
        {std::string(windows) + (testing::Is64BitWindows() ? "\\SysWOW64" : "\\System32"),
         RegView::Bits32}};
    if (testing::Is64BitWindows()) {
        folders.push_back({std::string(windows) + "\\System32", RegView::Bits64});
    }
    for (const auto& [folder, view] : folders) {
        const std::string path = folder + "\\apisetschema.dll";
        const PeTables t = ReadPeTables(files, path, view);
        ASSERT_TRUE(t.cannotRead.empty()) << path;
        const auto section = std::find_if(t.sections.begin(), t.sections.end(),
                                          [](const PeSection& s) { return s.name == ".apiset"; });
        ASSERT_NE(section, t.sections.end()) << path;
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(files.ReadBytes(path, view, section->rawOffset, section->rawSize, bytes), 0);
        const ApiSetSchema schema = ParseApiSetSchema(bytes);
        ASSERT_TRUE(schema.read) << path << ": " << schema.reason;
        EXPECT_EQ(HostOf(schema, "api-ms-win-crt-math-l1-1-0.dll", "c4otPOW.dll").host,
                  "ucrtbase.dll");
        const PeTables ucrt = ReadPeTables(files, folder + "\\ucrtbase.dll", view);
        EXPECT_EQ(FindExport(ucrt, "powf") != nullptr, view == RegView::Bits64) << folder;
    }
}

// Wine's own loader agrees where it judges as Windows does: the healthy
// chain loads, the absent DLL fails with 126.
TEST(DoctorFixtures, WinesLoaderAgreesOnTheHealthyAndTheMissing) {
    testing::TempDir folder;
    for (const char* name : {"c4otTWO.dll", "c4otMID.dll", "full/c4otHLP.dll", "c4otMIS.dll"}) {
        const std::string to =
            folder.Path() + "\\" + std::filesystem::path(name).filename().string();
        ASSERT_TRUE(::CopyFileA(BesideThisProgram(name).c_str(), to.c_str(), FALSE)) << name;
    }
    HMODULE healthy = ::LoadLibraryExA((folder.Path() + "\\c4otTWO.dll").c_str(), nullptr,
                                       LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_NE(healthy, nullptr) << ::GetLastError();
    if (healthy != nullptr) ::FreeLibrary(healthy);
    HMODULE missing = ::LoadLibraryExA((folder.Path() + "\\c4otMIS.dll").c_str(), nullptr,
                                       LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(::GetLastError(), 126u);
    if (missing != nullptr) ::FreeLibrary(missing);
}

}  // namespace
}  // namespace tolvane
