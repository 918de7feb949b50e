// state export and apply against the sim: the file export writes for each
// choice of places and names, what it leaves out and says so; apply's
// registry after each case, a failure at each write, dry run beside real
// run, a second run, and --check's verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "console/Arguments.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/DataSourceFixtures.h"

namespace tolvane::testing {
namespace {

TEST(StateArguments, EachLineGivesItsCommandAndOptionsOrItsFault) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty for a good line
        console::Command command;
        std::vector<std::string> names;
        std::vector<std::string> dataSources;
        std::string view;
        std::string file;
        bool check;
    };
    using console::Command;
    const Case cases[] = {
        {{"state", "export", "--dsn", "a", "--name", "d", "--dsn", "b", "--view", "32", "--user"},
         "",
         Command::StateExport,
         {"d"},
         {"a", "b"},
         "32",
         "",
         false},
        {{"--check", "apply", "--json", "apply"}, "", Command::Apply, {}, {}, "", "apply", true},
        {{"state"}, "state needs export", Command::Help, {}, {}, "", "", false},
        {{"state", "import"}, "state needs export", Command::Help, {}, {}, "", "", false},
        {{"state", "export", "--view", "16"},
         "--view takes 32 or 64, not \"16\"",
         Command::Help,
         {},
         {},
         "",
         "",
         false},
        {{"apply"}, "apply needs a FILE", Command::Help, {}, {}, "", "", false},
        {{"apply", "f", "--check", "--dry-run"},
         "apply takes --dry-run or --check, not both",
         Command::Help,
         {},
         {},
         "",
         "",
         false},
        {{"state", "export", "--json"},
         "state export does not take --json",
         Command::Help,
         {},
         {},
         "",
         "",
         false},
        {{"install", "--dll", "a", "--check"},
         "install does not take --check",
         Command::Help,
         {},
         {},
         "",
         "",
         false},
    };
    for (const Case& c : cases) {
        console::Arguments parsed;
        std::string error;
        const bool ok = console::ParseArguments(c.args, parsed, error);
        EXPECT_EQ(error, c.error) << c.args[0];
        if (!ok) continue;
        EXPECT_EQ(parsed.command, c.command);
        EXPECT_EQ(parsed.names, c.names);
        EXPECT_EQ(parsed.dataSources, c.dataSources);
        EXPECT_EQ(parsed.view, c.view);
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.check, c.check);
    }
}

constexpr RegRoot kLM = RegRoot::LocalMachine;
constexpr RegRoot kCU = RegRoot::CurrentUser;
constexpr RegView k32 = RegView::Bits32;
constexpr RegView k64 = RegView::Bits64;

// The TopSpeed driver in both views, a data source in each place, and
// values that a state file cannot carry.
void Machine(sim::SimPlatform& p) {
    Installed(p.registry, kTopSpeed, kDll);
    Register(p.registry, k64, "Other", kDll64);
    p.registry.Set(k64, kLM, std::string(kOdbcInst) + "\\Other", "CPTimeout", DwordValue(60));
    Source(p.registry, k32, kLM, "Accounts", kTopSpeed, kDll, {{"Database", "C:\\Data"}});
    Source(p.registry, k64, kLM, "Reports", "Other", kDll64, {});
    Source(p.registry, k32, kCU, "Mine", kTopSpeed, kDll, {{"Padded", " x "}});
}

const std::string kTopSpeedSection =
    "[Driver 32-bit: TopSpeed ODBC Driver]\nDriver = C:\\Drivers\\c4otSDX.dll\n"
    "Setup = C:\\Drivers\\c4otSDX.dll\nAPILevel = 1\nConnectFunctions = YYN\nFileExtns = *.tps\n";
const std::string kOtherSection =
    "[Driver 64-bit: Other]\nDriver = C:\\Drivers\\c4otSDX64.dll\n"
    "Setup = C:\\Drivers\\c4otSDX64.dll\nAPILevel = 1\nConnectFunctions = YYN\nFileExtns = *.tps\n";
const std::string kCpTimeout =
    "warning: driver \"Other\" (64-bit view): the value \"CPTimeout\" (REG_DWORD 0x3c) is left "
    "out: it is not REG_SZ text";
