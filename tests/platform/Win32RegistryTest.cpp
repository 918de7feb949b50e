// The registry adapter against Wine's real registry: values land in the
// view of 32-bit programs with exactly the bytes the driver manager reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/Win32Registry.h"
#include "tests/WinTestSupport.h"

namespace tolvane::win32 {
namespace {

const std::string kBase = "SOFTWARE\\ODBC\\ODBCINST.INI\\";

using testing::Is64BitWindows;
using testing::RawValue;
using testing::ReadRaw;
using testing::Sz;

TEST(Win32Registry, WritesLandInTheViewOf32BitProgramsWithTheirExactBytes) {
    Win32Registry registry;
    const std::string key = kBase + "Tolvane Adapter View";
    ASSERT_EQ(registry.WriteValue(RegRoot::LocalMachine, key, "Driver",
                                  StringValue("C:\\d\\c4otSDX.dll")),
              ERROR_SUCCESS);
    ASSERT_EQ(registry.WriteValue(RegRoot::LocalMachine, key, "UsageCount", DwordValue(1)),
              ERROR_SUCCESS);

    RawValue sz = ReadRaw(key, "Driver", KEY_WOW64_32KEY);
    ASSERT_TRUE(sz.found);
    EXPECT_EQ(sz.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(sz.data, Sz("C:\\d\\c4otSDX.dll"));  // with its terminating zero
    RawValue dword = ReadRaw(key, "UsageCount", KEY_WOW64_32KEY);
    ASSERT_TRUE(dword.found);
    EXPECT_EQ(dword.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(dword.data, (std::vector<BYTE>{1, 0, 0, 0}));

    if (Is64BitWindows()) {
        // On 64-bit Windows: under Wow6432Node, and not in the 64-bit view.
        const std::string wow = "SOFTWARE\\Wow6432Node\\ODBC\\ODBCINST.INI\\Tolvane Adapter View";
        RawValue seen = ReadRaw(wow, "Driver", KEY_WOW64_64KEY);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.data, Sz("C:\\d\\c4otSDX.dll"));
        EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_64KEY).found);
    }
}

TEST(Win32Registry, CreatesMissingParentsAndOverwritesValues) {
    Win32Registry registry;
    const std::string key = kBase + "Tolvane Adapter Deep\\One\\Two";
    ASSERT_EQ(registry.WriteValue(RegRoot::LocalMachine, key, "APILevel", StringValue("1")),
              ERROR_SUCCESS);
    ASSERT_EQ(registry.WriteValue(RegRoot::LocalMachine, key, "APILevel", StringValue("2")),
              ERROR_SUCCESS);
    RawValue raw = ReadRaw(key, "APILevel", KEY_WOW64_32KEY);
    ASSERT_TRUE(raw.found);
    EXPECT_EQ(raw.data, Sz("2"));
}

TEST(Win32Registry, DropsTrailingSpacesOfKeyAndValueName) {
    Win32Registry registry;
    ASSERT_EQ(registry.WriteValue(RegRoot::LocalMachine, kBase + " Tolvane Adapter Spaces  ",
                                  "Setup  ", StringValue("x")),
              ERROR_SUCCESS);
    // Leading spaces stay, trailing ones go.
    EXPECT_TRUE(ReadRaw(kBase + " Tolvane Adapter Spaces", "Setup", KEY_WOW64_32KEY).found);
    EXPECT_FALSE(ReadRaw(kBase + "Tolvane Adapter Spaces", "Setup", KEY_WOW64_32KEY).found);
}

TEST(Win32Registry, ReportsTheStatusOfAFailedWrite) {
    Win32Registry registry;
    // No such predefined key: the system's own status comes back.
    auto bogus = static_cast<RegRoot>(0x80000099u);
    EXPECT_EQ(
        registry.WriteValue(bogus, kBase + "Tolvane Adapter Fail", "Driver", StringValue("x")),
        ERROR_INVALID_HANDLE);
}

TEST(Win32Registry, ReadsBackWhatItWroteInTheViewAsked) {
    Win32Registry registry;
    const std::string key = kBase + "Tolvane Adapter Read";
    ASSERT_EQ(registry.WriteValue(RegRoot::LocalMachine, key, "FileExtns", StringValue("*.tps")),
              ERROR_SUCCESS);
    auto got =
        registry.ReadValue(RegRoot::LocalMachine, key, "FileExtns", KEY_READ | KEY_WOW64_32KEY);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->type, RegType::String);
    EXPECT_EQ(got->data, Sz("*.tps"));
    EXPECT_FALSE(registry.ReadValue(RegRoot::LocalMachine, key, "Missing", KEY_READ).has_value());
    EXPECT_FALSE(registry.ReadValue(RegRoot::LocalMachine, key + "\\Missing", "FileExtns", KEY_READ)
                     .has_value());
    if (Is64BitWindows()) {
        EXPECT_FALSE(
            registry.ReadValue(RegRoot::LocalMachine, key, "FileExtns", KEY_READ | KEY_WOW64_64KEY)
                .has_value());
    }
}

