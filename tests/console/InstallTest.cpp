#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>

#include "odbc/Doctor.h"
#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;

// What install prints for a driver it wrote where nothing was.
std::string Fresh(const std::string& name, const std::string& path,
                  const std::string& verb = "Installed") {
    return verb + " \"" + name + "\" in the 32-bit registry view:\n" +
           "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\" + name + "\n" +
           "    Driver: missing -> REG_SZ \"" + path + "\"\n" + "    Setup: missing -> REG_SZ \"" +
           path + "\"\n" + "    APILevel: missing -> REG_SZ \"1\"\n" +
           "    ConnectFunctions: missing -> REG_SZ \"YYN\"\n" +
           "    FileExtns: missing -> REG_SZ \"*.tps\"\n" +
           "    UsageCount: missing -> REG_DWORD 0x1\n" + "HKLM\\SOFTWARE\\Tolvane\\Shares\n" +
           "    " + name + ": missing -> REG_DWORD 0x1\n" +
           "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n" + "    " + name +
           ": missing -> REG_SZ \"Installed\"\n";
}

const std::string kUnchanged =
    "\"TopSpeed ODBC Driver\" is installed in the 32-bit registry view as asked: unchanged.\n";

void Nothing(sim::SimPlatform&) {}

// Another installer's registration of an older DLL, with a value of its
// own, and another driver beside it.
void OldRegistration(sim::SimPlatform& p) {
    Register(p.registry, RegView::Bits32, kTopSpeed, "D:\\Old\\c4otSDX.dll");
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "CPTimeout", Sz("60"));
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers, "SQL Server", Sz("Installed"));
}

// No ODBC keys at all: install creates every key it writes in.
void Empty(sim::SimPlatform& p) {
    p.registry.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, "SOFTWARE\\ODBC");
}

// Key paths may hold 255 characters: "SOFTWARE\\ODBC\\ODBCINST.INI\\" leaves 228.
const std::string kLongest = std::string(227, 'n') + "x";
const std::string kTooLong = kLongest + "y";
// 120 Cyrillic letters: 240 bytes of UTF-8, 120 characters of a key name.
std::string Cyrillic(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xD0\x94";  // Д
    return s;
}

using InstallTable = CommandTable;

