// state export and apply under Wine, in both prefixes: the registry a
// file gives is the registry it came from, byte for byte; apply --check's
// verdicts; usage counts beside Wine's own odbccp32; and a logon script's
// run, three times over.
#include <gtest/gtest.h>
#include <windows.h>
// The ODBC installer's declarations need <windows.h> first.
#include <odbcinst.h>

#include <string>
#include <vector>

#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"
#include "tests/e2e/TolvaneCmdRun.h"

namespace tolvane::testing {
namespace {

constexpr char kOdbcInst[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
constexpr char kDrivers[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
constexpr char kIni[] = "SOFTWARE\\ODBC\\ODBC.INI";
constexpr char kSources[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
constexpr char kShares[] = "SOFTWARE\\Tolvane\\Shares";
constexpr char kDriver[] = "Tolvane E2E State Driver";
constexpr char kSource[] = "Tolvane E2E State";

std::string DriverKey() { return std::string(kOdbcInst) + "\\" + kDriver; }
std::string SourceKey() { return std::string(kIni) + "\\" + kSource; }

DWORD UsageCount() {
    const RawValue count = ReadRaw(DriverKey(), "UsageCount");
    if (!count.found || count.data.size() != 4) return 0;
    return count.data[0] | (count.data[1] << 8) | (count.data[2] << 16) |
           (static_cast<DWORD>(count.data[3]) << 24);
}

// Runs a command line (cmd.exe and its arguments) in `folder`: its exit code.
DWORD RunScript(const std::string& script, const std::string& folder) {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::string cmd = std::string(system) + "\\cmd.exe";
    std::string line = "\"" + cmd + "\" /c \"" + script + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(cmd.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          folder.c_str(), &si, &process)) {
        return 0xFFFFFFFFu;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0xFFFFFFFFu;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

// A working folder holding the test driver DLL and no trace of the test's
// driver or data source.
class StateE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        Clean();
        dll = folder.Path() + "\\c4otTST.dll";
        ASSERT_TRUE(::CopyFileA(BesideThisProgram("c4otTST.dll").c_str(), dll.c_str(), FALSE));
    }
    void TearDown() override { Clean(); }
    CmdResult Run(const std::string& arguments) { return RunTolvaneCmd(arguments, folder.Path()); }
    static void Clean() {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, SourceKey().c_str(), view, 0);
            DeleteRawValue(kSources, kSource, view);
            ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, DriverKey().c_str(), view, 0);
            DeleteRawValue(kDrivers, kDriver, view);
            DeleteRawValue(kShares, kDriver, view);
        }
    }
    // The test's keys and entries of the 32-bit view, every byte.
    static std::vector<std::string> Tree() {
        std::vector<std::string> lines;
        AppendRegistryTree(KEY_WOW64_32KEY, DriverKey(), lines);
        AppendRegistryTree(KEY_WOW64_32KEY, SourceKey(), lines);
        for (const auto& entry :
             {std::make_pair(kDrivers, kDriver), std::make_pair(kSources, kSource),
              std::make_pair(kShares, kDriver)}) {
            const RawValue v = ReadRaw(entry.first, entry.second);
            lines.push_back(std::string(entry.second) + (v.found ? "=" : " missing") +
                            std::to_string(v.type) + std::string(v.data.begin(), v.data.end()));
        }
        return lines;
    }
    // What Windows' own reg.exe exports of the test's keys of the 32-bit
    // view (this 32-bit test runs the 32-bit reg.exe): the .reg files' bytes.
    std::string RegExport() const {
        char system[MAX_PATH] = {};
        ::GetSystemDirectoryA(system, MAX_PATH);
        std::string bytes;
        for (const std::string& key : {DriverKey(), SourceKey()}) {
            const CmdResult r =
                RunProgramIn(std::string(system) + "\\reg.exe",
                             "export \"HKLM\\" + key + "\" keys.reg /y", folder.Path());
            EXPECT_EQ(r.code, 0u) << key << r.out << r.err;
            bytes += folder.Read("keys.reg");
        }
        return bytes;
    }
    std::string File() const {
        return std::string("[Driver 32-bit: ") + kDriver + "]\r\nDriver = " + dll +
               "\r\nSetup = " + dll + "\r\nAPILevel = 1\r\nConnectFunctions = YYN\r\n" +
               "FileExtns = *.tps\r\n\r\n[Data Source 32-bit: " + kSource +
               "]\r\nDriver = " + kDriver + "\r\nDescription = State, 2026\r\n";
    }

