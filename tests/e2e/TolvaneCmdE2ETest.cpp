// TolvaneCmd.exe run as a script runs it: started with its arguments, its
// standard output and error captured, its exit code read. Results are
// checked in Wine's real registry and through Wine's own ODBC installer.
#include <gtest/gtest.h>
#include <windows.h>
// The ODBC installer's declarations need <windows.h> first.
#include <odbcinst.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TolvaneVersion.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

#ifndef TOLVANECMD_EXE_FROM_TEST
#error "TOLVANECMD_EXE_FROM_TEST: the path of TolvaneCmd.exe relative to this test program"
#endif

namespace tolvane::testing {
namespace {

using nlohmann::json;

constexpr char kOdbcInst[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
constexpr char kDrivers[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
constexpr char kSystemSources[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
constexpr char kDefaultName[] = "TopSpeed ODBC Driver";

// What one run printed and returned.
struct Result {
    DWORD code = 0xFFFFFFFFu;
    std::string out;
    std::string err;
};

std::string ReadWhole(const std::string& path) {
    std::string bytes;
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(f);
    return bytes;
}

// A file the child writes its output into; inherited, so that the child
// gets it as its own standard handle.
HANDLE OutputFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs TolvaneCmd.exe with `arguments` in `folder` and waits for it.
Result RunCmd(const std::string& arguments, const std::string& folder) {
    Result result;
    const std::string exe = BesideThisProgram(TOLVANECMD_EXE_FROM_TEST);
    const std::string outPath = folder + "\\stdout.txt";
    const std::string errPath = folder + "\\stderr.txt";
    HANDLE out = OutputFile(outPath);
    HANDLE err = OutputFile(errPath);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return result;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out;
    si.hStdError = err;
    std::string command = "\"" + exe + "\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, folder.c_str(), &si, &process) != 0;
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) return result;
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &result.code);
    } else {
        ::TerminateProcess(process.hProcess, 99);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    result.out = ReadWhole(outPath);
    result.err = ReadWhole(errPath);
    return result;
}

// The drivers Wine's own ODBC installer knows.
std::vector<std::string> InstalledDrivers() {
    std::vector<char> buffer(64 * 1024, '\0');
    WORD used = 0;
    std::vector<std::string> names;
    if (!::SQLGetInstalledDrivers(buffer.data(), static_cast<WORD>(buffer.size() - 1), &used)) {
        return names;
    }
    for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1) names.push_back(p);
    return names;
}

bool Installed(const std::string& name) {
    const auto names = InstalledDrivers();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The ODBC part of both views (one and the same on 32-bit Windows).
std::vector<std::string> OdbcRegistry() {
    std::vector<std::string> lines;
    AppendRegistryTree(KEY_WOW64_32KEY, "SOFTWARE\\ODBC", lines);
    lines.push_back("-- 64-bit view --");
    AppendRegistryTree(KEY_WOW64_64KEY, "SOFTWARE\\ODBC", lines);
    return lines;
}

void SetString(REGSAM view, const std::string& key, const std::string& name,
               const std::string& data) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | view, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1));
    ::RegCloseKey(k);
}

// Leaves no registration of `name` in either view.
void Unregister(const std::string& name) {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, (std::string(kOdbcInst) + "\\" + name).c_str(), view,
                          0);
        DeleteRawValue(kDrivers, name, view);
    }
}

// The driver named `name` in `view` of `list --json`'s document, or null.
const json* Listed(const json& document, const std::string& name, const std::string& view) {
    for (const json& d : document.at("drivers")) {
        if (d.at("name") == name && d.at("view") == view) return &d;
    }
    return nullptr;
}

std::vector<std::string> ProblemCodes(const json& document) {
    std::vector<std::string> codes;
    for (const json& p : document.at("problems")) codes.push_back(p.at("code"));
    return codes;
}

bool Has(const std::vector<std::string>& all, const std::string& one) {
    return std::find(all.begin(), all.end(), one) != all.end();
}