TEST_P(InstallTable, ChecksWritesReadsBackAndTells) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, InstallTable,
    ::testing::Values(
        CommandCase{"a 32-bit DLL goes into the 32-bit view only, with a share recorded",
                    {"install", "--dll", kDll},
                    Nothing,
                    0,
                    Fresh(kTopSpeed, kDll),
                    "",
                    [](sim::SimRegistry& r) { Installed(r, kTopSpeed, kDll); }},
        CommandCase{"a path relative to the working directory is written absolute",
                    {"install", "--name", "Mine  ", "--dll", "..\\Drivers\\.\\c4otSDX.dll  "},
                    Nothing,
                    0,
                    Fresh("Mine", kDll),
                    "",
                    [](sim::SimRegistry& r) { Installed(r, "Mine", kDll); }},
        CommandCase{"a path from the drive's root",
                    {"--dll", "\\Drivers\\c4otSDX.dll", "install"},
                    Nothing,
                    0,
                    Fresh(kTopSpeed, kDll),
                    "",
                    [](sim::SimRegistry& r) { Installed(r, kTopSpeed, kDll); }},
        CommandCase{"environment variables in the path are expanded and written expanded",
                    {"install", "--dll", "%DRIVERS%\\c4otSDX.dll"},
                    [](sim::SimPlatform& p) { p.system.environment["drivers"] = "C:\\Drivers"; },
                    0,
                    Fresh(kTopSpeed, kDll),
                    "",
                    [](sim::SimRegistry& r) { Installed(r, kTopSpeed, kDll); }},
        CommandCase{"a second run finds everything right and changes nothing",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); },
                    0,
                    kUnchanged,
                    "",
                    nullptr},
        CommandCase{"a path in another case, or a REG_EXPAND_SZ that expands to it, is the same",
                    {"install", "--dll", "c:\\drivers\\C4OTSDX.DLL"},
                    [](sim::SimPlatform& p) {
                        Installed(p.registry, kTopSpeed, kDll);
                        p.system.environment["DRIVERS"] = "C:\\Drivers";
                        p.registry.Set(
                            RegView::Bits32, RegRoot::LocalMachine, kKey, "Driver",
                            StringValue("%drivers%\\c4otSDX.dll", RegType::ExpandString));
                    },
                    0,
                    kUnchanged,
                    "",
                    nullptr},
        CommandCase{
            "another installer's registration: its values and drivers stay, the count grows",
            {"install", "--dll", kDll},
            OldRegistration,
            0,
            "Installed \"TopSpeed ODBC Driver\" in the 32-bit registry view:\n"
            "HKLM\\" +
                kKey +
                "\n"
                "    Driver: REG_SZ \"D:\\Old\\c4otSDX.dll\" -> REG_SZ "
                "\"C:\\Drivers\\c4otSDX.dll\"\n"
                "    Setup: REG_SZ \"D:\\Old\\c4otSDX.dll\" -> REG_SZ "
                "\"C:\\Drivers\\c4otSDX.dll\"\n"
                "    UsageCount: REG_DWORD 0x1 -> REG_DWORD 0x2\n"
                "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                "    TopSpeed ODBC Driver: missing -> REG_DWORD 0x1\n",
            "",
            [](sim::SimRegistry& r) {
                Installed(r, kTopSpeed, kDll);
                r.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount", DwordValue(2));
            }},
        CommandCase{"a name in UTF-8 is written as it is",
                    {"install", "--name", "Pilote Caf\xC3\xA9", "--dll", kDll},
                    Nothing,
                    0,
                    Fresh("Pilote Caf\xC3\xA9", kDll),
                    "",
                    [](sim::SimRegistry& r) { Installed(r, "Pilote Caf\xC3\xA9", kDll); }},
        CommandCase{"120 Cyrillic letters: 240 bytes, but a key path of 147 characters",
                    {"install", "--name", Cyrillic(120), "--dll", kDll},
                    Nothing,
                    0,
                    Fresh(Cyrillic(120), kDll),
                    "",
                    [](sim::SimRegistry& r) { Installed(r, Cyrillic(120), kDll); }},
        CommandCase{"a 32-bit machine has one view",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) { p.registry.bits64 = false; },
                    0,
                    Fresh(kTopSpeed, kDll),
                    "",
                    [](sim::SimRegistry& r) {
                        Register(r, RegView::Bits64, kTopSpeed, kDll);
                        Share(r, kTopSpeed);
                    }},
        CommandCase{"a dry run checks and tells, and writes nothing",
                    {"install", "--dry-run", "--dll", kDll},
                    Nothing,
                    0,
                    Fresh(kTopSpeed, kDll, "Would install") + "Dry run: nothing was written.\n",
                    "",
                    nullptr},
        CommandCase{"an empty name",
                    {"install", "--name", "  ", "--dll", kDll},
                    Nothing,
                    2,
                    "",
                    "error: the driver name is empty\n",
                    nullptr},
        CommandCase{"a name with a backslash",
                    {"install", "--name", "Top\\Speed", "--dll", kDll},
                    Nothing,
                    2,
                    "",
                    "error: \"Top\\Speed\" cannot be a driver name: it holds a backslash, which "
                    "would make it a key below another key\n",
                    nullptr},
        CommandCase{"the driver manager's own key",
                    {"install", "--name", "odbc drivers ", "--dll", kDll},
                    Nothing,
                    2,
                    "",
                    "error: \"odbc drivers \" cannot be a driver name: it is the name of the "
                    "driver manager's own key \"ODBC Drivers\"\n",
                    nullptr},
        CommandCase{"the longest name whose key path holds 255 characters",
                    {"install", "--name", kLongest, "--dll", kDll},
                    Nothing,
                    0,
                    Fresh(kLongest, kDll),
                    "",
                    [](sim::SimRegistry& r) { Installed(r, kLongest, kDll); }},
        CommandCase{"one character more",
                    {"install", "--name", kTooLong, "--dll", kDll},
                    Nothing,
                    2,
                    "",
                    "error: \"" + kTooLong +
                        "\" cannot be a driver name: its key path "
                        "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\... would be 256 characters long, "
                        "more than the 255 that install allows\n",
                    nullptr},
        CommandCase{"a name with a line break is shown escaped",
                    {"install", "--name", "Two\nLines\\", "--dll", kDll},
                    Nothing,
                    2,
                    "",
                    "error: \"Two\\nLines\\\" cannot be a driver name: it holds a backslash, "
                    "which would make it a key below another key\n",
                    nullptr},
        CommandCase{"a translator's key",
                    {"install", "--name", "MS Code Page Translator", "--dll", kDll},
                    [](sim::SimPlatform& p) {
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                                       std::string(kOdbcInst) + "\\MS Code Page Translator",
                                       "Translator", Sz("C:\\Windows\\mscpxl32.dll"));
                    },
                    2,
                    "",
                    "error: HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\MS Code Page Translator is an "
                    "ODBC translator's key, not a driver's; nothing was written\n",
                    nullptr},
        CommandCase{"a name that \"ODBC Translators\" lists",
                    {"install", "--name", "Listed Translator", "--dll", kDll},
                    [](sim::SimPlatform& p) {
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                                       std::string(kOdbcInst) + "\\ODBC Translators",
                                       "Listed Translator", Sz("Installed"));
                    },
                    2,
                    "",
                    "error: HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Listed Translator is an ODBC "
                    "translator's key, not a driver's; nothing was written\n",
                    nullptr},
        CommandCase{"an empty path",
                    {"install", "--dll", " "},
                    Nothing,
                    2,
                    "",
                    "error: the DLL path is empty\n",
                    nullptr},
        CommandCase{"a missing file",
                    {"install", "--dll", "none.dll"},
                    Nothing,
                    2,
                    "",
                    "error: The DLL C:\\Work\\none.dll does not exist.\n",
                    nullptr},
        CommandCase{"a folder",
                    {"install", "--dll", "C:\\Drivers\\"},
                    Nothing,
                    2,
                    "",
                    "error: C:\\Drivers\\ is a folder, not a DLL.\n",
                    nullptr},
        CommandCase{
            "a 64-bit DLL",
            {"install", "--dll", kDll64},
            Nothing,
            2,
            "",
            "error: C:\\Drivers\\c4otSDX64.dll is built for x64, not x86: the 32-bit driver "
            "manager cannot load it.\n",
            nullptr},
        CommandCase{"a 32-bit program",
                    {"install", "--dll", kExe},
                    Nothing,
                    2,
                    "",
                    "error: C:\\Drivers\\setup.exe is a program, not a DLL.\n",
                    nullptr},
        CommandCase{"a file that is no PE image",
                    {"install", "--dll", kText},
                    Nothing,
                    2,
                    "",
                    "error: C:\\Drivers\\readme.txt is not a Windows DLL.\n",
                    nullptr},
        CommandCase{"a DLL cut inside its section's raw data, which the loader refuses",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) { p.files.AddFile(kDll, CutDriverFile()); },
                    2,
                    "",
                    "error: C:\\Drivers\\c4otSDX.dll is damaged: the raw data of section "
                    "\".tables\" runs past the end of the file, to 0xC00 of its 0x400 bytes. The "
                    "loader refuses to map it, so no program can load it.\n",
                    nullptr},
        CommandCase{"a DLL cut inside its section table, as a copy cut short leaves it",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) {
                        std::vector<std::uint8_t> b = DriverFile(0x014C);
                        PeLayout l;
                        WritePe(PeRecipe{}, &l);
                        b.resize(l.sectionHeader + 8);
                        p.files.AddFile(kDll, b);
                    },
                    2,
                    "",
                    "error: C:\\Drivers\\c4otSDX.dll is damaged: the section table runs past the "
                    "end of the file. The loader refuses to map it, so no program can load it.\n",
                    nullptr},
        CommandCase{"a 16-bit DLL",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) { p.files.AddFile(kDll, NeDllFile()); },
                    2,
                    "",
                    "error: C:\\Drivers\\c4otSDX.dll is a 16-bit DLL, which no 32-bit or 64-bit "
                    "program can load.\n",
                    nullptr},
        CommandCase{"a file that cannot be read, with the system's reason",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) { p.files.MarkUnreadable(kDll); },
                    2,
                    "",
                    "error: C:\\Drivers\\c4otSDX.dll cannot be read: Access is denied.\n",
                    nullptr},
        CommandCase{"a path the system refuses as too long: its reason, not \"does not exist\"",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) { p.files.FailPath(kDll, 206); },
                    2,
                    "",
                    "error: The DLL C:\\Drivers\\c4otSDX.dll cannot be reached: The filename or "
                    "extension is too long.\n",
                    nullptr},
        CommandCase{"a refused read before writing writes nothing",
                    {"install", "--dll", kDll},
                    // The first read looks for a stopped run's record.
                    [](sim::SimPlatform& p) { p.registry.FailNth(sim::SimRegOp::Get, 2); },
                    3,
                    "",
                    "error: reading the registration of \"TopSpeed ODBC Driver\": Access is "
                    "denied.\n",
                    nullptr},
        CommandCase{"another run holds the writers' lock: a clear message, nothing written",
                    {"install", "--dll", kDll},
                    [](sim::SimPlatform& p) { p.system.writersLockBusy = true; },
                    3,
                    "",
                    "error: another run of TolvaneCmd or Tolvane has been writing the registry "
                    "for 30 seconds and has not finished; nothing was written. Run this command "
                    "again later.\n",
                    nullptr}));