// The views a 32-bit program reaches by name; a key of its own for each test.
class Win32RegistryViews : public ::testing::Test {
  protected:
    void TearDown() override {
        for (RegView view : {RegView::Bits32, RegView::Bits64}) {
            registry.DeleteKey(view, RegRoot::LocalMachine, key);
        }
    }
    Win32Registry registry;
    const std::string key = kBase + "Tolvane Adapter " +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(Win32RegistryViews, SeparateViewsExactlyOn64BitWindows) {
    EXPECT_EQ(registry.HasSeparateViews(), Is64BitWindows());
}

TEST_F(Win32RegistryViews, TheViewsAreApartOn64BitWindowsAndOneOn32Bit) {
    ASSERT_EQ(registry.SetValue(RegView::Bits64, RegRoot::LocalMachine, key, "Driver",
                                StringValue("C:\\x64\\d.dll")),
              ERROR_SUCCESS);
    RegistryValue got;
    if (Is64BitWindows()) {
        // Written in the 64-bit view: under the plain path there, and not in
        // the 32-bit view, which is also this 32-bit process's own.
        RawValue raw = ReadRaw(key, "Driver", KEY_WOW64_64KEY);
        ASSERT_TRUE(raw.found);
        EXPECT_EQ(raw.data, Sz("C:\\x64\\d.dll"));
        EXPECT_EQ(registry.GetValue(RegView::Bits32, RegRoot::LocalMachine, key, "Driver", got),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(registry.GetValue(RegView::Native, RegRoot::LocalMachine, key, "Driver", got),
                  ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(registry.SetValue(RegView::Bits32, RegRoot::LocalMachine, key, "Driver",
                                    StringValue("C:\\x86\\d.dll")),
                  ERROR_SUCCESS);
        ASSERT_EQ(registry.GetValue(RegView::Bits64, RegRoot::LocalMachine, key, "Driver", got),
                  ERROR_SUCCESS);
        EXPECT_EQ(got.data, Sz("C:\\x64\\d.dll"));
        ASSERT_EQ(registry.GetValue(RegView::Native, RegRoot::LocalMachine, key, "Driver", got),
                  ERROR_SUCCESS);
        EXPECT_EQ(got.data, Sz("C:\\x86\\d.dll"));
    } else {
        // One view, which every choice reaches.
        for (RegView view : {RegView::Native, RegView::Bits32, RegView::Bits64}) {
            got = RegistryValue{};
            ASSERT_EQ(registry.GetValue(view, RegRoot::LocalMachine, key, "Driver", got),
                      ERROR_SUCCESS);
            EXPECT_EQ(got.type, RegType::String);
            EXPECT_EQ(got.data, Sz("C:\\x64\\d.dll"));
        }
    }
}

TEST_F(Win32RegistryViews, ValuesComeBackWithTheirTypesAndBytesAndNamesAsGiven) {
    const std::vector<NamedValue> written = {
        {"", StringValue("default")},
        {"Driver ", StringValue("C:\\d.dll ")},  // spaces kept: callers trim
        {"UsageCount", DwordValue(3)},
        {"Binary", {RegType::Binary, {0, 1, 2, 0xFF}}},
        {"Empty", {RegType::Binary, {}}},
        {"Long", StringValue(std::string(5000, 'x'), RegType::ExpandString)},
    };
    for (const NamedValue& v : written) {
        ASSERT_EQ(registry.SetValue(RegView::Bits32, RegRoot::LocalMachine, key, v.name, v.value),
                  ERROR_SUCCESS)
            << v.name;
    }
    for (const NamedValue& v : written) {
        RegistryValue got;
        ASSERT_EQ(registry.GetValue(RegView::Bits32, RegRoot::LocalMachine, key, v.name, got),
                  ERROR_SUCCESS)
            << v.name;
        EXPECT_EQ(got.type, v.value.type) << v.name;
        EXPECT_EQ(got.data, v.value.data) << v.name;
    }
    EXPECT_TRUE(ReadRaw(key, "Driver ").found);

    std::vector<NamedValue> listed;
    ASSERT_EQ(registry.ListValues(RegView::Bits32, RegRoot::LocalMachine, key, listed),
              ERROR_SUCCESS);
    ASSERT_EQ(listed.size(), written.size());
    for (const NamedValue& v : written) {
        auto at = std::find_if(listed.begin(), listed.end(),
                               [&](const NamedValue& l) { return l.name == v.name; });
        ASSERT_NE(at, listed.end()) << v.name;
        EXPECT_EQ(at->value.type, v.value.type) << v.name;
        EXPECT_EQ(at->value.data, v.value.data) << v.name;
    }
}

TEST_F(Win32RegistryViews, SubkeysAreListedByNameAndMissingKeysGiveFileNotFound) {
    const std::string longName(100, 'k');  // Wine takes ANSI paths up to 260 characters
    for (const std::string& sub : {std::string("Alpha"), std::string("Beta Two"), longName}) {
        ASSERT_EQ(registry.SetValue(RegView::Bits32, RegRoot::LocalMachine, key + "\\" + sub, "v",
                                    DwordValue(1)),
                  ERROR_SUCCESS);
    }
    ASSERT_EQ(registry.SetValue(RegView::Bits32, RegRoot::LocalMachine, key + "\\Alpha\\Deep", "v",
                                DwordValue(1)),
              ERROR_SUCCESS);
    std::vector<std::string> names;
    ASSERT_EQ(registry.ListSubkeys(RegView::Bits32, RegRoot::LocalMachine, key, names),
              ERROR_SUCCESS);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta Two", longName}));

    std::vector<NamedValue> values;
    EXPECT_EQ(registry.ListValues(RegView::Bits32, RegRoot::LocalMachine, key, values),
              ERROR_SUCCESS);
    EXPECT_TRUE(values.empty());

    const std::string missing = key + "\\Missing";
    RegistryValue got;
    EXPECT_EQ(registry.ListSubkeys(RegView::Bits32, RegRoot::LocalMachine, missing, names),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.ListValues(RegView::Bits32, RegRoot::LocalMachine, missing, values),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.GetValue(RegView::Bits32, RegRoot::LocalMachine, missing, "v", got),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.GetValue(RegView::Bits32, RegRoot::LocalMachine, key, "missing", got),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, missing, "v"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, missing),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32RegistryViews, DeleteValueRemovesOnlyThatValue) {
    for (const char* name : {"Driver", "Setup"}) {
        ASSERT_EQ(
            registry.SetValue(RegView::Bits32, RegRoot::LocalMachine, key, name, StringValue("x")),
            ERROR_SUCCESS);
    }
    EXPECT_EQ(registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, key, "Driver"),
              ERROR_SUCCESS);
    EXPECT_FALSE(ReadRaw(key, "Driver").found);
    EXPECT_TRUE(ReadRaw(key, "Setup").found);
    EXPECT_EQ(registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, key, "Driver"),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32RegistryViews, DeleteKeyTakesTheTreeInItsViewOnly) {
    for (RegView view : {RegView::Bits32, RegView::Bits64}) {
        for (const std::string& sub :
             {std::string(), std::string("\\A"), std::string("\\A\\B\\C"), std::string("\\D")}) {
            ASSERT_EQ(registry.SetValue(view, RegRoot::LocalMachine, key + sub, "Driver",
                                        StringValue(sub)),
                      ERROR_SUCCESS);
        }
    }
    ASSERT_EQ(registry.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, key), ERROR_SUCCESS);
    std::vector<std::string> names;
    EXPECT_EQ(registry.ListSubkeys(RegView::Bits32, RegRoot::LocalMachine, key, names),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_32KEY).found);
    if (Is64BitWindows()) {
        // The 64-bit view's own tree is untouched.
        EXPECT_TRUE(ReadRaw(key + "\\A\\B\\C", "Driver", KEY_WOW64_64KEY).found);
        ASSERT_EQ(registry.DeleteKey(RegView::Bits64, RegRoot::LocalMachine, key), ERROR_SUCCESS);
        EXPECT_FALSE(ReadRaw(key, "Driver", KEY_WOW64_64KEY).found);
    }
    EXPECT_EQ(registry.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32RegistryViews, UserKeysAreReachedToo) {
    const std::string userKey = "Software\\Tolvane Adapter User";
    ASSERT_EQ(registry.SetValue(RegView::Native, RegRoot::CurrentUser, userKey, "Dsn",
                                StringValue("TopSpeed ODBC Driver")),
              ERROR_SUCCESS);
    HKEY k = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    ::RegCloseKey(k);
    EXPECT_EQ(registry.DeleteKey(RegView::Native, RegRoot::CurrentUser, userKey), ERROR_SUCCESS);
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
}

TEST_F(Win32RegistryViews, EveryCallReturnsTheStatusTheSystemRefusedWith) {
    // No such predefined key: each call passes the system's own status on.
    auto bogus = static_cast<RegRoot>(0x80000099u);
    RegistryValue value;
    std::vector<std::string> names;
    std::vector<NamedValue> values;
    EXPECT_EQ(registry.SetValue(RegView::Bits32, bogus, key, "v", DwordValue(1)),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.GetValue(RegView::Bits32, bogus, key, "v", value), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.ListSubkeys(RegView::Bits32, bogus, key, names), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.ListValues(RegView::Bits32, bogus, key, values), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.DeleteValue(RegView::Bits32, bogus, key, "v"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.DeleteKey(RegView::Bits32, bogus, key), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace tolvane::win32