const std::string kPadded =
    "warning: data source \"Mine\": the value \"Padded\" (REG_SZ \" x \") is left out: its value "
    "begins or ends with a space or tab";

using StateExportTable = CommandTable;
TEST_P(StateExportTable, WritesWhatTheFileCanCarryAndNamesWhatItLeavesOut) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, StateExportTable,
    ::testing::Values(
        CommandCase{"everything: drivers of both views, then each place's data sources",
                    {"state", "export"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n" + kTopSpeedSection + "\n" + kOtherSection +
                        "\n[Data Source 32-bit: Accounts]\nDriver = TopSpeed ODBC Driver\n"
                        "Database = C:\\Data\n\n[Data Source 64-bit: Reports]\nDriver = Other\n"
                        "\n[User Data Source: Mine]\nDriver = TopSpeed ODBC Driver\n",
                    LinesOf({kCpTimeout, kPadded}),
                    nullptr},
        CommandCase{"one view: its drivers and system data sources",
                    {"state", "export", "--view", "64"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n" + kOtherSection +
                        "\n[Data Source 64-bit: Reports]\nDriver = Other\n",
                    LinesOf({kCpTimeout}),
                    nullptr},
        CommandCase{"names choose: a driver without data sources, in any case",
                    {"state", "export", "--name", "topspeed odbc driver"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n" + kTopSpeedSection,
                    LinesOf({kCpTimeout}),
                    nullptr},
        CommandCase{"the user's data sources only",
                    {"state", "export", "--user", "--dsn", "Mine"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n[User Data Source: Mine]\nDriver = TopSpeed ODBC "
                    "Driver\n",
                    LinesOf({kPadded}),
                    nullptr},
        CommandCase{"a data source that is not in the places chosen",
                    {"state", "export", "--view", "32", "--dsn", "Reports"},
                    Machine,
                    2,
                    "",
                    LinesOf({"error: there is no data source \"Reports\" to export in the "
                             "places chosen"}),
                    nullptr},
        CommandCase{"a 64-bit view on a machine with one",
                    {"state", "export", "--view", "64"},
                    [](sim::SimPlatform& p) { p.registry.bits64 = false; },
                    2,
                    "",
                    LinesOf({"error: this Windows has one registry view: --view 64 names none"}),
                    nullptr}));

constexpr char kFile[] = "C:\\Work\\odbc.state";

void File(sim::SimPlatform& p, const std::string& text) {
    p.files.AddFile(kFile, std::vector<std::uint8_t>(text.begin(), text.end()));
}

const std::string kDriver32 =
    "[Driver 32-bit: TopSpeed ODBC Driver]\nDriver = " + std::string(kDll) +
    "\nAPILevel = 1\nConnectFunctions = YYN\nFileExtns = *.tps\n";
const std::string kAccounts =
    "[Data Source 32-bit: Accounts]\nDriver = TopSpeed ODBC Driver\nDatabase = C:\\Data\n";

// One file against a starting machine: the exit code and the registry after.
struct ApplyCase {
    const char* what;
    std::string file;
    Setup before;
    int exit;
    Change after;  // the expected change to the starting registry; null for none
    std::string err;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.what; }

class ApplyTable : public ConsoleFixture, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyTable, LeavesTheRegistryAsTheFileAsks) {
    const ApplyCase& c = GetParam();
    c.before(*this);
    File(*this, c.file);
    sim::SimRegistry expected = registry;
    if (c.after != nullptr) c.after(expected);
    EXPECT_EQ(Run({"apply", "odbc.state"}), c.exit) << out << err;
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(registry.Dump(), expected.Dump());
}

void Nothing(sim::SimPlatform&) {}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplyTable,
    ::testing::Values(
        ApplyCase{
            "a new driver with its data sources of the system and the user",
            kDriver32 + kAccounts + "[User Data Source: Mine]\nDriver = TopSpeed ODBC Driver\n",
            Nothing, 0,
            [](sim::SimRegistry& r) {
                Installed(r, kTopSpeed, kDll);
                Source(r, k32, kLM, "Accounts", kTopSpeed, kDll, {{"Database", "C:\\Data"}});
                Source(r, k32, kCU, "Mine", kTopSpeed, kDll, {});
            },
            ""},
        ApplyCase{"another installer's equal registration: left alone, its count untouched",
                  kDriver32,
                  [](sim::SimPlatform& p) { Register(p.registry, k32, kTopSpeed, kDll); }, 0,
                  nullptr, ""},
        ApplyCase{"another installer's registration that differs: installed, with a share",
                  kDriver32 + "Setup = " + kDll64 + "\n",
                  [](sim::SimPlatform& p) {
                      p.files.AddFile(kDll64, DriverFile(0x014C));
                      Register(p.registry, k32, kTopSpeed, kDll);
                  },
                  0,
                  [](sim::SimRegistry& r) {
                      const std::string key = std::string(kOdbcInst) + "\\" + kTopSpeed;
                      r.Set(k32, kLM, key, "Setup", Sz(kDll64));
                      r.Set(k32, kLM, key, "UsageCount", DwordValue(2));
                      Share(r, kTopSpeed);
                  },
                  ""},
        ApplyCase{"a data source's key made to hold exactly the file's attributes", kAccounts,
                  [](sim::SimPlatform& p) {
                      Installed(p.registry, kTopSpeed, kDll);
                      Source(p.registry, k32, kLM, "Accounts", kTopSpeed, "C:\\Old\\old.dll",
                             {{"Database", "C:\\Old"}, {"Extra", "1"}});
                  },
                  0,
                  [](sim::SimRegistry& r) {
                      r.Set(k32, kLM, KeyOf("Accounts"), "Driver", Sz(kDll));
                      r.Set(k32, kLM, KeyOf("Accounts"), "Database", Sz("C:\\Data"));
                      r.DeleteValue(k32, kLM, KeyOf("Accounts"), "Extra");
                  },
                  ""},
        ApplyCase{"a 64-bit data source gets the 64-bit registration's DLL; removals",
                  "[Data Source 64-bit: Reports]\nDriver = Other\n"
                  "[Remove Data Source 32-bit: Accounts]\n[Remove User Data Source: Mine]\n"
                  "[Remove Data Source 64-bit: Not There]\n",
                  Machine, 0,
                  [](sim::SimRegistry& r) {
                      r.DeleteKey(k32, kLM, KeyOf("Accounts"));
                      r.DeleteValue(k32, kLM, kSources, "Accounts");
                      r.DeleteKey(k32, kCU, KeyOf("Mine"));
                      r.DeleteValue(k32, kCU, kSources, "Mine");
                  },
                  ""},
        ApplyCase{"a 64-bit driver with its data source, in the 64-bit view",
                  "[Data Source 64-bit: Reports]\nDriver = Other\n[Driver 64-bit: Other]\n"
                  "Driver = C:\\Drivers\\c4otSDX64.dll\n",
                  Nothing, 0,
                  [](sim::SimRegistry& r) {
                      Register(r, k64, "Other", kDll64);
                      r.Set(k64, kLM, kShares, "Other", DwordValue(1));
                      Source(r, k64, kLM, "Reports", "Other", kDll64, {});
                  },
                  ""},
        ApplyCase{"a driver this program alone installed: deleted with its share",
                  "[Remove Driver 32-bit: TopSpeed ODBC Driver]\n",
                  [](sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); }, 0,
                  [](sim::SimRegistry& r) {
                      r.DeleteKey(k32, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed);
                      r.DeleteValue(k32, kLM, kDrivers, kTopSpeed);
                      r.DeleteValue(k32, kLM, kShares, kTopSpeed);
                  },
                  ""},
        ApplyCase{"a driver others use too: this program's share given back",
                  "[Remove Driver 32-bit: TopSpeed ODBC Driver]\n",
                  [](sim::SimPlatform& p) {
                      Installed(p.registry, kTopSpeed, kDll);
                      p.registry.Set(k32, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed,
                                     "UsageCount", DwordValue(3));
                  },
                  0,
                  [](sim::SimRegistry& r) {
                      r.Set(k32, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed, "UsageCount",
                            DwordValue(2));
                      r.DeleteValue(k32, kLM, kShares, kTopSpeed);
                  },
                  ""},
        ApplyCase{
            "another installer's driver: left alone",
            "[Remove Driver 32-bit: TopSpeed ODBC Driver]\n[Remove Driver 32-bit: Not There]\n",
            [](sim::SimPlatform& p) { Register(p.registry, k32, kTopSpeed, kDll); }, 0, nullptr,
            ""},
        ApplyCase{"a stray 64-bit registration of one installation: removed as remove --view 64 "
                  "removes it",
                  "[Remove Driver 64-bit: Other]\n", Machine, 0,
                  [](sim::SimRegistry& r) {
                      r.DeleteValue(k64, kLM, kDrivers, "Other");
                      r.DeleteKey(k64, kLM, std::string(kOdbcInst) + "\\Other");
                  },
                  ""},
        ApplyCase{"a data source whose driver is nowhere: nothing written",
                  kDriver32 + kAccounts + "[Data Source 64-bit: Reports]\nDriver = Other\n",
                  Nothing, 2, nullptr,
                  "error: data source \"Reports\" names the driver \"Other\", which is not "
                  "registered in the 64-bit registry view and which the file does not install\n"},
        ApplyCase{"a file with a fault: nothing written",
                  kAccounts + "[Remove Data Source 32-bit: accounts]\n", Machine, 2, nullptr,
                  "error: odbc.state: line 4: [Remove Data Source 32-bit: accounts] names what "
                  "[Data Source 32-bit: Accounts] names; nothing was written\n"},
        ApplyCase{"a 64-bit section on a machine with one view",
                  "[Remove Data Source 64-bit: Reports]\n",
                  [](sim::SimPlatform& p) { p.registry.bits64 = false; }, 2, nullptr,
                  "error: [Remove Data Source 64-bit: Reports]: this Windows has one registry "
                  "view; nothing was written\n"}));