// A working folder of its own with the test driver DLL copied in, and no
// trace of the driver names the tests use.
class TolvaneCmdE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        Clean();
        dll = folder.Path() + "\\c4otTST.dll";
        ASSERT_TRUE(::CopyFileA(BesideThisProgram("c4otTST.dll").c_str(), dll.c_str(), FALSE));
    }
    void TearDown() override { Clean(); }
    Result Run(const std::string& arguments) { return RunCmd(arguments, folder.Path()); }
    static void Clean() {
        for (const char* name :
             {kDefaultName, "Tolvane E2E Refused", "Tolvane E2E Relative", "Tolvane E2E Caf\xE9"}) {
            Unregister(name);
        }
        DeleteRawValue(kSystemSources, "Tolvane E2E Source32", KEY_WOW64_32KEY);
        DeleteRawValue(kSystemSources, "Tolvane E2E Source64", KEY_WOW64_64KEY);
    }

    TempDir folder;
    std::string dll;
};

TEST_F(TolvaneCmdE2E, InstallCheckListRemoveAsTheOdbcInstallerSeesIt) {
    Result install = Run("install --dll \"" + dll + "\"");
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    EXPECT_FALSE(install.out.empty());
    EXPECT_TRUE(Installed(kDefaultName));
    const std::string key = std::string(kOdbcInst) + "\\" + kDefaultName;
    EXPECT_EQ(ReadRaw(key, "Driver", KEY_WOW64_32KEY).data, Sz(dll));
    EXPECT_EQ(ReadRaw(key, "Setup", KEY_WOW64_32KEY).data, Sz(dll));
    EXPECT_EQ(ReadRaw(kDrivers, kDefaultName, KEY_WOW64_32KEY).data, Sz("Installed"));
    if (Is64BitWindows()) {
        EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_64KEY).found);
    }

    Result check = Run("check");
    EXPECT_EQ(check.code, 0u) << check.out << check.err;

    Result list = Run("list --json");
    ASSERT_EQ(list.code, 0u) << list.err;
    const json listed = json::parse(list.out);
    const json* driver = Listed(listed, kDefaultName, "32-bit");
    ASSERT_NE(driver, nullptr) << list.out;
    EXPECT_EQ(driver->at("dllMachine"), "x86");
    EXPECT_EQ(driver->at("dllExists"), true);
    EXPECT_EQ(driver->at("listed"), true);
    EXPECT_EQ(driver->at("keyExists"), true);
    EXPECT_EQ(driver->at("driver"), dll);
    EXPECT_EQ(Listed(listed, kDefaultName, "64-bit"), nullptr);

    // Run again with the same input: the same values, and success.
    const auto before = OdbcRegistry();
    Result again = Run("--dll \"" + dll + "\" install");
    EXPECT_EQ(again.code, 0u) << again.out << again.err;
    EXPECT_EQ(OdbcRegistry(), before);

    Result remove = Run("remove");
    EXPECT_EQ(remove.code, 0u) << remove.out << remove.err;
    EXPECT_FALSE(Installed(kDefaultName));
    EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_32KEY).found);
    EXPECT_FALSE(ReadRaw(kDrivers, kDefaultName, KEY_WOW64_32KEY).found);

    Result twice = Run("remove --name \"TopSpeed ODBC Driver\"");
    EXPECT_EQ(twice.code, 0u) << twice.out << twice.err;

    Result sick = Run("check --json");
    EXPECT_EQ(sick.code, 1u) << sick.out << sick.err;
    const json health = json::parse(sick.out);
    EXPECT_EQ(health.at("name"), kDefaultName);
    EXPECT_EQ(health.at("healthy"), false);
    EXPECT_TRUE(Has(ProblemCodes(health), "not-registered")) << sick.out;
}

TEST_F(TolvaneCmdE2E, VersionIsTheProjectsVersion) {
    Result version = Run("--version");
    EXPECT_EQ(version.code, 0u);
    EXPECT_EQ(version.out, "TolvaneCmd " TOLVANE_VERSION "\n") << version.err;
}

TEST_F(TolvaneCmdE2E, ARelativePathIsRegisteredAgainstTheWorkingFolder) {
    Result install = Run("install --name \"Tolvane E2E Relative\" --dll c4otTST.dll");
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    EXPECT_EQ(ReadRaw(std::string(kOdbcInst) + "\\Tolvane E2E Relative", "Driver").data, Sz(dll));
    EXPECT_EQ(Run("check --name \"Tolvane E2E Relative\"").code, 0u);
}