    TempDir folder;
    std::string dll;
};

TEST_F(StateE2E, AnExportedStateAppliedOnACleanMachineGivesTheSameBytes) {
    folder.Write("odbc.state", File());
    CmdResult applied = Run("apply odbc.state");
    ASSERT_EQ(applied.code, 0u) << applied.out << applied.err;
    const std::vector<std::string> written = Tree();
    const std::string regFiles = RegExport();
    std::string described;  // reg.exe writes UTF-16
    for (char ch : std::string("State, 2026")) described += {ch, '\0'};
    ASSERT_NE(regFiles.find(described), std::string::npos);
    EXPECT_EQ(ReadRaw(SourceKey(), "Driver").data, Sz(dll));

    CmdResult exported = Run(std::string("state export --view 32 --name \"") + kDriver +
                             "\" --dsn \"" + kSource + "\"");
    ASSERT_EQ(exported.code, 0u) << exported.err;
    EXPECT_EQ(exported.out, "; TolvaneCmd state\r\n\r\n" + File());
    folder.Write("exported.state", exported.out);

    Clean();
    CmdResult again = Run("apply exported.state");
    ASSERT_EQ(again.code, 0u) << again.out << again.err;
    EXPECT_EQ(Tree(), written);
    EXPECT_EQ(RegExport(), regFiles);
}

TEST_F(StateE2E, CheckSaysMatchesDriftOrNeedsAnAdministrator) {
    folder.Write("odbc.state", File());
    const std::vector<std::string> before = Tree();
    CmdResult drift = Run("apply odbc.state --check");
    EXPECT_EQ(drift.code, 1u) << drift.out << drift.err;
    EXPECT_EQ(Tree(), before);
    ASSERT_EQ(Run("apply odbc.state").code, 0u);
    CmdResult matches = Run("apply odbc.state --check");
    EXPECT_EQ(matches.code, 0u) << matches.out << matches.err;
    if (!Is64BitWindows()) return;
    // A data source of the 64-bit view naming this 32-bit driver: no 64-bit
    // program can load it, which only an administrator can mend.
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSources, 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const std::vector<BYTE> name = Sz(kDriver);
    ::RegSetValueExA(k, kSource, 0, REG_SZ, name.data(), static_cast<DWORD>(name.size()));
    ::RegCloseKey(k);
    CmdResult administrator = Run("apply odbc.state --check");
    EXPECT_EQ(administrator.code, 4u) << administrator.out << administrator.err;
}

TEST_F(StateE2E, BesideOdbccp32TheUsageCountsStayRight) {
    // Wine's installer registers the same driver from the same folder: one use.
    const std::string attributes = std::string(kDriver) + '\0' + "Driver=c4otTST.dll" + '\0' +
                                   "Setup=c4otTST.dll" + '\0' + '\0';
    char out[MAX_PATH] = {};
    WORD outSize = 0;
    DWORD count = 0;
    ASSERT_TRUE(::SQLInstallDriverEx(attributes.c_str(), folder.Path().c_str(), out, sizeof out,
                                     &outSize, ODBC_INSTALL_COMPLETE, &count));
    EXPECT_EQ(UsageCount(), 1u);
    // apply adds the attributes the file asks for, and this program's use.
    folder.Write("odbc.state", File());
    ASSERT_EQ(Run("apply odbc.state").code, 0u);
    EXPECT_EQ(UsageCount(), 2u);
    ASSERT_EQ(Run("apply odbc.state").code, 0u);
    EXPECT_EQ(UsageCount(), 2u);
    // The installer's removal leaves this program's use.
    ASSERT_TRUE(::SQLRemoveDriver(kDriver, FALSE, &count));
    EXPECT_EQ(UsageCount(), 1u);
    EXPECT_TRUE(ReadRaw(kDrivers, kDriver).found);
    // And the file's removal takes the last one, with the driver.
    folder.Write("remove.state", std::string("[Remove Data Source 32-bit: ") + kSource +
                                     "]\r\n[Remove Driver 32-bit: " + kDriver + "]\r\n");
    CmdResult removed = Run("apply remove.state");
    ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
    EXPECT_FALSE(ReadRaw(kDrivers, kDriver).found);
    EXPECT_FALSE(ReadRaw(DriverKey(), "Driver").found);
    EXPECT_FALSE(ReadRaw(kShares, kDriver).found);
}

TEST_F(StateE2E, ALogonScriptRunThreeTimesChangesOnceThenSaysUnchanged) {
    // The program, the file and the DLL side by side, as on a share.
    ASSERT_TRUE(::CopyFileA(BesideThisProgram(TOLVANECMD_EXE_FROM_TEST).c_str(),
                            (folder.Path() + "\\TolvaneCmd.exe").c_str(), FALSE));
    folder.Write("odbc.state", File());
    folder.Write("logon.cmd",
                 "@echo off\r\n"
                 "\"%~dp0TolvaneCmd.exe\" apply \"%~dp0odbc.state\" >>\"%~dp0logon.log\" 2>&1\r\n"
                 "exit /b %errorlevel%\r\n");
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(RunScript(folder.Path() + "\\logon.cmd", folder.Path()), 0u) << run;
    }
    const std::string log = ReadWholeFile(folder.Path() + "\\logon.log");
    const std::string applied = "Applied: the machine matches ";
    const std::string unchanged = "Unchanged: the machine matches ";
    const std::size_t first = log.find(applied);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(applied, first + 1), std::string::npos) << log;
    const std::size_t second = log.find(unchanged, first);
    ASSERT_NE(second, std::string::npos) << log;
    const std::size_t third = log.find(unchanged, second + 1);
    ASSERT_NE(third, std::string::npos) << log;
    EXPECT_EQ(log.find(unchanged, third + 1), std::string::npos) << log;
    EXPECT_EQ(ReadRaw(SourceKey(), "Description").data, Sz("State, 2026"));
}

}  // namespace
}  // namespace tolvane::testing
