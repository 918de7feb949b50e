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
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TolvaneVersion.h"
#include "tests/PeWriter.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

#ifndef DOCTOR_FIXTURES_FROM_TEST
#error "DOCTOR_FIXTURES_FROM_TEST: the folder of the doctor's fixture DLLs relative to this test"
#endif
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
constexpr char kShares[] = "SOFTWARE\\Tolvane\\Shares";
// Names and paths outside the ANSI code page: "ドライバ ODBC" and "Драйвер".
const std::string kUnicodeName =
    "\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x90 ODBC Tolvane E2E";
const std::string kUnicodeFolder = "\xD0\x94\xD1\x80\xD0\xB0\xD0\xB9\xD0\xB2\xD0\xB5\xD1\x80";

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

std::wstring Wide(const std::string& text, UINT codePage) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = ::MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0],
                                        static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return wide;
}

std::wstring Utf16(const std::string& utf8) { return Wide(utf8, CP_UTF8); }

// Runs `exe` with the UTF-16 command line `arguments` in `folder` and waits for it.
Result RunProgram(const std::wstring& exe, const std::wstring& arguments,
                  const std::string& folder) {
    Result result;
    const std::string outPath = folder + "\\stdout.txt";
    const std::string errPath = folder + "\\stderr.txt";
    HANDLE out = OutputFile(outPath);
    HANDLE err = OutputFile(errPath);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return result;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out;
    si.hStdError = err;
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    const std::wstring where = Wide(folder, CP_ACP);
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, where.c_str(), &si, &process) != 0;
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

std::wstring CmdExe() { return Wide(BesideThisProgram(TOLVANECMD_EXE_FROM_TEST), CP_ACP); }

// Runs TolvaneCmd.exe with `arguments` (ANSI text, as a script's line) in `folder`.
Result RunCmd(const std::string& arguments, const std::string& folder) {
    return RunProgram(CmdExe(), Wide(arguments, CP_ACP), folder);
}

// Text with the CR of each CR LF taken out; fails the test on a line that
// ends otherwise.
std::string Lines(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        EXPECT_FALSE(text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) << text;
        lines += text[i];
    }
    return lines;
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

// Leaves no registration of `name` (UTF-8) in either view, and no share.
void Unregister(const std::string& name) {
    const std::wstring wide = Utf16(name);
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        const std::wstring key = Utf16(std::string(kOdbcInst) + "\\") + wide;
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
        for (const char* list : {kDrivers, kShares}) {
            HKEY k = nullptr;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Utf16(list).c_str(), 0, KEY_SET_VALUE | view,
                                &k) == ERROR_SUCCESS) {
                ::RegDeleteValueW(k, wide.c_str());
                ::RegCloseKey(k);
            }
        }
    }
}

// A machine-wide value written with advapi32 directly, in `view`.
void SetRaw(REGSAM view, const std::string& key, const std::string& name, DWORD type,
            const std::vector<BYTE>& data) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | view, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(k, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    ::RegCloseKey(k);
}

std::vector<BYTE> Dword(DWORD n) {
    return {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
            static_cast<BYTE>(n >> 24)};
}

// The driver's usage count in the 32-bit view; 0 when there is none.
DWORD UsageCount(const std::string& name) {
    const RawValue v = ReadRaw(std::string(kOdbcInst) + "\\" + name, "UsageCount");
    if (!v.found || v.data.size() != 4) return 0;
    return v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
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
        for (const std::string& name :
             {std::string(kDefaultName), std::string("Tolvane E2E Refused"),
              std::string("Tolvane E2E Relative"), std::string("Tolvane E2E Caf\xC3\xA9"),
              std::string("Tolvane E2E Expanded"), std::string("Tolvane E2E System32"),
              std::string("Tolvane E2E Doctor"), std::string("Tolvane E2E Attributes"),
              std::string("Tolvane E2E X64"), std::string("Tolvane E2E Template"), kUnicodeName}) {
            Unregister(name);
        }
        DeleteRawValue(kSystemSources, "Tolvane E2E Source32", KEY_WOW64_32KEY);
        DeleteRawValue(kSystemSources, "Tolvane E2E Source64", KEY_WOW64_64KEY);
        HKEY k = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kSystemSources, 0, KEY_SET_VALUE, &k) == 0) {
            ::RegDeleteValueA(k, "Tolvane E2E Mine");
            ::RegCloseKey(k);
        }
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

