// Tolvane.exe driven the way a user drives it: started under Wine in a fresh
// working folder, found by its caption, typed into, pressed, its message
// boxes read and closed; the results checked in the registry and the INI file.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <odbcinst.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/TolvaneSession.h"

namespace {

using namespace tolvane::testing;

// The driver's six values and its "ODBC Drivers" entry, in the 32-bit view.
void ExpectRegistered(const std::string& name, const std::string& dll) {
    SCOPED_TRACE(name);
    const std::string key = kDriverKey + name;
    struct Row {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    const Row rows[] = {
        {"Driver", REG_SZ, Sz(dll)},        {"Setup", REG_SZ, Sz(dll)},
        {"APILevel", REG_SZ, Sz("1")},      {"ConnectFunctions", REG_SZ, Sz("YYN")},
        {"FileExtns", REG_SZ, Sz("*.tps")}, {"UsageCount", REG_DWORD, {1, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawValue v = ReadRaw(key, row.name);
        ASSERT_TRUE(v.found);
        EXPECT_EQ(v.type, row.type);
        EXPECT_EQ(v.data, row.data);
    }
    RawValue listed = ReadRaw(kDrivers, name);
    ASSERT_TRUE(listed.found);
    EXPECT_EQ(listed.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(listed.data, Sz("Installed"));
    if (Is64BitWindows()) {
        // The 32-bit view of 64-bit Windows is Wow6432Node; the 64-bit view stays empty.
        EXPECT_TRUE(
            ReadRaw("SOFTWARE\\Wow6432Node\\ODBC\\ODBCINST.INI\\" + name, "Driver", KEY_WOW64_64KEY)
                .found);
        EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_64KEY).found);
    }
}

// Every key and value under ODBCINST.INI in the 32-bit view: what a
// registration would change.
std::vector<std::string> OdbcInstTree() {
    std::vector<std::string> lines;
    AppendRegistryTree(KEY_WOW64_32KEY, "SOFTWARE\\ODBC\\ODBCINST.INI", lines);
    return lines;
}

// The settings file as Tolvane writes it, with the window position it reported.
std::string Settings(const std::string& xy, const std::string& path, const std::string& name,
                     const char* runAdmin) {
    return "[Main]\r\nMaximize=No\r\nMinimize=No\r\n" + xy + "Loc:ODBCPath=" + path +
           "\r\nLoc:DriverName=" + name + "\r\nLoc:RunODBCAdmin=" + runAdmin + "\r\n";
}

// The "XPos=..\r\nYPos=..\r\n" lines of a settings file.
std::string PositionLines(const std::string& ini) {
    std::size_t x = ini.find("XPos=");
    std::size_t end = ini.find("Loc:ODBCPath=");
    return x == std::string::npos || end == std::string::npos ? "" : ini.substr(x, end - x);
}

TEST(Tolvane, FirstStartShowsTheDefaultsAndCancelSavesThem) {
    WorkFolder folder;
    TolvaneSession app(folder);
    ASSERT_EQ(app.Error(), 0u) << "CreateProcess failed";
    ASSERT_NE(app.Window(), nullptr) << "no window \"" << kCaption << "\"";

    EXPECT_EQ(app.Text(kPath), "");
    EXPECT_EQ(app.Text(kName), "TopSpeed ODBC Driver");
    EXPECT_FALSE(app.Checked(kRunAdminBox));
    EXPECT_TRUE(app.FocusBecomes(kPath)) << "focus on " << app.Focus();
    // Centred in the work area.
    RECT r{};
    ::GetWindowRect(app.Window(), &r);
    const RECT work = WorkArea();
    EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 1);

    ASSERT_TRUE(app.Close());
    std::string ini = folder.Read("Tolvane.INI");
    std::string xy = PositionLines(ini);
    int x = 0;
    int y = 0;
    ASSERT_EQ(std::sscanf(xy.c_str(), "XPos=%d\r\nYPos=%d\r\n", &x, &y), 2) << ini;
    EXPECT_EQ(xy, "XPos=" + std::to_string(x) + "\r\nYPos=" + std::to_string(y) + "\r\n");
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);
    EXPECT_EQ(ini, Settings(xy, "", "TopSpeed ODBC Driver", "0"));
}

TEST(Tolvane, EachFaultInTheFormHasItsMessageAndFocus) {
    WorkFolder folder;
    ::CreateDirectoryA(folder.File("drivers").c_str(), nullptr);
    const std::string dll = folder.Make("c4otSDX.dll");
    const char* invalid = "ERROR:  Invalid Driver Name!";
    const char* invalidText =
        "The driver name cannot contain a backslash or be the name of an ODBC key";
    struct Case {
        const char* name;
        std::string path;
        const char* caption;
        const char* text;
        int focus;
    };
    const Case cases[] = {
        {"   ", dll, "ERROR:  No Driver Name Specified!", "You must specify a driver name", kName},
        // Names that would write into another key than the driver's own.
        {"E2E\\Nested", dll, invalid, invalidText, kName},
        {"odbc drivers  ", dll, invalid, invalidText, kName},
        {"ODBC CORE", dll, invalid, invalidText, kName},
        {"Odbc Translators", dll, invalid, invalidText, kName},
        {"E2E No Path", "   ", "ERROR:  No ODBC Driver Path Specified!",
         "You must specify path to the ODBC driver DLL", kPath},
        {"E2E Missing", folder.File("missing.dll"), "ERROR:  No ODBC Driver file!",
         "The ODBC Driver DLL file does not exist", kName},
        // A folder is no driver DLL.
        {"E2E Folder", folder.File("drivers"), "ERROR:  No ODBC Driver file!",
         "The ODBC Driver DLL file does not exist", kName},
    };
    TolvaneSession app(folder);
    ASSERT_NE(app.Window(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + std::string(" / \"") + c.name + "\"");
        const auto before = OdbcInstTree();
        app.Type(kName, c.name);
        app.Type(kPath, c.path);
        app.Press(kAddDriver);
        Box box;
        ASSERT_TRUE(app.AnswerBox(box)) << "no message box";
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, c.text);
        EXPECT_TRUE(box.icon) << "the error icon";
        EXPECT_EQ(box.owner, app.Window());
        EXPECT_TRUE(app.FocusBecomes(c.focus)) << "focus on " << app.Focus();
        EXPECT_EQ(OdbcInstTree(), before) << "nothing registered";
    }
    ASSERT_TRUE(app.Close());
}

