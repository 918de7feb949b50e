// TolvaneCmd's data source commands under Wine, in both prefixes: system
// data sources checked in the real registry, a user data source read back
// through Wine's own odbccp32, which reads only HKEY_CURRENT_USER.
#include <gtest/gtest.h>
#include <windows.h>
// The ODBC installer's declarations need <windows.h> first.
#include <odbcinst.h>

#include <string>
#include <vector>

#include "tests/PeWriter.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"
#include "tests/e2e/TolvaneCmdRun.h"

namespace tolvane::testing {
namespace {

constexpr char kOdbcInst[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
constexpr char kDrivers[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
constexpr char kIni[] = "SOFTWARE\\ODBC\\ODBC.INI";
constexpr char kSources[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
constexpr char kDriver[] = "Tolvane E2E DSN Driver";
constexpr char kSource[] = "Tolvane E2E Sales";
constexpr char kOther[] = "Tolvane E2E Stock";

std::string SourceKey(const std::string& name) { return std::string(kIni) + "\\" + name; }

void DeleteKey(HKEY root, const std::string& path, REGSAM view) {
    ::RegDeleteKeyExA(root, path.c_str(), view, 0);
}

void DeleteValue(HKEY root, const std::string& key, const std::string& name, REGSAM view) {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE | view, &k) == ERROR_SUCCESS) {
        ::RegDeleteValueA(k, name.c_str());
        ::RegCloseKey(k);
    }
}

void SetValue(REGSAM view, const std::string& key, const std::string& name, DWORD type,
              const std::vector<BYTE>& data) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | view, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(k, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    ::RegCloseKey(k);
}

// The data sources' part of the registry in a view: every key, value, type
// and byte, for comparing before and after.
std::vector<std::string> SourcesTree(REGSAM view) {
    std::vector<std::string> lines;
    AppendRegistryTree(view, kIni, lines);
    return lines;
}

// What Wine's odbccp32 reads for a user data source's attribute.
std::string ProfileString(const std::string& source, const std::string& key) {
    char buffer[1024] = {};
    const int n = ::SQLGetPrivateProfileString(source.c_str(), key.c_str(), "(none)", buffer,
                                               sizeof buffer, "ODBC.INI");
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// reg.exe's listing of a key in one view ("/reg:32" or "/reg:64"), each run
// of blanks made one space, and its exit code.
CmdResult RegQuery(const std::string& key, const std::string& view, const std::string& folder) {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    CmdResult query =
        RunProgramIn(std::string(system) + "\\reg.exe", "query \"" + key + "\" " + view, folder);
    std::string words;
    for (char ch : query.out) {
        if (ch == '\r') continue;
        if ((ch == ' ' || ch == '\t') && (words.empty() || words.back() == ' ')) continue;
        words += ch == '\t' ? ' ' : ch;
    }
    query.out = words;
    return query;
}

// A working folder with the test driver DLL, the driver installed in the
// 32-bit view, and no trace of the test's data sources.
class DataSourcesE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        Clean();
        dll = folder.Path() + "\\c4otTST.dll";
        ASSERT_TRUE(::CopyFileA(BesideThisProgram("c4otTST.dll").c_str(), dll.c_str(), FALSE));
        CmdResult install =
            Run("install --name \"" + std::string(kDriver) + "\" --dll c4otTST.dll");
        ASSERT_EQ(install.code, 0u) << install.out << install.err;
    }
    void TearDown() override { Clean(); }
    CmdResult Run(const std::string& arguments) { return RunTolvaneCmd(arguments, folder.Path()); }
    static void Clean() {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            for (const char* name : {kSource, kOther}) {
                DeleteKey(HKEY_LOCAL_MACHINE, SourceKey(name), view);
                DeleteValue(HKEY_LOCAL_MACHINE, kSources, name, view);
                DeleteKey(HKEY_CURRENT_USER, SourceKey(name), view);
                DeleteValue(HKEY_CURRENT_USER, kSources, name, view);
            }
            DeleteKey(HKEY_LOCAL_MACHINE, std::string(kOdbcInst) + "\\" + kDriver, view);
            DeleteValue(HKEY_LOCAL_MACHINE, kDrivers, kDriver, view);
            DeleteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolvane\\Shares", kDriver, view);
        }
    }
    static std::string Named(const char* name) { return std::string(" --name \"") + name + "\""; }