// What install --set and --setup write is what Windows' own reg.exe reads
// in the 32-bit view.
TEST_F(TolvaneCmdE2E, SetAttributesAndASetupDllAreReadBackByReg) {
    const std::string setup = folder.Path() + "\\c4otSTP.dll";
    ASSERT_TRUE(::CopyFileA(dll.c_str(), setup.c_str(), FALSE));
    const std::string name = "Tolvane E2E Attributes";
    Result install =
        Run("install --name \"" + name + "\" --dll \"" + dll + "\" --setup \"" + setup +
            "\" --set APILevel=2 --set DriverODBCVer=03.80 --set CPTimeout=60 "
            "--set FileExtns=");
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::wstring reg = Wide(std::string(system) + "\\reg.exe", CP_ACP);
    const std::string key = "HKLM\\" + std::string(kOdbcInst) + "\\" + name;
    Result query = RunProgram(reg, Wide("query \"" + key + "\" /reg:32", CP_ACP), folder.Path());
    ASSERT_EQ(query.code, 0u) << query.out << query.err;
    std::string words;  // the listing with its runs of blanks made one space
    for (char ch : query.out) {
        if (ch == '\r') continue;
        if ((ch == ' ' || ch == '\t') && (words.empty() || words.back() == ' ')) continue;
        words += ch == '\t' ? ' ' : ch;
    }
    for (const std::string& line : std::vector<std::string>{
             "APILevel REG_SZ 2", "DriverODBCVer REG_SZ 03.80", "CPTimeout REG_SZ 60",
             "ConnectFunctions REG_SZ YYN", "Setup REG_SZ " + setup}) {
        EXPECT_NE(words.find(line), std::string::npos) << line << "\n" << query.out;
    }
    EXPECT_EQ(words.find("FileExtns"), std::string::npos) << query.out;
    Result refused = Run("install --name \"" + name + "\" --dll \"" + dll + "\" --set APILevel=3");
    EXPECT_EQ(refused.code, 2u) << refused.out << refused.err;
    EXPECT_EQ(ReadRaw(std::string(kOdbcInst) + "\\" + name, "APILevel", KEY_WOW64_32KEY).data,
              Sz("2"));
}

TEST_F(TolvaneCmdE2E, VersionIsTheProjectsVersion) {
    Result version = Run("--version");
    EXPECT_EQ(version.code, 0u);
    EXPECT_EQ(version.out, "TolvaneCmd " TOLVANE_VERSION "\r\n") << version.err;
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
    // The test driver cut inside the raw data of its .reloc section, which
    // Windows' loader refuses to map. (Its debug sections and symbols follow;
    // a cut in those alone maps.)
    const std::string whole = folder.Read("c4otTST.dll");
    auto dword = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at + 3])) << 24;
    };
    const std::size_t pe = dword(0x3C);
    const std::size_t sections = pe + 24 + (dword(pe + 20) & 0xFFFF);
    std::uint32_t relocAt = 0, relocSize = 0;
    for (std::size_t i = 0; i < (dword(pe + 4) >> 16); ++i) {
        const std::size_t header = sections + 40 * i;
        if (whole.compare(header, 7, ".reloc\0", 7) == 0) {
            relocSize = dword(header + 16);
            relocAt = dword(header + 20);
        }
    }
    ASSERT_GT(relocSize, 1u);
    folder.Write("cut-half.dll", whole.substr(0, relocAt + relocSize / 2));
    folder.Write("cut-byte.dll", whole.substr(0, relocAt + relocSize - 1));
    const Case cut[] = {{"cut-half.dll", "runs past the end of the file"},
                        {"cut-byte.dll", "runs past the end of the file"}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(cut), std::end(cut));
    for (const Case& c : all) {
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
        // No 64-bit program can ever use it: a problem that install cannot repair.
        EXPECT_EQ(check.code, 4u) << check.out << check.err;
        EXPECT_EQ(health.at("healthy"), false);
        EXPECT_TRUE(shows("Tolvane E2E Source64", "64-bit")) << check.out;
        EXPECT_EQ(ProblemCodes(health), std::vector<std::string>{"dsn-in-64-bit-view"});
    } else {
        EXPECT_EQ(check.code, 0u) << check.out << check.err;
        EXPECT_EQ(health.at("healthy"), true);
        EXPECT_TRUE(ProblemCodes(health).empty()) << check.out;
    }
}

// Usage counts beside Wine's own ODBC installer, in both orders: each
// installation adds one, each removal takes one away, and the driver goes
// when the last one leaves.
class UsageCounts : public TolvaneCmdE2E {
  protected:
    bool ApiInstall() {
        // The DLL's file name, in the folder given beside it.
        const std::string attributes = std::string(kDefaultName) + '\0' + "Driver=c4otTST.dll" +
                                       '\0' + "Setup=c4otTST.dll" + '\0' + '\0';
        char out[MAX_PATH] = {};
        WORD outSize = 0;
        DWORD count = 0;
        return ::SQLInstallDriverEx(attributes.c_str(), folder.Path().c_str(), out, sizeof out,
                                    &outSize, ODBC_INSTALL_COMPLETE, &count) != FALSE;
    }
    bool ApiRemove() {
        DWORD count = 0;
        return ::SQLRemoveDriver(kDefaultName, FALSE, &count) != FALSE;
    }
    void Ours(const std::string& command) {
        const Result r = Run(command == "install" ? "install --dll \"" + dll + "\"" : "remove");
        ASSERT_EQ(r.code, 0u) << command << ": " << r.out << r.err;
    }
};