// A file that changes every kind of thing apply writes.
const std::string kEverything = kDriver32 + kAccounts +
                                "[Data Source 64-bit: Reports]\nDriver = Other\nDatabase = D:\\\n"
                                "[User Data Source: Mine]\nDriver = TopSpeed ODBC Driver\n"
                                "[Remove Data Source 32-bit: Stock]\n[Remove Driver 64-bit: Old]\n";

void BeforeEverything(sim::SimPlatform& p) {
    Machine(p);
    p.registry.Set(k32, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed, "FileExtns", Sz("*.x"));
    Source(p.registry, k32, kLM, "Stock", kTopSpeed, kDll, {});
    Register(p.registry, k64, "Old", kDll64);
    p.registry.Set(k64, kLM, kShares, "Old", DwordValue(1));
    File(p, kEverything);
}

TEST_F(ConsoleFixture, ApplyFailingAtEachWriteLeavesTheRegistryAsItWas) {
    BeforeEverything(*this);
    const sim::SimRegistry start = registry;
    ASSERT_EQ(Run({"apply", kFile}), 0) << out << err;
    const std::map<sim::SimRegOp, int> made = registry.counts;
    for (sim::SimRegOp op :
         {sim::SimRegOp::Set, sim::SimRegOp::DeleteValue, sim::SimRegOp::DeleteKey}) {
        const int n = made.count(op) != 0 ? made.at(op) : 0;
        EXPECT_GT(n, 0) << static_cast<int>(op);
        for (int nth = 1; nth <= n; ++nth) {
            registry = start;
            registry.FailNth(op, nth);
            EXPECT_EQ(Run({"apply", kFile}), 3) << static_cast<int>(op) << " " << nth;
            EXPECT_EQ(out, "");
            EXPECT_NE(err.find("Nothing was changed: every change was taken back.\n"),
                      std::string::npos)
                << err;
            EXPECT_EQ(registry.Dump(), start.Dump()) << static_cast<int>(op) << " " << nth;
        }
    }
}

