// The commands check suggests, taken from its JSON and pasted into Wine's
// cmd with TolvaneCmd replaced by a program that prints its arguments: the
// argument after --name is exactly the driver's or data source's name, for
// names that hold what cmd and the C run-time's splitting read. Names never
// hold a backslash (it would make them a key path), so the host test of the
// quoting covers backslashes.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/Text.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"
#include "tests/e2e/TolvaneCmdRun.h"

namespace tolvane::testing {
namespace {

using nlohmann::json;

constexpr char kOdbcInst[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
constexpr char kIni[] = "SOFTWARE\\ODBC\\ODBC.INI";
constexpr char kDriver[] = "Tolvane E2E Pasted Driver";

std::wstring Wide(const std::string& utf8) {
    const std::u16string text = text::Utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

void SetString64(const std::string& key, const std::string& name, const std::string& data) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = Wide(data);
    ::RegSetValueExW(k, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(k);
}

void Delete64(const std::string& key, const std::string& name) {
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Wide(key + "\\" + name).c_str(), KEY_WOW64_64KEY, 0);
    HKEY k = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                        &k) == ERROR_SUCCESS) {
        ::RegDeleteValueW(k, Wide(name).c_str());
        ::RegCloseKey(k);
    }
}

// An argument as the C run-time splits it back, for starting a program
// directly, without cmd.
std::string RunTimeQuoted(const std::string& argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char ch : argument) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(ch == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += ch;
    }
    return quoted.append(backslashes * 2, '\\') + "\"";
}

// Runs a UTF-8 command line in `folder` and gives what it wrote to standard
// output.
std::string RunLine(const std::string& line, const std::string& folder) {
    const std::string outPath = folder + "\\pasted.txt";
    HANDLE out = InheritedOutputFile(outPath);
    if (out == INVALID_HANDLE_VALUE) return std::string();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    std::wstring command = Wide(line);
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                         Wide(folder).c_str(), &si, &process) != 0;
    ::CloseHandle(out);
    if (!started) return std::string();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return ReadWholeFile(outPath);
}

// Every command line in the document's texts that begins with `command`,
// taken to the end of its text.
void FindCommands(const json& node, const std::string& command, std::vector<std::string>& found) {
    if (node.is_string()) {
        const std::string text = node.get<std::string>();
        const std::size_t at = text.find(command);
        if (at != std::string::npos) found.push_back(text.substr(at));
    } else if (node.is_structured()) {
        for (const json& child : node) FindCommands(child, command, found);
    }
}

// Hard names for a line pasted into cmd.
const char* const kNames[] = {
    "Tolvane E2E spaced name", "Tolvane\tE2E tab",
    "Tolvane \"E2E\" quoted",  "Tolvane \"E2E & one quote",
    "Tolvane \"&\" E2E",       "Tolvane %PATH% E2E %OS%",
    "Tolvane%OS%E2E",          "Tolvane ^ & | < > ( ) E2E",
    "Tolvane&E2E|x",           "Tolvane Caf\xC3\xA9 \xD0\x96 E2E",
    "-Tolvane E2E dash",
};

class PastedCommandE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Is64BitWindows()) GTEST_SKIP() << "one registry view: check suggests neither command";
        Clean();
    }
    void TearDown() override { Clean(); }
    static void Clean() {
        for (const char* name : kNames) {
            Delete64(kOdbcInst, name);
            Delete64(std::string(kOdbcInst) + "\\ODBC Drivers", name);
            Delete64(kIni, name);
            Delete64(std::string(kIni) + "\\ODBC Data Sources", name);
        }
    }
    // check's JSON document, run directly.
    json Check(const std::string& driver) {
        const std::string line = "\"" + BesideThisProgram(TOLVANECMD_EXE_FROM_TEST) +
                                 "\" check --json --name " + RunTimeQuoted(driver);
        return json::parse(RunLine(line, folder.Path()), nullptr, false);
    }
    // The one suggested command starting with `command`, pasted into cmd with
    // TolvaneCmd replaced by the program that prints its arguments: the
    // argument after --name.
    std::string Pasted(const json& document, const std::string& command) {
        std::vector<std::string> found;
        FindCommands(document, command, found);
        if (found.empty()) return "(no command suggested)";
        const std::string echo = "\"" + BesideThisProgram("argv_echo.exe") + "\"";
        const std::string pasted = echo + found[0].substr(std::string("TolvaneCmd").size());
        const std::string printed = RunLine("cmd.exe /s /c \"" + pasted + "\"", folder.Path());
        const std::size_t flag = printed.find("\n--name\n");
        if (flag == std::string::npos) return "(no --name: " + printed + ")";
        const std::size_t start = flag + 8;
        return printed.substr(start, printed.find('\n', start) - start);
    }
    TempDir folder;
};

TEST_F(PastedCommandE2E, RemoveFromTheSixtyFourBitViewNamesTheDriver) {
    for (const char* name : kNames) {
        SetString64(std::string(kOdbcInst) + "\\" + name, "Driver", "C:\\x64\\missing.dll");
        SetString64(std::string(kOdbcInst) + "\\ODBC Drivers", name, "Installed");
        EXPECT_EQ(Pasted(Check(name), "TolvaneCmd remove --view 64 --name "), name);
        Clean();
    }
}

TEST_F(PastedCommandE2E, MoveNamesTheDataSource) {
    const std::string dll = folder.Path() + "\\c4otTST.dll";
    ASSERT_TRUE(::CopyFileA(BesideThisProgram("c4otTST.dll").c_str(), dll.c_str(), FALSE));
    const CmdResult install = RunTolvaneCmd(
        std::string("install --name \"") + kDriver + "\" --dll c4otTST.dll", folder.Path());
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    for (const char* name : kNames) {
        SetString64(std::string(kIni) + "\\" + name, "Driver", "C:\\x64\\c4otTST.dll");
        SetString64(std::string(kIni) + "\\ODBC Data Sources", name, kDriver);
        EXPECT_EQ(Pasted(Check(kDriver), "TolvaneCmd dsn move --name "), name);
        Clean();
    }
    const CmdResult removed =
        RunTolvaneCmd(std::string("remove --force --name \"") + kDriver + "\"", folder.Path());
    EXPECT_EQ(removed.code, 0u) << removed.out << removed.err;
}

}  // namespace
}  // namespace tolvane::testing