TEST_F(UsageCounts, TheDriverStaysUntilTheLastInstallationIsRemoved) {
    // Wine's installer writes 1 for a new key, as Windows does.
    struct Step {
        const char* who;  // "api" or "cmd", then "+" or "-"
        DWORD count;      // afterwards; 0: the driver is gone
    };
    const std::vector<std::vector<Step>> orders = {
        {{"api+", 1}, {"cmd+", 2}, {"api-", 1}, {"cmd-", 0}},
        {{"cmd+", 1}, {"api+", 2}, {"cmd-", 1}, {"api-", 0}},
        {{"cmd+", 1}, {"cmd+", 1}, {"api+", 2}, {"api-", 1}, {"cmd-", 0}},
        // A second remove holds no share: the installer API's installation stays.
        {{"api+", 1}, {"cmd+", 2}, {"cmd-", 1}, {"cmd-", 1}, {"api+", 2}, {"api-", 1}, {"api-", 0}},
    };
    for (const auto& order : orders) {
        Clean();
        std::string done;
        for (const Step& step : order) {
            const std::string who = step.who;
            done += who + " ";
            if (who == "api+") {
                ASSERT_TRUE(ApiInstall()) << done;
            }
            if (who == "api-") {
                ASSERT_TRUE(ApiRemove()) << done;
            }
            if (who == "cmd+") Ours("install");
            if (who == "cmd-") Ours("remove");
            EXPECT_EQ(UsageCount(kDefaultName), step.count) << done;
            EXPECT_EQ(Installed(kDefaultName), step.count > 0) << done;
        }
    }
}

// A run of install or remove ended before each of its writes (the test
// switch ends the process there, as a power cut would), then a normal run:
// beside the installer API's own installation, the count is the one a run
// without the stop gives, and a second remove leaves the API's installation.
TEST_F(UsageCounts, AStopAtAnyWriteIsTakenBackByTheNextRun) {
    int stops = 0;
    for (const char* command : {"install", "remove"}) {
        for (int stopAt = 1;; ++stopAt) {
            Clean();
            ASSERT_TRUE(ApiInstall());
            if (std::string(command) == "remove") Ours("install");
            ::SetEnvironmentVariableA("TOLVANE_STOP_BEFORE_WRITE", std::to_string(stopAt).c_str());
            const Result stopped =
                Run(std::string(command) == "install" ? "install --dll \"" + dll + "\"" : "remove");
            ::SetEnvironmentVariableA("TOLVANE_STOP_BEFORE_WRITE", nullptr);
            SCOPED_TRACE(std::string(command) + " stopped before write " + std::to_string(stopAt));
            if (stopped.code != 99u) {
                EXPECT_EQ(stopped.code, 0u) << stopped.out << stopped.err;
                break;
            }
            ++stops;
            Ours(command);
            EXPECT_EQ(UsageCount(kDefaultName), std::string(command) == "install" ? 2u : 1u);
            Ours("remove");
            EXPECT_EQ(UsageCount(kDefaultName), 1u);
            EXPECT_TRUE(Installed(kDefaultName));
        }
    }
    EXPECT_GT(stops, 8);
}