    TempDir folder;
    std::string dll;
};

TEST_F(DataSourcesE2E, AddExportRemoveImportGivesTheSameBytesBack) {
    const std::string add = "dsn add" + Named(kSource) + " --driver \"" + kDriver +
                            "\" --set \"Description=Sales, 2024\" --set Database=C:\\Data "
                            "--set \"Connect=a=b;c=d\" --set Empty=";
    CmdResult added = Run(add);
    ASSERT_EQ(added.code, 0u) << added.out << added.err;
    ASSERT_EQ(Run("dsn add" + Named(kOther) + " --driver \"" + kDriver + "\"").code, 0u);
    EXPECT_EQ(ReadRaw(SourceKey(kSource), "Driver").data, Sz(dll));
    EXPECT_EQ(ReadRaw(SourceKey(kSource), "Description").data, Sz("Sales, 2024"));
    EXPECT_EQ(ReadRaw(kSources, kSource).data, Sz(kDriver));
    const auto written = SourcesTree(KEY_WOW64_32KEY);

    // A rerun changes nothing and says so.
    CmdResult again = Run(add);
    EXPECT_EQ(again.code, 0u) << again.err;
    EXPECT_TRUE(Has(again.out, "unchanged\r\n")) << again.out;
    EXPECT_EQ(SourcesTree(KEY_WOW64_32KEY), written);

    CmdResult exported = Run("dsn export" + Named(kSource) + Named(kOther));
    ASSERT_EQ(exported.code, 0u) << exported.err;
    EXPECT_EQ(exported.err, "");
    EXPECT_EQ(exported.out,
              std::string("[") + kSource + "]\r\nDriver = " + kDriver +
                  "\r\nConnect = a=b;c=d\r\nDatabase = C:\\Data\r\nDescription = Sales, 2024\r\n"
                  "Empty =\r\n\r\n[" +
                  kOther + "]\r\nDriver = " + kDriver + "\r\n");
    folder.Write("sources.ini", exported.out);

    for (const char* name : {kSource, kOther}) {
        CmdResult removed = Run(std::string("dsn remove") + Named(name));
        ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
    }
    EXPECT_FALSE(ReadRaw(kSources, kSource).found);
    EXPECT_FALSE(ReadRaw(SourceKey(kSource), "Driver").found);

    CmdResult imported = Run("dsn import sources.ini");
    ASSERT_EQ(imported.code, 0u) << imported.out << imported.err;
    EXPECT_EQ(SourcesTree(KEY_WOW64_32KEY), written);
    CmdResult second = Run("dsn export" + Named(kSource) + Named(kOther));
    EXPECT_EQ(second.out, exported.out);
}

TEST_F(DataSourcesE2E, ImportIsAllOrNothing) {
    folder.Write("sources.ini", std::string("[") + kSource + "]\nDriver = " + kDriver + "\n[" +
                                    kOther + "]\nDriver = Tolvane E2E No Such Driver\n");
    const auto before = SourcesTree(KEY_WOW64_32KEY);
    CmdResult imported = Run("dsn import sources.ini");
    EXPECT_EQ(imported.code, 2u) << imported.out << imported.err;
    EXPECT_TRUE(Has(imported.err, "Tolvane E2E No Such Driver")) << imported.err;
    EXPECT_EQ(SourcesTree(KEY_WOW64_32KEY), before);
}

TEST_F(DataSourcesE2E, AUserDataSourceIsWhatOdbccp32Reads) {
    CmdResult added = Run("dsn add --user" + Named(kSource) + " --driver \"" + kDriver +
                          "\" --set \"Description=For one user\"");
    ASSERT_EQ(added.code, 0u) << added.out << added.err;
    EXPECT_EQ(ProfileString(kSource, "Description"), "For one user");
    EXPECT_EQ(ProfileString(kSource, "Driver"), dll);
    EXPECT_EQ(ProfileString("ODBC Data Sources", kSource), kDriver);
    // Not a system data source.
    EXPECT_FALSE(ReadRaw(kSources, kSource).found);

    CmdResult removed = Run("dsn remove --user" + Named(kSource));
    ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
    EXPECT_EQ(ProfileString(kSource, "Description"), "(none)");
    EXPECT_EQ(ProfileString("ODBC Data Sources", kSource), "(none)");
}

TEST_F(DataSourcesE2E, AMovedDataSourceLeavesTheDriverHealthy) {
    // As the 64-bit ODBC administrator would leave it: in the 64-bit view,
    // with the driver's path of that view.
    SetValue(KEY_WOW64_64KEY, SourceKey(kSource), "Driver", REG_SZ, Sz("C:\\x64\\c4otTST.dll"));
    SetValue(KEY_WOW64_64KEY, SourceKey(kSource), "Description", REG_SZ, Sz("Sales"));
    SetValue(KEY_WOW64_64KEY, SourceKey(kSource), "Timeout", REG_DWORD, {30, 0, 0, 0});
    SetValue(KEY_WOW64_64KEY, kSources, kSource, REG_SZ, Sz(kDriver));

    CmdResult move = Run("dsn move" + Named(kSource));
    ASSERT_EQ(move.code, 0u) << move.out << move.err;
    if (!Is64BitWindows()) {
        // One view: the data source is where the 32-bit driver manager looks.
        EXPECT_TRUE(Has(move.out, "nothing to move")) << move.out;
        return;
    }
    EXPECT_EQ(ReadRaw(SourceKey(kSource), "Driver").data, Sz(dll));
    EXPECT_EQ(ReadRaw(SourceKey(kSource), "Description").data, Sz("Sales"));
    const RawValue timeout = ReadRaw(SourceKey(kSource), "Timeout");
    EXPECT_EQ(timeout.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(timeout.data, (std::vector<BYTE>{30, 0, 0, 0}));
    EXPECT_EQ(ReadRaw(kSources, kSource).data, Sz(kDriver));
    EXPECT_FALSE(ReadRaw(kSources, kSource, KEY_WOW64_64KEY).found);
    EXPECT_FALSE(ReadRaw(SourceKey(kSource), "Driver", KEY_WOW64_64KEY).found);

    CmdResult check = Run(std::string("check --name \"") + kDriver + "\"");
    EXPECT_EQ(check.code, 0u) << check.out << check.err;
    EXPECT_EQ(Run("dsn move" + Named(kSource)).code, 0u);
}

// dsn move ended before each of its writes (the test switch ends the process
// there, as a power cut would), then run again: both views end as a move
// without the stop leaves them.
TEST_F(DataSourcesE2E, AStoppedMoveIsFinishedByTheNextRun) {
    if (!Is64BitWindows()) GTEST_SKIP() << "one registry view: nothing moves";
    const auto place = [] {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            DeleteKey(HKEY_LOCAL_MACHINE, SourceKey(kSource), view);
            DeleteValue(HKEY_LOCAL_MACHINE, kSources, kSource, view);
        }
        SetValue(KEY_WOW64_64KEY, SourceKey(kSource), "Driver", REG_SZ, Sz("C:\\x64\\c4otTST.dll"));
        SetValue(KEY_WOW64_64KEY, SourceKey(kSource), "Timeout", REG_DWORD, {30, 0, 0, 0});
        SetValue(KEY_WOW64_64KEY, kSources, kSource, REG_SZ, Sz(kDriver));
    };
    place();
    ASSERT_EQ(Run("dsn move" + Named(kSource)).code, 0u);
    const std::vector<std::string> want32 = SourcesTree(KEY_WOW64_32KEY);
    const std::vector<std::string> want64 = SourcesTree(KEY_WOW64_64KEY);
    int stops = 0;
    for (int stopAt = 1;; ++stopAt) {
        place();
        ::SetEnvironmentVariableA("TOLVANE_STOP_BEFORE_WRITE", std::to_string(stopAt).c_str());
        const CmdResult stopped = Run("dsn move" + Named(kSource));
        ::SetEnvironmentVariableA("TOLVANE_STOP_BEFORE_WRITE", nullptr);
        SCOPED_TRACE("stopped before write " + std::to_string(stopAt));
        if (stopped.code != 99u) {
            EXPECT_EQ(stopped.code, 0u) << stopped.out << stopped.err;
            break;
        }
        ++stops;
        const CmdResult again = Run("dsn move" + Named(kSource));
        EXPECT_EQ(again.code, 0u) << again.out << again.err;
        EXPECT_EQ(SourcesTree(KEY_WOW64_32KEY), want32);
        EXPECT_EQ(SourcesTree(KEY_WOW64_64KEY), want64);
    }
    EXPECT_GT(stops, 5);
}

// The driver's 64-bit build in `folder`, an x64 DLL with the ODBC entry
// points and nothing to import, registered in the 64-bit view as install
// writes a registration; its path.
std::string Register64(TempDir& folder) {
    PeRecipe recipe;
    recipe.machine = 0x8664;
    recipe.pe32Plus = true;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLConnect", 0, ""}, {"SQLDriverConnect", 0, ""}};
    const std::vector<std::uint8_t> bytes = WritePe(recipe);
    folder.Write("c4otT64.dll", std::string(bytes.begin(), bytes.end()));
    const std::string dll64 = folder.Path() + "\\c4otT64.dll";
    const std::string key = std::string(kOdbcInst) + "\\" + kDriver;
    for (const char* name : {"Driver", "Setup"})
        SetValue(KEY_WOW64_64KEY, key, name, REG_SZ, Sz(dll64));
    SetValue(KEY_WOW64_64KEY, key, "APILevel", REG_SZ, Sz("1"));
    SetValue(KEY_WOW64_64KEY, key, "ConnectFunctions", REG_SZ, Sz("YYN"));
    SetValue(KEY_WOW64_64KEY, key, "FileExtns", REG_SZ, Sz("*.tps"));
    SetValue(KEY_WOW64_64KEY, key, "UsageCount", REG_DWORD, {1, 0, 0, 0});
    SetValue(KEY_WOW64_64KEY, kDrivers, kDriver, REG_SZ, Sz("Installed"));
    return dll64;
}

// A data source of the 64-bit view that the driver's healthy 64-bit build
// serves: check --view 64 calls that registration healthy, dsn add --view
// 64 writes the data source there, and dsn move leaves it where 64-bit
// programs read it until --force.
TEST_F(DataSourcesE2E, ADataSourceTheSixtyFourBitBuildServesStaysUnlessForced) {
    const std::string driver = std::string(" --driver \"") + kDriver + "\"";
    if (!Is64BitWindows()) {
        EXPECT_EQ(Run("check --view 64" + Named(kDriver)).code, 2u);
        EXPECT_EQ(Run("dsn add --view 64" + Named(kSource) + driver).code, 2u);
        EXPECT_FALSE(ReadRaw(kSources, kSource).found);
        return;
    }
    const std::string dll64 = Register64(folder);
    CmdResult check = Run("check --view 64" + Named(kDriver));
    EXPECT_EQ(check.code, 0u) << check.out << check.err;
    EXPECT_TRUE(Has(check.out, "is healthy in the 64-bit view.")) << check.out;

    CmdResult add = Run("dsn add --view 64 --set Description=Sales" + Named(kSource) + driver);
    ASSERT_EQ(add.code, 0u) << add.out << add.err;
    EXPECT_EQ(ReadRaw(SourceKey(kSource), "Driver", KEY_WOW64_64KEY).data, Sz(dll64));
    EXPECT_EQ(ReadRaw(kSources, kSource, KEY_WOW64_64KEY).data, Sz(kDriver));
    EXPECT_FALSE(ReadRaw(kSources, kSource).found);
    // The 32-bit view's verdict has nothing to say of it.
    CmdResult check32 = Run("check" + Named(kDriver));
    EXPECT_EQ(check32.code, 0u) << check32.out << check32.err;

    const std::vector<std::string> before32 = SourcesTree(KEY_WOW64_32KEY);
    const std::vector<std::string> before64 = SourcesTree(KEY_WOW64_64KEY);
    CmdResult refused = Run("dsn move" + Named(kSource));
    EXPECT_EQ(refused.code, 2u) << refused.out << refused.err;
    EXPECT_TRUE(Has(refused.err, "would take it from the 64-bit programs")) << refused.err;
    EXPECT_EQ(SourcesTree(KEY_WOW64_32KEY), before32);
    EXPECT_EQ(SourcesTree(KEY_WOW64_64KEY), before64);
    const CmdResult still = RegQuery("HKLM\\" + SourceKey(kSource), "/reg:64", folder.Path());
    EXPECT_EQ(still.code, 0u) << still.out << still.err;
    EXPECT_TRUE(Has(still.out, dll64)) << still.out;
    EXPECT_TRUE(Has(still.out, "Sales")) << still.out;

    CmdResult forced = Run("dsn move --force" + Named(kSource));
    ASSERT_EQ(forced.code, 0u) << forced.out << forced.err;
    EXPECT_NE(RegQuery("HKLM\\" + SourceKey(kSource), "/reg:64", folder.Path()).code, 0u);
    const CmdResult moved = RegQuery("HKLM\\" + SourceKey(kSource), "/reg:32", folder.Path());
    EXPECT_EQ(moved.code, 0u) << moved.out << moved.err;
    EXPECT_TRUE(Has(moved.out, dll)) << moved.out;
    EXPECT_TRUE(Has(moved.out, "Sales")) << moved.out;
}

// install --view 64 of the x64 test DLL: list shows it in the 64-bit view,
// and check --view 64 judges it as 64-bit programs load it, healthy until
// its DLL is gone.
TEST_F(DataSourcesE2E, TheSixtyFourBitBuildInstalledIsListedAndCheckedInItsView) {
    const std::string x64 = folder.Path() + "\\c4otX64.dll";
    ASSERT_TRUE(::CopyFileA(BesideThisProgram(X64_DLL_FROM_TEST).c_str(), x64.c_str(), FALSE));
    const CmdResult install = Run("install --view 64 --dll c4otX64.dll" + Named(kDriver));
    if (!Is64BitWindows()) {
        EXPECT_EQ(install.code, 2u) << install.out << install.err;
        const CmdResult check = Run("check --view 64" + Named(kDriver));
        EXPECT_EQ(check.code, 2u) << check.out << check.err;
        EXPECT_TRUE(Has(check.err, "one registry view")) << check.err;
        return;
    }
    ASSERT_EQ(install.code, 0u) << install.out << install.err;

    const CmdResult list = Run("list");
    ASSERT_EQ(list.code, 0u) << list.err;
    const std::size_t view64 = list.out.find("64-bit view: ");
    ASSERT_NE(view64, std::string::npos) << list.out;
    const std::string listed64 = list.out.substr(view64);
    EXPECT_TRUE(Has(listed64, std::string("  ") + kDriver + ": listed yes, key yes\r\n"))
        << list.out;
    EXPECT_TRUE(Has(listed64, "    Driver " + x64 + " (x64")) << list.out;

    const CmdResult check = Run("check --view 64" + Named(kDriver));
    EXPECT_EQ(check.code, 0u) << check.out << check.err;
    EXPECT_TRUE(Has(check.out, std::string("\"") + kDriver + "\" is healthy in the 64-bit view."))
        << check.out;

    ASSERT_TRUE(::DeleteFileA(x64.c_str()));
    const CmdResult gone = Run("check --view 64" + Named(kDriver));
    EXPECT_EQ(gone.code, 4u) << gone.out << gone.err;
    EXPECT_TRUE(Has(gone.out, "dll-missing: ")) << gone.out;
    // The 32-bit registration is judged apart, and is healthy.
    const CmdResult check32 = Run("check" + Named(kDriver));
    EXPECT_EQ(check32.code, 0u) << check32.out << check32.err;
}

// dsn set writes what reg.exe reads back in the data source's view, leaves
// its entry alone, and a rerun changes nothing; in the 64-bit view on
// 64-bit Windows too.
TEST_F(DataSourcesE2E, SetIsReadBackByReg) {
    ASSERT_EQ(Run("dsn add" + Named(kSource) + " --driver \"" + kDriver +
                  "\" --set Description=Old --set Extra=1")
                  .code,
              0u);
    const std::string set =
        "dsn set" + Named(kSource) + " --set \"Description=New one\" --set Extra= --set Timeout=30";
    CmdResult changed = Run(set);
    ASSERT_EQ(changed.code, 0u) << changed.out << changed.err;
    const CmdResult query = RegQuery("HKLM\\" + SourceKey(kSource), "/reg:32", folder.Path());
    ASSERT_EQ(query.code, 0u) << query.out;
    for (const std::string& line : {std::string("Description REG_SZ New one"),
                                    std::string("Timeout REG_SZ 30"), "Driver REG_SZ " + dll}) {
        EXPECT_TRUE(Has(query.out, line + "\n")) << line << "\n" << query.out;
    }
    EXPECT_FALSE(Has(query.out, "Extra")) << query.out;
    EXPECT_EQ(ReadRaw(kSources, kSource).data, Sz(kDriver));
    const auto written = SourcesTree(KEY_WOW64_32KEY);
    CmdResult again = Run(set);
    EXPECT_EQ(again.code, 0u) << again.err;
    EXPECT_TRUE(Has(again.out, "unchanged\r\n")) << again.out;
    EXPECT_EQ(SourcesTree(KEY_WOW64_32KEY), written);

    CmdResult missing = Run("dsn set" + Named(kOther) + " --set A=1");
    EXPECT_EQ(missing.code, 2u) << missing.out << missing.err;

    CmdResult set64 = Run("dsn set --view 64" + Named(kOther) + " --set Description=Wide");
    if (!Is64BitWindows()) {
        EXPECT_EQ(set64.code, 2u) << set64.out << set64.err;
        return;
    }
    EXPECT_EQ(set64.code, 2u) << "not there yet: " << set64.out;
    SetValue(KEY_WOW64_64KEY, SourceKey(kOther), "Driver", REG_SZ, Sz("C:\\x64\\c4otTST.dll"));
    SetValue(KEY_WOW64_64KEY, kSources, kOther, REG_SZ, Sz(kDriver));
    set64 = Run("dsn set --view 64" + Named(kOther) + " --set Description=Wide");
    ASSERT_EQ(set64.code, 0u) << set64.out << set64.err;
    const CmdResult query64 = RegQuery("HKLM\\" + SourceKey(kOther), "/reg:64", folder.Path());
    EXPECT_TRUE(Has(query64.out, "Description REG_SZ Wide\n")) << query64.out;
    EXPECT_NE(RegQuery("HKLM\\" + SourceKey(kOther), "/reg:32", folder.Path()).code, 0u);
}

// dsn remove --driver takes every system data source of the driver in the
// 32-bit view, and leaves the user's and another driver's.
TEST_F(DataSourcesE2E, RemoveByDriverTakesOnlyThatDriversDataSources) {
    for (const char* name : {kSource, kOther}) {
        ASSERT_EQ(Run("dsn add" + Named(name) + " --driver \"" + kDriver + "\"").code, 0u);
    }
    ASSERT_EQ(Run("dsn add --user" + Named(kSource) + " --driver \"" + kDriver + "\"").code, 0u);
    const auto before = SourcesTree(KEY_WOW64_32KEY);
    CmdResult dry = Run(std::string("dsn remove --driver \"") + kDriver + "\" --dry-run");
    EXPECT_EQ(dry.code, 0u) << dry.err;
    EXPECT_EQ(SourcesTree(KEY_WOW64_32KEY), before);

    CmdResult removed = Run(std::string("dsn remove --driver \"") + kDriver + "\"");
    ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
    EXPECT_EQ(dry.out, removed.out + "Dry run: nothing was written.\r\n");
    for (const char* name : {kSource, kOther}) {
        EXPECT_FALSE(ReadRaw(kSources, name).found) << name;
        EXPECT_FALSE(ReadRaw(SourceKey(name), "Driver").found) << name;
    }
    EXPECT_EQ(ProfileString("ODBC Data Sources", kSource), kDriver);

    CmdResult none = Run(std::string("dsn remove --driver \"") + kDriver + "\"");
    EXPECT_EQ(none.code, 0u) << none.err;
    EXPECT_TRUE(Has(none.out, "nothing to remove\r\n")) << none.out;
}

TEST_F(DataSourcesE2E, RemoveFromTheSixtyFourBitViewLeavesTheThirtyTwoBitOne) {
    const std::string key = std::string(kOdbcInst) + "\\" + kDriver;
    if (!Is64BitWindows()) {
        CmdResult one = Run(std::string("remove --view 64 --name \"") + kDriver + "\"");
        EXPECT_EQ(one.code, 2u) << one.out << one.err;
        EXPECT_TRUE(ReadRaw(key, "Driver").found);
        return;
    }
    SetValue(KEY_WOW64_64KEY, key, "Driver", REG_SZ, Sz(dll));
    SetValue(KEY_WOW64_64KEY, kDrivers, kDriver, REG_SZ, Sz("Installed"));
    const auto before32 = ReadRaw(key, "Driver");
    CmdResult removed = Run(std::string("remove --view 64 --name \"") + kDriver + "\"");
    ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
    EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_64KEY).found);
    EXPECT_FALSE(ReadRaw(kDrivers, kDriver, KEY_WOW64_64KEY).found);
    EXPECT_EQ(ReadRaw(key, "Driver").data, before32.data);
    EXPECT_TRUE(ReadRaw(kDrivers, kDriver).found);
}

}  // namespace
}  // namespace tolvane::testing