// The usage count install leaves, by what it finds: the installer API's
// rule (each installation adds one, a key without a count is one), with
// one share at most for this program.
struct CountCase {
    const char* what;
    bool key;                            // the driver's key with Driver is there
    std::optional<RegistryValue> count;  // its UsageCount
    bool share;                          // this program's share is recorded
    std::uint32_t expected;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }

class UsageCount : public ConsoleFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(UsageCount, HoldsOneShare) {
    const CountCase& c = GetParam();
    if (c.key) {
        Register(registry, RegView::Bits32, kTopSpeed, kDll);
        registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount");
        if (c.count)
            registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount", *c.count);
    }
    if (c.share) Share(registry, kTopSpeed);
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0) << err;
    EXPECT_EQ(registry.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount") != nullptr
                  ? *registry.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount")
                  : RegistryValue{},
              DwordValue(c.expected));
    const RegistryValue* share =
        registry.Find(RegView::Bits32, RegRoot::LocalMachine, kShares, kTopSpeed);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(*share, DwordValue(1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageCount,
    ::testing::Values(
        CountCase{"a new key", false, std::nullopt, false, 1},
        CountCase{"a stale share of a key that is gone", false, std::nullopt, true, 1},
        CountCase{"another installation", true, DwordValue(1), false, 2},
        CountCase{"two others", true, DwordValue(2), false, 3},
        CountCase{"a key without a count is one installation", true, std::nullopt, false, 2},
        CountCase{"a count of 0", true, DwordValue(0), false, 1},
        CountCase{"a count that is text", true, Sz("3"), false, 1},
        CountCase{"a count of 0 with the share held", true, DwordValue(0), true, 1},
        CountCase{"the share already held: the count stays", true, DwordValue(3), true, 3},
        CountCase{"the highest count stays", true, DwordValue(0xFFFFFFFFu), false, 0xFFFFFFFFu}));

TEST_F(UsageCount, AKeyWithoutDriverIsNoInstallation) {
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount", DwordValue(5));
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0) << err;
    EXPECT_EQ(*registry.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount"),
              DwordValue(1));
}