TEST_F(TolvaneCmdE2E, AnExpandablePathLikeWindowsOwnDriversIsHealthy) {
    // As Windows registers its SQL Server driver: %WINDIR%\system32\...
    const std::string file = "tolvane_e2e_expand.dll";
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string installed = std::string(windows) + "\\system32\\" + file;
    ASSERT_TRUE(::CopyFileA(dll.c_str(), installed.c_str(), FALSE));
    const std::string name = "Tolvane E2E Expanded";
    const std::string key = std::string(kOdbcInst) + "\\" + name;
    const std::vector<BYTE> expandable = Sz("%WINDIR%\\system32\\" + file);
    SetRaw(KEY_WOW64_32KEY, key, "Driver", REG_EXPAND_SZ, expandable);
    SetRaw(KEY_WOW64_32KEY, key, "Setup", REG_EXPAND_SZ, expandable);
    SetRaw(KEY_WOW64_32KEY, key, "APILevel", REG_SZ, Sz("1"));
    SetRaw(KEY_WOW64_32KEY, key, "ConnectFunctions", REG_SZ, Sz("YYN"));
    SetRaw(KEY_WOW64_32KEY, key, "FileExtns", REG_SZ, Sz("*.tps"));
    SetRaw(KEY_WOW64_32KEY, key, "UsageCount", REG_DWORD, Dword(1));
    SetRaw(KEY_WOW64_32KEY, kDrivers, name, REG_SZ, Sz("Installed"));

    const Result check = Run("check --name \"" + name + "\"");
    EXPECT_EQ(check.code, 0u) << check.out << check.err;
    EXPECT_EQ(Lines(check.out), "\"" + name + "\" is healthy.\n");
    const Result list = Run("list --json");
    const json document = json::parse(list.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << list.out;
    const json* row = Listed(document, name, "32-bit");
    ASSERT_NE(row, nullptr) << list.out;
    EXPECT_EQ(row->at("dllMachine"), "x86");
    // install with the variable, as PowerShell passes it through: the same
    // path, so Driver and Setup stay as they are; only this program's share
    // of the count is added.
    const Result again =
        Run("install --json --name \"" + name + "\" --dll \"%WINDIR%\\System32\\" + file + "\"");
    EXPECT_EQ(again.code, 0u) << again.out << again.err;
    const json changes = json::parse(again.out, nullptr, false);
    ASSERT_TRUE(changes.is_object()) << again.out;
    EXPECT_EQ(changes.at("values").at(0).at("changed"), false) << again.out;  // Driver
    EXPECT_EQ(changes.at("values").at(1).at("changed"), false) << again.out;  // Setup
    EXPECT_EQ(ReadRaw(key, "Driver").data, expandable);
    EXPECT_EQ(ReadRaw(key, "Driver").type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(UsageCount(name), 2u);
    ::DeleteFileA(installed.c_str());
}

TEST_F(TolvaneCmdE2E, EveryLineEndsInCrLfAndWhatChangedIsSaid) {
    const Result install = Run("install --dll \"" + dll + "\"");
    ASSERT_EQ(install.code, 0u) << install.err;
    EXPECT_NE(Lines(install.out).find("    Driver: missing -> REG_SZ \"" + dll + "\"\n"),
              std::string::npos)
        << install.out;
    const Result again = Run("install --json --dll \"" + dll + "\"");
    EXPECT_EQ(json::parse(Lines(again.out)).at("changed"), false) << again.out;
    const Result dry = Run("remove --dry-run --json");
    EXPECT_EQ(json::parse(Lines(dry.out)).at("changed"), true) << dry.out;
    EXPECT_TRUE(Installed(kDefaultName));
    Lines(Run("list").out);
    Lines(Run("check --name \"Tolvane E2E Refused\"").out);
    Lines(Run("install").err);
}

// The startup script and detection rule of docs/rollout.md, run three times on a
// machine with a data source in the 64-bit view: one install, which says
// what check says (exit 4), then "installed, needs an administrator"
// (exit 4), never a reinstall.
TEST_F(TolvaneCmdE2E, TheReadmesScriptsInstallOnceThenSayItNeedsAnAdministrator) {
    if (!Is64BitWindows()) GTEST_SKIP() << "a 32-bit Windows has no 64-bit view";
    SetString(KEY_WOW64_64KEY, kSystemSources, "Tolvane E2E Source64", kDefaultName);
    const std::string share = folder.Path() + "\\share";
    ::CreateDirectoryA(share.c_str(), nullptr);
    ASSERT_TRUE(::CopyFileA(BesideThisProgram(TOLVANECMD_EXE_FROM_TEST).c_str(),
                            (share + "\\TolvaneCmd.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA(dll.c_str(), (share + "\\c4otSDX.dll").c_str(), FALSE));
    const std::string log = folder.Path() + "\\TolvaneCmd.log";
    // docs/rollout.md's topspeed.cmd, with the share and the folders of this test.
    folder.Write(
        "topspeed.cmd",
        "@echo off\r\n"
        "set SRC=" +
            share +
            "\r\n"
            "set DEST=" +
            folder.Path() +
            "\\TopSpeed\r\n"
            "set LOG=" +
            log +
            "\r\n"
            "if not exist \"%DEST%\" mkdir \"%DEST%\"\r\n"
            "copy /y \"%SRC%\\TolvaneCmd.exe\" \"%DEST%\\\" >nul\r\n"
            "\"%DEST%\\TolvaneCmd.exe\" check >>\"%LOG%\" 2>&1\r\n"
            "rem 1: install repairs it. 0: healthy. 4: installed, needs an administrator.\r\n"
            "if not %errorlevel%==1 exit /b %errorlevel%\r\n"
            "copy /y \"%SRC%\\c4otSDX.dll\" \"%DEST%\\\" >nul\r\n"
            "\"%DEST%\\TolvaneCmd.exe\" install --dll \"%DEST%\\c4otSDX.dll\" >>\"%LOG%\" "
            "2>&1\r\n"
            "exit /b %errorlevel%\r\n");
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::wstring cmd = Wide(std::string(system) + "\\cmd.exe", CP_ACP);
    const std::wstring script = Wide("/c \"" + folder.Path() + "\\topspeed.cmd\"", CP_ACP);
    const DWORD expected[] = {4, 4, 4};
    for (DWORD code : expected) {
        const Result run = RunProgram(cmd, script, folder.Path());
        EXPECT_EQ(run.code, code) << run.out << run.err << ReadWhole(log);
    }
    const std::string written = ReadWhole(log);
    std::size_t installs = 0;
    for (std::size_t at = written.find("Installed \""); at != std::string::npos;
         at = written.find("Installed \"", at + 1)) {
        ++installs;
    }
    EXPECT_EQ(installs, 1u) << written;

    // The detection rule: installed when check exits 0 or 4; the deployment
    // installs only when it is not.
    Unregister(kDefaultName);
    int deployments = 0;
    for (int round = 0; round < 3; ++round) {
        const DWORD code = Run("check").code;
        const bool detected = code == 0 || code == 4;
        if (!detected) {
            ++deployments;
            ASSERT_EQ(Run("install --dll \"" + dll + "\"").code, 4u);
        }
        EXPECT_EQ(detected, round > 0) << round << ": exit " << code;
    }
    EXPECT_EQ(deployments, 1);
}

// A name and a path outside the ANSI code page round-trip through install,
// list, check and remove, the command line given as UTF-16.
TEST_F(TolvaneCmdE2E, AUnicodeNameAndPathRoundTrip) {
    const std::wstring dir = Wide(folder.Path(), CP_ACP) + L"\\" + Utf16(kUnicodeFolder);
    ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring path = dir + L"\\c4otTST.dll";
    ASSERT_TRUE(::CopyFileW(Wide(dll, CP_ACP).c_str(), path.c_str(), FALSE));
    const std::wstring name = Utf16(kUnicodeName);
    const Result install = RunProgram(
        CmdExe(), L"install --name \"" + name + L"\" --dll \"" + path + L"\"", folder.Path());
    ASSERT_EQ(install.code, 0u) << install.out << install.err;

    HKEY k = nullptr;
    const std::wstring key = Utf16(std::string(kOdbcInst) + "\\") + name;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &k),
              ERROR_SUCCESS);
    wchar_t driver[MAX_PATH] = {};
    DWORD size = sizeof driver;
    EXPECT_EQ(
        ::RegQueryValueExW(k, L"Driver", nullptr, nullptr, reinterpret_cast<BYTE*>(driver), &size),
        ERROR_SUCCESS);
    ::RegCloseKey(k);
    EXPECT_EQ(std::wstring(driver), path);

    const Result list = RunProgram(CmdExe(), L"list --json", folder.Path());
    const json listed = json::parse(list.out);
    const json* row = Listed(listed, kUnicodeName, "32-bit");
    ASSERT_NE(row, nullptr) << list.out;
    EXPECT_EQ(row->at("dllMachine"), "x86");
    EXPECT_EQ(row->at("keyExists"), true);
    const Result check =
        RunProgram(CmdExe(), L"check --json --name \"" + name + L"\"", folder.Path());
    EXPECT_EQ(check.code, 0u) << check.out;
    const Result remove = RunProgram(CmdExe(), L"remove --name \"" + name + L"\"", folder.Path());
    EXPECT_EQ(remove.code, 0u) << remove.out << remove.err;
    EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &k),
              ERROR_SUCCESS);
}

// In the 64-bit view, a path in System32 names the real System32, which a
// 32-bit program reaches as Sysnative.
// reg.exe's listing of a key in one view ("/reg:32" or "/reg:64"), each run
// of blanks made one space; its exit code in `code`.
std::string RegQuery(const std::string& key, const std::string& view, const std::string& folder,
                     DWORD& code) {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::wstring reg = Wide(std::string(system) + "\\reg.exe", CP_ACP);
    const Result query = RunProgram(reg, Wide("query \"" + key + "\" " + view, CP_ACP), folder);
    code = query.code;
    std::string words;
    for (char ch : query.out) {
        if (ch == '\r') continue;
        if ((ch == ' ' || ch == '\t') && (words.empty() || words.back() == ' ')) continue;
        words += ch == '\t' ? ' ' : ch;
    }
    return words;
}

// install --view 64 registers the x64 test DLL where reg.exe's 64-bit view
// and list find it, and nothing in the 32-bit view; a 32-bit Windows has no
// such view, and nothing is written.
TEST_F(TolvaneCmdE2E, InstallInThe64BitViewIsReadBackByRegAndListed) {
    const std::string name = "Tolvane E2E X64";
    const std::string x64 = folder.Path() + "\\c4otX64.dll";
    ASSERT_TRUE(::CopyFileA(BesideThisProgram(X64_DLL_FROM_TEST).c_str(), x64.c_str(), FALSE));
    const std::string key = std::string(kOdbcInst) + "\\" + name;
    const Result install = Run("install --view 64 --name \"" + name + "\" --dll \"" + x64 + "\"");
    if (!Is64BitWindows()) {
        EXPECT_EQ(install.code, 2u) << install.out << install.err;
        EXPECT_NE(install.err.find("one registry view"), std::string::npos) << install.err;
        EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_32KEY).found);
        EXPECT_FALSE(ReadRaw(kDrivers, name, KEY_WOW64_32KEY).found);
        return;
    }
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    DWORD code = 0;
    const std::string words = RegQuery("HKLM\\" + key, "/reg:64", folder.Path(), code);
    ASSERT_EQ(code, 0u) << words;
    for (const std::string& line :
         {"Driver REG_SZ " + x64, "Setup REG_SZ " + x64, std::string("UsageCount REG_DWORD 0x1")}) {
        EXPECT_NE(words.find(line), std::string::npos) << line << "\n" << words;
    }
    EXPECT_EQ(ReadRaw(kShares, name, KEY_WOW64_64KEY).data, Dword(1));
    RegQuery("HKLM\\" + key, "/reg:32", folder.Path(), code);
    EXPECT_NE(code, 0u) << "the 32-bit view has the key";
    EXPECT_FALSE(ReadRaw(kShares, name, KEY_WOW64_32KEY).found);

    const Result list = Run("list --json");
    ASSERT_EQ(list.code, 0u) << list.err;
    const json document = json::parse(list.out);
    const json* listed = Listed(document, name, "64-bit");
    ASSERT_NE(listed, nullptr) << list.out;
    EXPECT_EQ(listed->at("dllMachine"), "x64") << list.out;
    EXPECT_EQ(listed->at("driver"), x64) << list.out;
    EXPECT_EQ(Listed(document, name, "32-bit"), nullptr) << list.out;
}