// TolvaneCmd.exe run in `folder` with `arguments`, to its end: its exit code.
DWORD RunTolvaneCmd(const std::string& arguments, WorkFolder& folder) {
    PROCESS_INFORMATION process{};
    if (!StartProgram(BesideThisProgram(TOLVANECMD_EXE_FROM_TEST), " " + arguments,
                      folder.Path().c_str(), process)) {
        return 0xFFFFFFFFu;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0xFFFFFFFFu;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

// The window started in `folder`, the driver registered, the window closed.
void RegisterInTheWindow(WorkFolder& folder, const std::string& name, const std::string& dll) {
    TolvaneSession app(folder);
    ASSERT_NE(app.Window(), nullptr);
    app.Type(kName, name);
    app.Type(kPath, dll);
    app.Press(kAddDriver);
    Box box;
    ASSERT_TRUE(app.AnswerBox(box)) << "no message box";
    EXPECT_EQ(box.text, "TopSpeed ODBC driver has been installed!");
    EXPECT_TRUE(app.Close());
}

DWORD Count(const std::string& name) {
    const RawValue v = ReadRaw(kDriverKey + name, "UsageCount");
    return v.found && v.data.size() == 4 ? v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                               (static_cast<DWORD>(v.data[3]) << 24)
                                         : 0;
}

// The window registers a driver, TolvaneCmd installs it and removes it: the
// two programs hold one share of its count, so the driver is gone, and
// check says it is not registered.
TEST(Tolvane, TolvaneCmdRemovesWhatTheWindowRegistered) {
    WorkFolder folder;
    const std::string name = "E2E One Share";
    // install's exit code is check's, so the DLL lies where no broad group
    // may replace it.
    const std::string dll = folder.Copy(BesideThisProgram("c4otTST.dll"), "c4otTST.dll");
    Unregister(name);
    RegisterInTheWindow(folder, name, dll);
    const std::string named = " --name \"" + name + "\"";
    EXPECT_EQ(RunTolvaneCmd("install --dll \"" + dll + "\"" + named, folder), 0u);
    RawValue count = ReadRaw(kDriverKey + name, "UsageCount");
    ASSERT_TRUE(count.found);
    EXPECT_EQ(count.data, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(RunTolvaneCmd("remove" + named, folder), 0u);
    EXPECT_FALSE(ReadRaw(kDrivers, name).found);
    EXPECT_FALSE(ReadRaw(kDriverKey + name, "Driver").found);
    EXPECT_EQ(RunTolvaneCmd("check" + named, folder), 1u);
}

// Beside Wine's installer API the window counts as TolvaneCmd does: its one
// share added once, whatever the installer API did, and given back by
// TolvaneCmd's remove.
TEST(Tolvane, TheWindowsCountFollowsTheInstallerApi) {
    WorkFolder folder;
    const std::string name = "E2E Beside The API";
    const std::string dll = BesideThisProgram("c4otTST.dll");
    Unregister(name);
    DeleteRawValue("SOFTWARE\\Tolvane\\Shares", name, KEY_WOW64_32KEY);
    const std::string attributes = name + '\0' + "Driver=c4otTST.dll" + '\0' + '\0';
    const std::string dir = dll.substr(0, dll.find_last_of('\\'));
    char out[MAX_PATH] = {};
    WORD outSize = 0;
    DWORD usage = 0;
    ASSERT_TRUE(::SQLInstallDriverEx(attributes.c_str(), dir.c_str(), out, sizeof out, &outSize,
                                     ODBC_INSTALL_COMPLETE, &usage));
    EXPECT_EQ(Count(name), 1u);
    RegisterInTheWindow(folder, name, dll);
    EXPECT_EQ(Count(name), 2u);
    RegisterInTheWindow(folder, name, dll);
    EXPECT_EQ(Count(name), 2u);
    ASSERT_TRUE(::SQLInstallDriverEx(attributes.c_str(), dir.c_str(), out, sizeof out, &outSize,
                                     ODBC_INSTALL_COMPLETE, &usage));
    EXPECT_EQ(Count(name), 3u);
    ASSERT_TRUE(::SQLRemoveDriver(name.c_str(), FALSE, &usage));
    ASSERT_TRUE(::SQLRemoveDriver(name.c_str(), FALSE, &usage));
    EXPECT_EQ(Count(name), 1u);
    EXPECT_EQ(RunTolvaneCmd("remove --name \"" + name + "\"", folder), 0u);
    EXPECT_FALSE(ReadRaw(kDriverKey + name, "Driver").found);
    EXPECT_FALSE(ReadRaw(kDrivers, name).found);
}

TEST(Tolvane, RegistersTheDriverAndTheNextStartShowsTheSavedForm) {
    // The second name and DLL hold code-page bytes: A umlaut, e acute, u umlaut.
    ASSERT_EQ(::GetACP(), 1252u) << "the prefix's ANSI code page";
    const std::string second = "E2E Zweiter \xC4\xE9\xFC";
    WorkFolder folder;
    const std::string dll = folder.Make("c4otSDX.dll");
    const std::string secondDll = folder.File("\xC4rger \xE9t\xFC.dll");
    HANDLE file = ::CreateFileA(secondDll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    Unregister("TopSpeed ODBC Driver");
    Unregister(second);
    std::string xy;
    {
        TolvaneSession app(folder);
        ASSERT_NE(app.Window(), nullptr);
        app.Type(kPath, dll);
        app.Press(kAddDriver);
        Box box;
        ASSERT_TRUE(app.AnswerBox(box)) << "no message box";
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.text, "TopSpeed ODBC driver has been installed!");
        EXPECT_FALSE(box.icon);
        EXPECT_TRUE(app.FocusBecomes(kAddDriver)) << "the focus stays, on " << app.Focus();
        ExpectRegistered("TopSpeed ODBC Driver", dll);

        // A second name, with trailing spaces that neither key nor entry
        // keeps; its code-page bytes reach the registry unchanged.
        app.Type(kName, second + "  ");
        app.Type(kPath, secondDll);
        app.Press(kAddDriver);
        ASSERT_TRUE(app.AnswerBox(box));
        EXPECT_EQ(box.text, "TopSpeed ODBC driver has been installed!");
        ExpectRegistered(second, secondDll);
        ExpectRegistered("TopSpeed ODBC Driver", dll);
        HKEY key = nullptr;
        EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                                  L"SOFTWARE\\ODBC\\ODBCINST.INI\\E2E Zweiter \u00C4\u00E9\u00FC",
                                  0, KEY_READ | KEY_WOW64_32KEY, &key),
                  ERROR_SUCCESS)
            << "the key's name read as cp1252";
        if (key != nullptr) ::RegCloseKey(key);

        app.Press(kRunAdminBox);
        ASSERT_TRUE(WaitFor([&] { return app.Checked(kRunAdminBox); }));
        ASSERT_TRUE(app.Close());
        std::string ini = folder.Read("Tolvane.INI");
        xy = PositionLines(ini);
        EXPECT_EQ(ini, Settings(xy, secondDll, second, "1"));
    }
    RECT first{};
    {
        TolvaneSession app(folder);
        ASSERT_NE(app.Window(), nullptr);
        EXPECT_EQ(app.Text(kPath), secondDll);
        EXPECT_EQ(app.Text(kName), second);
        EXPECT_TRUE(app.Checked(kRunAdminBox));
        ::GetWindowRect(app.Window(), &first);
        ASSERT_TRUE(app.Close());
        EXPECT_EQ(PositionLines(folder.Read("Tolvane.INI")), xy) << "the window does not creep";
    }
}

}  // namespace