// A failure at any write, deletion or read-back leaves the registry as
// install found it: empty, fresh, or with another installer's registration.
struct Start {
    const char* what;
    Setup before;
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.what; }

class InstallRollback : public ConsoleFixture, public ::testing::WithParamInterface<Start> {};

TEST_P(InstallRollback, PutsEveryValueBackAfterAFailureAtAnyStep) {
    int failures = 0;
    for (sim::SimRegOp op : {sim::SimRegOp::Set, sim::SimRegOp::DeleteValue, sim::SimRegOp::Get}) {
        for (int n = 1;; ++n) {
            sim::SimPlatform fresh;
            ScopedServices installed(fresh.AsServices());
            fresh.files.AddFolder("C:\\Drivers");
            fresh.files.AddFile(kDll, DriverFile(0x014C));
            fresh.registry.AddKey(RegView::Bits32, RegRoot::LocalMachine, kDrivers);
            GetParam().before(fresh);
            const std::string before = fresh.registry.Dump();
            fresh.registry.FailNth(op, n);
            console::Output output;
            const int code = console::Run({"install", "--dll", kDll}, output);
            if (fresh.registry.counts[op] < n) {
                EXPECT_EQ(code, 0) << output.err;
                break;
            }
            SCOPED_TRACE(std::string("call ") + std::to_string(n) + " of kind " +
                         std::to_string(static_cast<int>(op)));
            // The machine's PATH and the user's, read to judge the DLL as
            // check does: a refused read is a PATH without folders there
            // too, and the install goes on, whole.
            std::vector<sim::SimRegistryCall> gets;
            for (const auto& call : fresh.registry.calls) {
                if (call.op == op) gets.push_back(call);
            }
            if (op == sim::SimRegOp::Get && gets.size() >= static_cast<std::size_t>(n) &&
                (gets[n - 1].path == kMachineEnvironmentKey ||
                 gets[n - 1].path == kUserEnvironmentKey)) {
                EXPECT_EQ(code, 0) << output.err;
                EXPECT_EQ(output.out.rfind("Installed", 0), 0u) << output.out;
                continue;
            }
            ++failures;
            EXPECT_EQ(code, 3);
            EXPECT_EQ(output.out, "");
            EXPECT_NE(output.err.find(": Error 5"), std::string::npos) << output.err;
            const bool reading = output.err.rfind("error: reading the registration", 0) == 0 ||
                                 output.err.rfind("error: reading the keys", 0) == 0 ||
                                 output.err.rfind("error: taking back the changes", 0) == 0;
            EXPECT_TRUE(reading || output.err.find("Nothing was changed") != std::string::npos)
                << output.err;
            EXPECT_EQ(fresh.registry.Dump(), before);
        }
    }
    EXPECT_GT(failures, 8);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, InstallRollback,
    ::testing::Values(Start{"no ODBC keys at all", Empty}, Start{"a fresh machine", Nothing},
                      Start{"another installer's registration", OldRegistration}));