TEST_F(ConsoleFixture, ApplyDryRunIsTheRealRunAndASecondRunIsUnchanged) {
    BeforeEverything(*this);
    const sim::SimRegistry start = registry;
    for (bool asJson : {false, true}) {
        registry = start;
        std::vector<std::string> args = {"apply", kFile};
        if (asJson) args.push_back("--json");
        std::vector<std::string> dryArgs = args;
        dryArgs.push_back("--dry-run");
        EXPECT_EQ(Run(dryArgs), 0) << err;
        const std::string dry = out;
        EXPECT_EQ(registry.Dump(), start.Dump());
        EXPECT_EQ(Run(args), 0) << err;
        const std::string after = registry.Dump();
        EXPECT_NE(after, start.Dump());
        if (asJson) {
            auto real = nlohmann::json::parse(out);
            auto planned = nlohmann::json::parse(dry);
            EXPECT_EQ(real.at("outcome"), "applied");
            EXPECT_EQ(planned.at("outcome"), "would-apply");
            for (const char* field : {"dryRun", "outcome"}) {
                real.erase(field);
                planned.erase(field);
            }
            EXPECT_EQ(planned, real);
        } else {
            EXPECT_EQ(dry.substr(0, dry.find("Dry run")), out.substr(0, out.find("Applied:")));
            EXPECT_NE(dry.find("Dry run: nothing was written.\n"), std::string::npos) << dry;
        }
        // The second run finds everything as asked.
        EXPECT_EQ(Run(args), 0) << err;
        EXPECT_EQ(registry.Dump(), after);
        if (asJson) {
            const auto again = nlohmann::json::parse(out);
            EXPECT_EQ(again.at("changed"), false);
            EXPECT_EQ(again.at("outcome"), "unchanged");
        } else {
            EXPECT_NE(out.find("Unchanged: the machine matches"), std::string::npos) << out;
        }
    }
}