// install --set, export, remove, then install --template of what export
// wrote: reg.exe exports the driver's key as the same bytes as before.
TEST_F(TolvaneCmdE2E, AnExportedTemplateInstallsBackTheSameKey) {
    const std::string name = "Tolvane E2E Template";
    const Result install = Run("install --name \"" + name + "\" --dll \"" + dll +
                               "\" --set APILevel=2 --set CPTimeout=60 --set FileExtns=");
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::wstring reg = Wide(std::string(system) + "\\reg.exe", CP_ACP);
    const std::string key = "HKLM\\" + std::string(kOdbcInst) + "\\" + name;
    // The key as reg.exe of the 32-bit view exports it.
    const auto exportKey = [&](const std::string& file) {
        const std::string path = folder.Path() + "\\" + file;
        const Result r = RunProgram(reg, Wide("export \"" + key + "\" \"" + path + "\" /y", CP_ACP),
                                    folder.Path());
        EXPECT_EQ(r.code, 0u) << r.out << r.err;
        return ReadWhole(path);
    };
    const std::string first = exportKey("first.reg");
    ASSERT_NE(first.find("CPTimeout"), std::string::npos) << first;

    const Result exported = Run("export --name \"" + name + "\"");
    ASSERT_EQ(exported.code, 0u) << exported.out << exported.err;
    const std::string ini = folder.Path() + "\\drivers.ini";
    {
        HANDLE f = ::CreateFileA(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << ::GetLastError();
        DWORD written = 0;
        ::WriteFile(f, exported.out.data(), static_cast<DWORD>(exported.out.size()), &written,
                    nullptr);
        ::CloseHandle(f);
    }
    const Result removed = Run("remove --name \"" + name + "\"");
    ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
    ASSERT_FALSE(ReadRaw(std::string(kOdbcInst) + "\\" + name, "Driver").found);

    const Result again = Run("install --template \"" + ini + "\"");
    ASSERT_EQ(again.code, 0u) << again.out << again.err << exported.out;
    EXPECT_EQ(exportKey("second.reg"), first) << exported.out;
    EXPECT_TRUE(Installed(name));
}

TEST_F(TolvaneCmdE2E, AnX64DllInSystem32IsJudgedAsThe64BitDriverManagerSeesIt) {
    if (!Is64BitWindows()) GTEST_SKIP() << "a 32-bit Windows has one System32";
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string file = "tolvane_e2e_x64.dll";
    const std::string real = std::string(windows) + "\\Sysnative\\" + file;
    const std::string named = std::string(windows) + "\\System32\\" + file;
    {
        std::string bytes = Pe64Dll();
        HANDLE f = ::CreateFileA(real.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << ::GetLastError();
        DWORD written = 0;
        ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(f);
    }
    const std::string name = "Tolvane E2E System32";
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        SetString(view, std::string(kOdbcInst) + "\\" + name, "Driver", named);
        SetString(view, kDrivers, name, "Installed");
    }
    const Result list = Run("list --json");
    const json document = json::parse(list.out);
    const json* x64 = Listed(document, name, "64-bit");
    ASSERT_NE(x64, nullptr) << list.out;
    EXPECT_EQ(x64->at("dllMachine"), "x64") << list.out;
    EXPECT_EQ(x64->at("dllExists"), true) << list.out;
    // The 32-bit view's System32 is SysWOW64, where there is no such file.
    const json* x86 = Listed(document, name, "32-bit");
    ASSERT_NE(x86, nullptr) << list.out;
    EXPECT_EQ(x86->at("dllMachine"), "missing") << list.out;
    ::DeleteFileA(real.c_str());
}

// The doctor's fixture DLLs, each laid out in a folder of its own and
// installed by install (none of these is one of install's refusals), which
// names what check will find and exits as check will: check names the
// problem with its chain, and exits 4 (1 where a value differs).
struct DoctorLayout {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // built file, name there
    std::string driver;
    std::string setup;  // written over install's Setup; empty: install's own
    DWORD exit;
    std::vector<std::string> problems;  // "code: chain"
};
void PrintTo(const DoctorLayout& c, std::ostream* os) { *os << c.what; }

std::string Fixture(const std::string& built) {
    if (built == "c4otTST.dll") return BesideThisProgram("c4otTST.dll");
    return BesideThisProgram(std::string(DOCTOR_FIXTURES_FROM_TEST) + "/" + built);
}

class CheckDoctorE2E : public TolvaneCmdE2E, public ::testing::WithParamInterface<DoctorLayout> {};

TEST_P(CheckDoctorE2E, InstalledThenCheckedGetsItsProblemAndChain) {
    const DoctorLayout& c = GetParam();
    for (const auto& [built, name] : c.files) {
        ASSERT_TRUE(
            ::CopyFileA(Fixture(built).c_str(), (folder.Path() + "\\" + name).c_str(), FALSE))
            << Fixture(built);
    }
    const std::string driver = folder.Path() + "\\" + c.driver;
    const Result install = Run("install --name \"Tolvane E2E Doctor\" --dll \"" + driver + "\"");
    // Setup written over install's afterwards is not install's to judge.
    ASSERT_EQ(install.code, c.setup.empty() ? c.exit : 0u) << install.out << install.err;
    if (!c.setup.empty()) {
        SetString(KEY_WOW64_32KEY, std::string(kOdbcInst) + "\\Tolvane E2E Doctor", "Setup",
                  folder.Path() + "\\" + c.setup);
    }
    const Result check = Run("check --name \"Tolvane E2E Doctor\" --json");
    EXPECT_EQ(check.code, c.exit) << check.out << check.err;
    const json doc = json::parse(check.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << check.out << check.err;
    std::vector<std::string> problems;
    for (const json& p : doc.at("problems")) {
        if (p.at("installRepairs")) continue;
        std::string line = p.at("code").get<std::string>() + ":";
        for (const json& link : p.value("chain", json::array())) {
            line += (line.back() == ':' ? " " : " -> ") + link.get<std::string>();
        }
        problems.push_back(line);
    }
    EXPECT_EQ(problems, c.problems) << check.out;
    // The plain form says the same, the chain in the message.
    const Result plain = Run("check --name \"Tolvane E2E Doctor\"");
    EXPECT_EQ(plain.code, c.exit);
    for (const json& p : doc.at("problems")) {
        const std::string line = "  " + p.at("code").get<std::string>() + ": ";
        EXPECT_NE(plain.out.find(line), std::string::npos) << plain.out;
        // install said it already.
        if (c.setup.empty()) {
            EXPECT_NE(install.out.find(line), std::string::npos) << install.out;
        }
    }
    EXPECT_EQ(Run("remove --name \"Tolvane E2E Doctor\"").code, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CheckDoctorE2E,
    ::testing::Values(
        DoctorLayout{"the project's own test driver",
                     {{"c4otTST.dll", "c4otTST.dll"}},
                     "c4otTST.dll",
                     "",
                     0,
                     {}},
        DoctorLayout{"a healthy driver with a chain two deep",
                     {{"c4otTWO.dll", "c4otTWO.dll"},
                      {"c4otMID.dll", "c4otMID.dll"},
                      {"full/c4otHLP.dll", "c4otHLP.dll"}},
                     "c4otTWO.dll",
                     "",
                     0,
                     {}},
        DoctorLayout{"a DLL that is absent",
                     {{"c4otMIS.dll", "c4otMIS.dll"}},
                     "c4otMIS.dll",
                     "",
                     4,
                     {"dependency-missing: c4otMIS.dll -> c4otGONE.dll"}},
        DoctorLayout{"a dependency built for x64",
                     {{"c4otUSE.dll", "c4otUSE.dll"}, {"x64/c4otHLP.dll", "c4otHLP.dll"}},
                     "c4otUSE.dll",
                     "",
                     4,
                     {"dependency-not-x86: c4otUSE.dll -> c4otHLP.dll"}},
        DoctorLayout{"a dependency without a function",
                     {{"c4otUSE.dll", "c4otUSE.dll"}, {"lean/c4otHLP.dll", "c4otHLP.dll"}},
                     "c4otUSE.dll",
                     "",
                     4,
                     {"dependency-missing-function: c4otUSE.dll -> c4otHLP.dll"}},
        DoctorLayout{"a forwarder whose DLL is missing",
                     {{"c4otVIA.dll", "c4otVIA.dll"}, {"c4otFWD.dll", "c4otFWD.dll"}},
                     "c4otVIA.dll",
                     "",
                     4,
                     {"dependency-missing: c4otVIA.dll -> c4otFWD.dll -> c4otHLP.dll"}},
        DoctorLayout{"no ODBC entry points",
                     {{"c4otNOO.dll", "c4otNOO.dll"}},
                     "c4otNOO.dll",
                     "",
                     4,
                     {"not-an-odbc-driver: c4otNOO.dll", "setup-not-odbc: c4otNOO.dll"}},
        DoctorLayout{"a setup DLL without ConfigDSN: a Setup DLL of its own is judged",
                     {{"c4otTST.dll", "c4otTST.dll"}, {"c4otSET.dll", "c4otSET.dll"}},
                     "c4otTST.dll",
                     "c4otSET.dll",
                     4,
                     {"setup-not-odbc: c4otSET.dll"}}));

// check --for: the program's build decides its bitness and so the view.
TEST_F(TolvaneCmdE2E, CheckForAProgramJudgesTheDriverInItsView) {
    ASSERT_EQ(Run("install --dll \"" + dll + "\"").code, 0u);
    struct Program {
        const char* file;
        std::uint16_t machine;
        bool clr;
        std::uint32_t flags;
        int bits64;  // the bits on 64-bit Windows; 0: it cannot run
        int bits32;  // on 32-bit Windows
    };
    const Program programs[] = {{"x86.exe", 0x014C, false, 0, 32, 32},
                                {"x64.exe", 0x8664, false, 0, 64, 0},
                                {"anycpu.exe", 0x014C, true, 0x1, 64, 32},
                                {"required.exe", 0x014C, true, 0x3, 32, 32},
                                {"preferred.exe", 0x014C, true, 0x20003, 32, 32}};
    const bool windows64 = Is64BitWindows();
    for (const Program& p : programs) {
        PeRecipe recipe;
        recipe.machine = p.machine;
        recipe.pe32Plus = p.machine == 0x8664;
        recipe.dll = false;
        recipe.subsystem = 3;
        recipe.clr = p.clr;
        recipe.clrFlags = p.flags;
        const std::vector<std::uint8_t> bytes = WritePe(recipe);
        const std::string path = folder.Path() + "\\" + p.file;
        HANDLE f =
            ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        ::CloseHandle(f);

        const int bits = windows64 ? p.bits64 : p.bits32;
        // A relative path is made absolute against the working folder.
        const Result r = Run(std::string("check --json --for ") + p.file);
        const json doc = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << p.file << r.out << r.err;
        const std::vector<std::string> codes = ProblemCodes(doc);
        if (bits == 32) {
            EXPECT_EQ(r.code, 0u) << p.file << r.out;
            EXPECT_EQ(doc["program"]["bits"], 32) << p.file;
            EXPECT_EQ(doc["program"]["outlook"]["connects"], true) << p.file;
        } else if (bits == 64) {
            EXPECT_EQ(r.code, 4u) << p.file << r.out;
            EXPECT_EQ(doc["program"]["bits"], 64) << p.file;
            EXPECT_EQ(doc["program"]["outlook"]["state"], "IM002") << p.file;
            EXPECT_TRUE(Has(codes, "program-cannot-connect")) << p.file << r.out;
        } else {
            EXPECT_EQ(r.code, 4u) << p.file << r.out;
            EXPECT_EQ(doc["program"]["runs"], false) << p.file;
            EXPECT_TRUE(Has(codes, "program-cannot-run")) << p.file << r.out;
        }
    }
}

// check --dsn: the data source is the subject, read in the view that reads it.
TEST_F(TolvaneCmdE2E, CheckDsnJudgesTheDriverWhereTheDataSourceIsRead) {
    ASSERT_EQ(Run("install --dll \"" + dll + "\"").code, 0u);
    SetString(KEY_WOW64_32KEY, kSystemSources, "Tolvane E2E Source32", kDefaultName);
    Result r = Run("check --json --dsn \"Tolvane E2E Source32\"");
    EXPECT_EQ(r.code, 0u) << r.out << r.err;
    json doc = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    EXPECT_EQ(doc["dataSource"]["definitions"][0]["view"], "32-bit");
    EXPECT_EQ(doc["dataSource"]["readers"][0]["outlook"]["connects"], true);

    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kSystemSources, 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(k, "Tolvane E2E Mine", 0, REG_SZ, reinterpret_cast<const BYTE*>(kDefaultName),
                     sizeof kDefaultName);
    ::RegCloseKey(k);
    r = Run("check --json --dsn \"Tolvane E2E Mine\"");
    EXPECT_EQ(r.code, 0u) << r.out << r.err;
    doc = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    EXPECT_EQ(doc["dataSource"]["definitions"][0]["scope"], "user");
    // Seen by 64-bit programs too, where the driver is not: a warning, not a problem.
    EXPECT_EQ(doc["warnings"].size(), Is64BitWindows() ? 1u : 0u) << r.out;

    if (!Is64BitWindows()) return;
    SetString(KEY_WOW64_64KEY, kSystemSources, "Tolvane E2E Source64", kDefaultName);
    r = Run("check --dsn \"Tolvane E2E Source64\"");
    EXPECT_EQ(r.code, 4u) << r.out << r.err;
    EXPECT_NE(r.out.find("IM014"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("dsn-cannot-connect: "), std::string::npos) << r.out;
}

// A driver DLL that imports a name made to clear the console and forge a
// line: check and list print it escaped, one line for one problem.
TEST_F(TolvaneCmdE2E, ANameFromADllNeitherForgesALineNorReachesTheConsole) {
    PeRecipe recipe;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLConnect", 0, ""}, {"SQLDriverConnect", 0, ""}};
    recipe.imports = {{"evil\x1B[2J\nFORGED.dll", {"F"}}};
    const std::vector<std::uint8_t> bytes = WritePe(recipe);
    const std::string path = folder.Path() + "\\c4otEVL.dll";
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(f);
    // What install says of a driver that check rejects is not this test's subject.
    const Result install = Run("install --name \"Tolvane E2E Doctor\" --dll \"" + path + "\"");
    ASSERT_TRUE(install.code == 0u || install.code == 4u) << install.out << install.err;
    for (const char* command : {"check --name \"Tolvane E2E Doctor\"", "list"}) {
        const Result r = Run(command);
        EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << command << r.out;
        EXPECT_EQ(r.out.find("\nFORGED"), std::string::npos) << command << r.out;
        EXPECT_NE(r.out.find("c4otEVL.dll -> evil\\x1B[2J\\nFORGED.dll: "), std::string::npos)
            << command << r.out;
        if (std::string(command) != "list") {
            EXPECT_EQ(r.code, 4u) << r.out;
        }
    }
    EXPECT_EQ(Run("remove --name \"Tolvane E2E Doctor\"").code, 0u);
}

}  // namespace
}  // namespace tolvane::testing