TEST_F(InstallRollback, AReadBackThatDiffersIsAFailure) {
    registry.TamperReads(kKey, "Setup", Sz("C:\\Elsewhere\\c4otSDX.dll"));
    const std::string before = registry.Dump();
    EXPECT_EQ(Run({"install", "--dll", kDll}), 3);
    EXPECT_EQ(err, "error: reading back \"Setup\" in HKLM\\" + kKey +
                       ": it holds REG_SZ \"C:\\Elsewhere\\c4otSDX.dll\", not REG_SZ "
                       "\"C:\\Drivers\\c4otSDX.dll\"\n"
                       "Nothing was changed: every value was put back as it was.\n");
    EXPECT_EQ(registry.Dump(), before);
}

TEST_F(InstallRollback, TheWriteThatFailedIsNotPutBack) {
    // No administrator: every write into the driver's key is refused. The
    // entry, taken away first, comes back; nothing else was changed.
    OldRegistration(*this);
    const std::string before = registry.Dump();
    registry.FailKey(sim::SimRegOp::Set, kKey);
    EXPECT_EQ(Run({"install", "--dll", kDll}), 3);
    EXPECT_EQ(err, "error: writing \"Driver\" in HKLM\\" + kKey +
                       ": Access is denied.\n"
                       "Nothing was changed: every value was put back as it was.\n");
    EXPECT_EQ(registry.Dump(), before);
}

TEST_F(InstallRollback, SaysWhatCouldNotBePutBack) {
    OldRegistration(*this);
    // After the record, Driver, Setup and the record of the count: UsageCount.
    registry.FailNth(sim::SimRegOp::Set, 5);
    registry.FailNth(sim::SimRegOp::Set, 7);  // putting back Driver, after Setup
    EXPECT_EQ(Run({"install", "--dll", kDll}), 3);
    EXPECT_EQ(err, "error: writing \"UsageCount\" in HKLM\\" + kKey +
                       ": Access is denied.\n"
                       "error: putting back \"Driver\" in HKLM\\" +
                       kKey +
                       " (REG_SZ \"D:\\Old\\c4otSDX.dll\"): Access is denied.\n"
                       "The registration may be left half-done: what is named above was not put "
                       "back; the next run of TolvaneCmd or Tolvane puts it back.\n");
}