TEST_F(ConsoleFixture, ApplyCheckSaysMatchesDriftOrNeedsAnAdministrator) {
    BeforeEverything(*this);
    const std::string start = registry.Dump();
    EXPECT_EQ(Run({"apply", kFile, "--check"}), 1) << out << err;
    EXPECT_EQ(registry.Dump(), start);
    ASSERT_EQ(Run({"apply", kFile}), 0) << out << err;
    EXPECT_EQ(Run({"apply", kFile, "--check"}), 0) << out << err;
    EXPECT_NE(out.find("Check: the machine matches"), std::string::npos) << out;
    // As asked, but the DLL's folder is open to everyone: check needs an administrator.
    AccessList open = sim::SimFileSystem::SafeAccess();
    open.entries.push_back({AccessEntry::Type::Allow, 0, 0x1301FF, "S-1-1-0"});
    files.SetAccess("C:\\Drivers", open);
    const std::string applied = registry.Dump();
    EXPECT_EQ(Run({"apply", kFile, "--check"}), 4) << out << err;
    // Told as check tells it: the driver is there already, nothing to install.
    EXPECT_NE(out.find("\"TopSpeed ODBC Driver\" has 1 problem:"), std::string::npos) << out;
    EXPECT_EQ(out.find("After the install"), std::string::npos) << out;
    EXPECT_EQ(Run({"apply", kFile, "--check", "--json"}), 4) << out << err;
    EXPECT_EQ(registry.Dump(), applied);
}

using ApplyOutputTable = CommandTable;
TEST_P(ApplyOutputTable, SaysEachPartAndTheOutcome) { Expect(GetParam()); }

const std::string kTwoDrivers = kDriver32 + "[Driver 32-bit: Second]\nDriver = " + kDll +
                                "\nSetup = " + kDll + "\n" +
                                "[User Data Source: Mine]\nDriver = Second\n";

// What apply says of kTwoDrivers on a machine with the first as asked.
const std::string kTwoDriversPlan = LinesOf(
    {"Driver \"TopSpeed ODBC Driver\" (32-bit view): unchanged", "Driver \"Second\" (32-bit view):",
     "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Second (32-bit view)",
     "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
     "    Setup: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
     "    APILevel: missing -> REG_SZ \"1\"", "    ConnectFunctions: missing -> REG_SZ \"YYN\"",
     "    FileExtns: missing -> REG_SZ \"*.tps\"", "    UsageCount: missing -> REG_DWORD 0x1",
     "  HKLM\\SOFTWARE\\Tolvane\\Shares (32-bit view)", "    Second: missing -> REG_DWORD 0x1",
     "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers (32-bit view)",
     "    Second: missing -> REG_SZ \"Installed\"",
     "Data source \"Mine\" (user, shared by 32-bit and 64-bit programs):",
     "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\Mine",
     "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
     "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources",
     "    Mine: missing -> REG_SZ \"Second\""});