TEST_F(TolvaneCmdE2E, AnAnsiNameIsPrintedAsItIsAndCarriedAsUtf8InJson) {
    // "Café" in Windows-1252, Wine's code page here.
    const std::string ansi = "Tolvane E2E Caf\xE9";
    ASSERT_EQ(::GetACP(), 1252u);
    Result install = Run("install --name \"" + ansi + "\" --dll \"" + dll + "\"");
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    EXPECT_TRUE(ReadRaw(std::string(kOdbcInst) + "\\" + ansi, "Driver").found);

    Result plain = Run("list");
    EXPECT_NE(plain.out.find(ansi + ":"), std::string::npos) << plain.out;
    Result list = Run("list --json");
    ASSERT_EQ(list.code, 0u) << list.err;
    EXPECT_NE(Listed(json::parse(list.out), "Tolvane E2E Caf\xC3\xA9", "32-bit"), nullptr)
        << list.out;
    EXPECT_EQ(Run("remove --name \"" + ansi + "\"").code, 0u);
}

// A 64-bit DLL's headers: "MZ", the offset of "PE\0\0", the machine AMD64
// and the DLL flag.
std::string Pe64Dll() {
    std::string bytes(512, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<char>(0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = static_cast<char>(0x64);  // IMAGE_FILE_MACHINE_AMD64, 0x8664
    bytes[0x85] = static_cast<char>(0x86);
    bytes[0x86] = 1;                        // one section
    bytes[0x94] = static_cast<char>(0xF0);  // size of the optional header
    bytes[0x96] = 0x22;                     // executable image, large address aware
    bytes[0x97] = 0x20;                     // IMAGE_FILE_DLL
    bytes[0x98] = 0x0B;                     // PE32+ magic, 0x20B
    bytes[0x99] = 0x02;
    return bytes;
}

TEST_F(TolvaneCmdE2E, BadFilesAreRefusedWithNothingWritten) {
    folder.Write("x64.dll", Pe64Dll());
    ::CreateDirectoryA((folder.Path() + "\\folder.dll").c_str(), nullptr);
    const std::string name = "--name \"Tolvane E2E Refused\" ";
    struct Case {
        std::string file;
        std::string reason;  // a part of the error that names the fault
    };
    const Case cases[] = {
        {"x64.dll", "built for x64"},
        {"missing.dll", "does not exist"},
        {"folder.dll", "is a folder"},
    };
    for (const Case& c : cases) {
        const auto before = OdbcRegistry();
        Result r = Run("install " + name + "--dll \"" + folder.Path() + "\\" + c.file + "\"");
        EXPECT_EQ(r.code, 2u) << c.file << ": " << r.out << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << ": " << r.err;
        EXPECT_EQ(OdbcRegistry(), before) << c.file;
        EXPECT_FALSE(Installed("Tolvane E2E Refused")) << c.file;
    }
}

TEST_F(TolvaneCmdE2E, SystemDataSourcesAreListedAndOneOfThe64BitViewIsAProblem) {
    ASSERT_EQ(Run("install --dll \"" + dll + "\"").code, 0u);
    SetString(KEY_WOW64_32KEY, kSystemSources, "Tolvane E2E Source32", kDefaultName);
    if (Is64BitWindows()) {
        SetString(KEY_WOW64_64KEY, kSystemSources, "Tolvane E2E Source64", kDefaultName);
    }

    Result check = Run("check --json");
    const json health = json::parse(check.out);
    const json& sources = health.at("dataSources");
    auto shows = [&](const std::string& name, const std::string& view) {
        const json one = {{"name", name}, {"scope", "system"}, {"view", view}};
        return std::find(sources.begin(), sources.end(), one) != sources.end();
    };
    EXPECT_TRUE(shows("Tolvane E2E Source32", "32-bit")) << check.out;
    if (Is64BitWindows()) {
        // No 64-bit program can ever use it: a problem.
        EXPECT_EQ(check.code, 1u) << check.out << check.err;
        EXPECT_EQ(health.at("healthy"), false);
        EXPECT_TRUE(shows("Tolvane E2E Source64", "64-bit")) << check.out;
        EXPECT_EQ(ProblemCodes(health), std::vector<std::string>{"dsn-in-64-bit-view"});
    } else {
        EXPECT_EQ(check.code, 0u) << check.out << check.err;
        EXPECT_EQ(health.at("healthy"), true);
        EXPECT_TRUE(ProblemCodes(health).empty()) << check.out;
    }
}

}  // namespace
}  // namespace tolvane::testing