TEST_F(InstallRollback, SaysWhenAKeyItCreatedCannotBeDeleted) {
    registry.FailNth(sim::SimRegOp::Set, 4);  // after the record, Driver and Setup
    registry.FailKey(sim::SimRegOp::DeleteKey, kKey);
    EXPECT_EQ(Run({"install", "--dll", kDll}), 3);
    EXPECT_EQ(err, "error: writing \"APILevel\" in HKLM\\" + kKey +
                       ": Access is denied.\n"
                       "error: deleting the key it created, HKLM\\" +
                       kKey +
                       ": Access is denied.\n"
                       "The registration may be left half-done: what is named above was not put "
                       "back; the next run of TolvaneCmd or Tolvane puts it back.\n");
}

// A registry in which another install adds its entry to "ODBC Drivers" as
// soon as this one has written its own.
class RacingRegistry : public sim::SimRegistry {
  public:
    std::int32_t SetValue(RegView view, RegRoot root, const std::string& keyPath,
                          const std::string& name, const RegistryValue& value) override {
        std::int32_t status = sim::SimRegistry::SetValue(view, root, keyPath, name, value);
        if (status == 0 && keyPath == kDrivers && name == kTopSpeed) {
            Register(*this, RegView::Bits32, "Other Driver", kDll);
        }
        return status;
    }
};

TEST(InstallRace, ARollbackKeepsWhatOthersWroteInAKeyItCreated) {
    sim::SimPlatform platform;
    RacingRegistry registry;
    Services services = platform.AsServices();
    services.registry = &registry;
    ScopedServices installed(services);
    platform.files.AddFile(kDll, DriverFile(0x014C));
    registry.TamperReads(kDrivers, kTopSpeed, Sz("Lost"));
    console::Output output;
    EXPECT_EQ(console::Run({"install", "--dll", kDll}, output), 3);
    EXPECT_NE(output.err.find("Nothing was changed"), std::string::npos) << output.err;
    EXPECT_EQ(registry.Find(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed), nullptr);
    ASSERT_NE(registry.Find(RegView::Bits32, RegRoot::LocalMachine, kDrivers, "Other Driver"),
              nullptr);
    EXPECT_FALSE(registry.KeyExists(RegView::Bits32, RegRoot::LocalMachine, kKey));
    EXPECT_FALSE(registry.KeyExists(RegView::Bits32, RegRoot::LocalMachine, kShares));
}

class InstallOrder : public ConsoleFixture {};

TEST_F(InstallOrder, ValuesFirstThenTheShareThenTheEntryAllReadBack) {
    log.Clear();
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0);
    const std::string key = "32 " + kKey + " ";
    const std::vector<std::string> names = {"Driver",           "Setup",     "APILevel",
                                            "ConnectFunctions", "FileExtns", "UsageCount"};
    std::vector<std::string> expected;
    for (const char* op : {"RegSet ", "RegGet "}) {
        for (const std::string& n : names) expected.push_back(op + key + n);
        expected.push_back(std::string(op) + "32 " + kShares + " " + kTopSpeed);
        expected.push_back(std::string(op) + "32 " + kDrivers + " " + kTopSpeed);
    }
    EXPECT_EQ(AfterTheRecord(log.Starting({"RegSet", "RegGet", "RegDelete"})), expected);
}

TEST_F(InstallOrder, AListedDriverWhoseValuesChangeIsUnlistedUntilTheLastWrite) {
    OldRegistration(*this);
    log.Clear();
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0);
    const std::string key = "RegSet 32 " + kKey + " ";
    EXPECT_EQ(
        AfterTheRecord(log.Starting({"RegSet", "RegDelete"})),
        (std::vector<std::string>{"RegDeleteValue 32 " + std::string(kDrivers) + " " + kTopSpeed,
                                  key + "Driver", key + "Setup", key + "UsageCount",
                                  "RegSet 32 " + std::string(kShares) + " " + kTopSpeed,
                                  "RegSet 32 " + std::string(kDrivers) + " " + kTopSpeed}));
}

TEST_F(InstallOrder, NothingToChangeWritesNothing) {
    Installed(registry, kTopSpeed, kDll);
    log.Clear();
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0);
    EXPECT_TRUE(log.Starting({"RegSet", "RegDelete"}).empty());
}