// The TopSpeed driver's lines when it is new.
const std::string kNewTopSpeed = LinesOf(
    {"Driver \"TopSpeed ODBC Driver\" (32-bit view):",
     "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver (32-bit view)",
     "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
     "    Setup: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
     "    APILevel: missing -> REG_SZ \"1\"", "    ConnectFunctions: missing -> REG_SZ \"YYN\"",
     "    FileExtns: missing -> REG_SZ \"*.tps\"", "    UsageCount: missing -> REG_DWORD 0x1",
     "  HKLM\\SOFTWARE\\Tolvane\\Shares (32-bit view)",
     "    TopSpeed ODBC Driver: missing -> REG_DWORD 0x1",
     "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers (32-bit view)",
     "    TopSpeed ODBC Driver: missing -> REG_SZ \"Installed\""});

void FirstAsAsked(sim::SimPlatform& p) {
    Installed(p.registry, kTopSpeed, kDll);
    File(p, kTwoDrivers);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplyOutputTable,
    ::testing::Values(
        CommandCase{"--check: the changes and the verdict of drift",
                    {"apply", kFile, "--check"},
                    [](sim::SimPlatform& p) { File(p, kTwoDrivers); },
                    1,
                    kNewTopSpeed + kTwoDriversPlan.substr(kTwoDriversPlan.find('\n') + 1) +
                        "Check: apply would make the changes above.\n",
                    "",
                    nullptr},
        CommandCase{"two drivers, one as asked, and a data source of the second",
                    {"apply", kFile},
                    FirstAsAsked,
                    0,
                    kTwoDriversPlan + "Applied: the machine matches C:\\Work\\odbc.state.\n",
                    "",
                    [](sim::SimRegistry& r) {
                        Installed(r, "Second", kDll);
                        Source(r, k32, kCU, "Mine", "Second", kDll, {});
                        r.Set(k32, kLM, std::string(kOdbcInst) + "\\Second", "APILevel", Sz("1"));
                    }}));

}  // namespace
}  // namespace tolvane::testing

namespace tolvane::testing {
namespace {

// A stop at any write leaves nothing the driver manager misreads: the
// driver is whole and listed before a data source names it, each list entry
// comes last, and a driver is deleted only after the data sources go.
TEST_F(ConsoleFixture, ApplyWritesADriverBeforeItsDataSourcesAndDeletesItAfterThem) {
    const std::vector<std::string> writes = {"RegSet", "RegDeleteValue", "RegDeleteKey"};
    const std::string driver = "SOFTWARE\\ODBC\\ODBCINST.INI\\Other";
    const std::string reports = "SOFTWARE\\ODBC\\ODBC.INI\\Reports";
    File(*this,
         "[Data Source 64-bit: Reports]\nDriver = Other\n[Driver 64-bit: Other]\n"
         "Driver = C:\\Drivers\\c4otSDX64.dll\n");
    log.Clear();
    ASSERT_EQ(Run({"apply", kFile}), 0) << out << err;
    const std::vector<std::string> installed = AfterTheRecord(log.Starting(writes));
    ASSERT_FALSE(installed.empty());
    // The driver's entry, then the data source's values, its entry last.
    const auto at = [&](const std::string& call) {
        return std::find(installed.begin(), installed.end(), call) - installed.begin();
    };
    EXPECT_LT(at("RegSet 64 SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers Other"),
              at("RegSet 64 " + reports + " Driver"));
    EXPECT_EQ(installed.back(), "RegSet 64 SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources Reports");
    File(*this, "[Remove Driver 64-bit: Other]\n[Remove Data Source 64-bit: Reports]\n");
    log.Clear();
    ASSERT_EQ(Run({"apply", kFile}), 0) << out << err;
    EXPECT_EQ(
        AfterTheRecord(log.Starting(writes)),
        (std::vector<std::string>{
            "RegDeleteValue 64 SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources Reports",
            "RegDeleteKey 64 " + reports,
            "RegDeleteValue 64 SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers Other",
            "RegDeleteKey 64 " + driver, "RegDeleteValue 64 SOFTWARE\\Tolvane\\Shares Other"}));
}

}  // namespace
}  // namespace tolvane::testing