TEST_F(InstallOrder, TheWritersLockIsHeldForTheRunAndGivenBack) {
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0);
    EXPECT_EQ(system.writersLockWaits, std::vector<std::uint32_t>{30000});
    EXPECT_FALSE(system.writersLockHeld);
    system.writersLockBusy = true;
    registry.counts.clear();
    EXPECT_EQ(Run({"install", "--dll", kDll}), 3);
    EXPECT_TRUE(registry.counts.empty());  // not even read without the lock
}

using nlohmann::json;

TEST_F(InstallOrder, JsonSaysWhatChangedWithTheValuesBeforeAndAfter) {
    OldRegistration(*this);
    ASSERT_EQ(Run({"install", "--dll", kDll, "--json"}), 0) << err;
    EXPECT_TRUE(isJson);
    const nlohmann::json doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc["command"], "install");
    EXPECT_EQ(doc["name"], kTopSpeed);
    EXPECT_EQ(doc["view"], "32-bit");
    EXPECT_EQ(doc["dll"], kDll);
    EXPECT_EQ(doc["dryRun"], false);
    EXPECT_EQ(doc["changed"], true);
    EXPECT_EQ(doc["usageCount"], 2);
    const nlohmann::json sz = {{"type", "REG_SZ"}, {"data", kDll}};
    EXPECT_EQ(doc["values"][0],
              (nlohmann::json{{"key", "HKLM\\" + kKey},
                              {"view", "32-bit"},
                              {"name", "Driver"},
                              {"before", {{"type", "REG_SZ"}, {"data", "D:\\Old\\c4otSDX.dll"}}},
                              {"after", sz},
                              {"changed", true}}));
    EXPECT_EQ(doc["values"][2]["changed"], false);  // APILevel
    EXPECT_EQ(doc["values"][5]["after"], (nlohmann::json{{"type", "REG_DWORD"}, {"data", 2}}));
    EXPECT_EQ(doc["values"][6]["before"], nullptr);  // the share
    EXPECT_EQ(doc["values"].size(), 8u);

    ASSERT_EQ(Run({"install", "--dll", kDll, "--json", "--dry-run"}), 0);
    const nlohmann::json again = nlohmann::json::parse(out);
    EXPECT_EQ(again["changed"], false);
    EXPECT_EQ(again["dryRun"], true);
}

TEST_F(InstallOrder, ADryRunGivesTheRealRunsExitCodeAndChangedFlag) {
    for (bool dry : {true, false}) {
        std::vector<std::string> args = {"install", "--dll", kDll, "--json"};
        if (dry) args.push_back("--dry-run");
        const std::string before = registry.Dump();
        ASSERT_EQ(Run(args), 0);
        EXPECT_EQ(nlohmann::json::parse(out)["changed"], true) << dry;
        EXPECT_EQ(registry.Dump() == before, dry);
    }
    EXPECT_EQ(Run({"install", "--dry-run", "--dll", kDll64}), 2);
}

// A driver DLL that exports `exports` and imports (or delay-loads) a DLL
// that is nowhere on the machine.
std::vector<std::uint8_t> DriverDll(std::vector<PeRecipe::Export> exports,
                                    std::vector<PeRecipe::Import> imports,
                                    std::vector<PeRecipe::Import> delayed = {}) {
    PeRecipe recipe;
    recipe.exports = std::move(exports);
    recipe.imports = std::move(imports);
    recipe.delayImports = std::move(delayed);
    return WritePe(recipe);
}

const std::vector<PeRecipe::Export> kOdbcExports = {{"ConfigDSN", 0, ""},
                                                    {"SQLDriverConnect", 0, ""}};
const std::vector<PeRecipe::Import> kGone = {{"c4otGONE.dll", {"GoneNew"}}};

// An install whose DLL check finds fault with: what it prints after the
// lines it always printed, and its exit code.
struct VerdictCase {
    const char* what;
    std::vector<std::uint8_t> dll;
    bool dryRun;
    int exit;
    std::vector<std::string> problems;  // codes
    std::vector<std::string> warnings;  // codes
    std::string last;                   // the line after the problems
};
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.what; }

class InstallVerdict : public ConsoleFixture, public ::testing::WithParamInterface<VerdictCase> {};

// install says, in check's own lines, what check says after it, and exits
// as check would; a dry run says it of the registration it would leave.
TEST_P(InstallVerdict, SaysWhatCheckWouldSay) {
    const VerdictCase& c = GetParam();
    files.AddFile(kDll, c.dll);
    std::vector<std::string> args = {"install", "--dll", kDll};
    if (c.dryRun) args.push_back("--dry-run");
    const std::string before = registry.Dump();
    EXPECT_EQ(Run(args), c.exit) << out << err;
    EXPECT_EQ(err, "");
    const std::string said = out;
    const std::string today = Fresh(kTopSpeed, kDll, c.dryRun ? "Would install" : "Installed") +
                              (c.dryRun ? "Dry run: nothing was written.\n" : "");
    ASSERT_EQ(said.substr(0, today.size()), today);
    if (c.dryRun) {
        EXPECT_EQ(registry.Dump(), before);
        ASSERT_EQ(Run({"install", "--dll", kDll}), c.exit) << out;
    }

    // check's problem and warning lines, after the real install.
    Run({"check"});
    std::string problems;
    std::string warnings;
    std::size_t from = 0;
    for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = out.substr(from, end + 1 - from);
        if (line.rfind("  ", 0) == 0) problems += line;
        if (line.rfind("Warning: ", 0) == 0) warnings += line;
    }
    const std::string count = c.problems.size() == 1 ? "1 problem:\n" : "2 problems:\n";
    const std::string header = c.dryRun ? "After the install, \"TopSpeed ODBC Driver\" would have "
                                        : "\"TopSpeed ODBC Driver\" has ";
    EXPECT_EQ(said.substr(today.size()),
              (c.problems.empty() ? "" : header + count + problems + c.last + "\n") + warnings);

    // The same in the JSON document, shaped as check's.
    EXPECT_EQ(Run({"install", "--dll", kDll, "--json"}), c.exit);
    const nlohmann::json doc = nlohmann::json::parse(out);
    ASSERT_TRUE(doc.contains("problems") && doc.contains("warnings")) << out;
    std::vector<std::string> codes;
    std::vector<std::string> warned;
    for (const auto& p : doc.at("problems")) codes.push_back(p["code"]);
    for (const auto& w : doc.at("warnings")) warned.push_back(w["code"]);
    EXPECT_EQ(codes, c.problems);
    EXPECT_EQ(warned, c.warnings);
    ASSERT_EQ(Run({"check", "--json"}), c.exit);
    EXPECT_EQ(doc.at("problems"), nlohmann::json::parse(out).at("problems"));
}

const char kNeedsAdministrator[] = "Installed, but it needs an administrator to repair the rest.";

INSTANTIATE_TEST_SUITE_P(
    Table, InstallVerdict,
    ::testing::Values(
        VerdictCase{
            "a healthy DLL: exit 0, today's lines alone", DriverFile(0x014C), false, 0, {}, {}, ""},
        VerdictCase{"a dependency that is nowhere: installed, exit 4, named",
                    DriverDll(kOdbcExports, kGone),
                    false,
                    4,
                    {"dependency-missing"},
                    {},
                    kNeedsAdministrator},
        VerdictCase{"no ODBC entry point: installed, exit 4, named",
                    DriverDll({{"ConfigDSN", 0, ""}}, {}),
                    false,
                    4,
                    {"not-an-odbc-driver"},
                    {},
                    kNeedsAdministrator},
        VerdictCase{"a delay-loaded DLL that is nowhere: a warning, exit 0",
                    DriverDll(kOdbcExports, {}, kGone),
                    false,
                    0,
                    {},
                    {"delay-dependency-missing"},
                    ""},
        VerdictCase{"a dry run says what check would find after the install",
                    DriverDll(kOdbcExports, kGone),
                    true,
                    4,
                    {"dependency-missing"},
                    {},
                    "It would be installed, but it would need an administrator to repair the "
                    "rest."}));

// An error line escapes what it names, once, as it is written.
TEST_F(ConsoleFixture, ARefusedDllPathIsEscapedInTheErrorLine) {
    EXPECT_EQ(Run({"install", "--dll", "C:\\Gone\\a\x1B[2J\nb.dll"}), 2);
    EXPECT_EQ(err, "error: The DLL C:\\Gone\\a\\x1B[2J\\nb.dll does not exist.\n");
}

}  // namespace
}  // namespace tolvane::testing
