// The data source commands and remove --view 64 against the sim, on a
// 64-bit and a 32-bit machine: exit code, output and the whole registry
// afterwards; a failure at each write; dry runs beside real ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>

#include "base/CommandLine.h"
#include "console/Arguments.h"
#include "console/DataSources.h"
#include "tests/CmdPasses.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/DataSourceFixtures.h"

namespace tolvane::testing {
namespace {

constexpr char kOld[] = "D:\\Old\\c4otSDX.dll";
constexpr RegRoot kLM = RegRoot::LocalMachine;
constexpr RegRoot kCU = RegRoot::CurrentUser;

void Gone(sim::SimRegistry& r, RegView view, RegRoot root, const std::string& name) {
    r.DeleteKey(view, root, KeyOf(name));
    r.DeleteValue(view, root, kSources, name);
}

void Nothing(sim::SimPlatform&) {}
void Driver(sim::SimPlatform& p) { Register(p.registry, RegView::Bits32, kTopSpeed, kDll); }
void OneView(sim::SimPlatform& p) {
    p.registry.bits64 = false;
    Driver(p);
}
// Sales in the 32-bit view, with an older DLL, one attribute to change and
// one to lose.
void OldSales(sim::SimPlatform& p) {
    Driver(p);
    Source(p.registry, RegView::Bits32, kLM, "Sales", kTopSpeed, kOld,
           {{"Description", "Old"}, {"Extra", "1"}});
}
// Sales in the 64-bit view, as the 64-bit ODBC administrator leaves it,
// left behind when the driver's 64-bit build was removed: no 64-bit program
// can use it.
void Sales64(sim::SimPlatform& p) {
    Driver(p);
    Source(p.registry, RegView::Bits64, kLM, "Sales", kTopSpeed, kDll64,
           {{"Description", "Sales data"}, {"Database", "C:\\Data"}});
    p.registry.Set(RegView::Bits64, kLM, KeyOf("Sales"), "Timeout", DwordValue(30));
}
// The same, with the driver's 64-bit build registered and healthy: 64-bit
// programs use Sales.
void Served64(sim::SimPlatform& p) {
    Sales64(p);
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
}

const std::string kNewSalesOut =
    LinesOf({"Data source \"Sales\" (system, 32-bit view):",
             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view)",
             "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
             "    Description: missing -> REG_SZ \"Sales data\"",
             "    Database: missing -> REG_SZ \"C:\\Data\"",
             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (32-bit view)",
             "    Sales: missing -> REG_SZ \"TopSpeed ODBC Driver\""});

void NewSales(sim::SimRegistry& r) {
    Source(r, RegView::Bits32, kLM, "Sales", kTopSpeed, kDll,
           {{"Description", "Sales data"}, {"Database", "C:\\Data"}});
}

// A registered driver whose DLL imports a DLL that is nowhere: check
// finds dependency-missing, with this message.
void BrokenDriver(sim::SimPlatform& p) {
    Driver(p);
    PeRecipe recipe;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
    recipe.imports = {{"c4otGONE.dll", {"GoneNew"}}};
    p.files.AddFile(kDll, WritePe(recipe));
}
const std::string kGoneMessage =
    "c4otSDX.dll -> c4otGONE.dll: c4otGONE.dll is missing: it is in none of the folders the "
    "loader searches (the DLL's own folder C:\\Drivers, C:\\Windows\\SysWOW64, "
    "C:\\Windows\\System, C:\\Windows, the machine's PATH and the user's PATH).";

const std::vector<std::string> kAddSales = {"dsn",    "add",
                                            "--name", "Sales",
                                            "--set",  "Description=Sales data",
                                            "--set",  "Database=C:\\Data"};

std::vector<std::string> With(std::vector<std::string> args,
                              std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
}

using AddTable = CommandTable;
TEST_P(AddTable, WritesExactlyTheGivenAttributes) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, AddTable,
    ::testing::Values(
        CommandCase{"a new system data source: values first, the entry last", kAddSales, Driver, 0,
                    kNewSalesOut, "", NewSales},
        CommandCase{"a rerun changes nothing", kAddSales,
                    [](sim::SimPlatform& p) {
                        Driver(p);
                        NewSales(p.registry);
                    },
                    0, LinesOf({"Data source \"Sales\" (system, 32-bit view): unchanged"}), "",
                    nullptr},
        CommandCase{"an existing one is updated to exactly the given attributes",
                    {"dsn", "add", "--name", "sales", "--set", "Description=New"},
                    OldSales,
                    0,
                    LinesOf({"Data source \"sales\" (system, 32-bit view):",
                             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\sales (32-bit view)",
                             "    Driver: REG_SZ \"D:\\Old\\c4otSDX.dll\" -> REG_SZ "
                             "\"C:\\Drivers\\c4otSDX.dll\"",
                             "    Description: REG_SZ \"Old\" -> REG_SZ \"New\"",
                             "    Extra: REG_SZ \"1\" -> missing"}),
                    "",
                    [](sim::SimRegistry& r) {
                        r.Set(RegView::Bits32, kLM, KeyOf("Sales"), "Driver", Sz(kDll));
                        r.Set(RegView::Bits32, kLM, KeyOf("Sales"), "Description", Sz("New"));
                        r.DeleteValue(RegView::Bits32, kLM, KeyOf("Sales"), "Extra");
                    }},
        CommandCase{"the user's, under HKCU, with the driver's name as it is listed",
                    {"dsn", "add", "--name", "Mine", "--user", "--driver", "TOPSPEED odbc driver"},
                    Driver,
                    0,
                    LinesOf({"Data source \"Mine\" (user, shared by 32-bit and 64-bit programs):",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\Mine",
                             "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources",
                             "    Mine: missing -> REG_SZ \"TopSpeed ODBC Driver\""}),
                    "",
                    [](sim::SimRegistry& r) {
                        Source(r, RegView::Bits32, kCU, "Mine", kTopSpeed, kDll, {});
                    }},
        CommandCase{"a 32-bit machine", kAddSales, OneView, 0, kNewSalesOut, "", NewSales},
        CommandCase{"a driver path with an environment variable is written expanded",
                    {"dsn", "add", "--name", "Mine", "--user"},
                    [](sim::SimPlatform& p) {
                        Driver(p);
                        p.system.environment["DriverHome"] = "C:\\Drivers";
                        p.registry.Set(
                            RegView::Bits32, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed,
                            "Driver",
                            StringValue("%DriverHome%\\c4otSDX.dll", RegType::ExpandString));
                    },
                    0,
                    LinesOf({"Data source \"Mine\" (user, shared by 32-bit and 64-bit programs):",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\Mine",
                             "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources",
                             "    Mine: missing -> REG_SZ \"TopSpeed ODBC Driver\""}),
                    "",
                    [](sim::SimRegistry& r) {
                        Source(r, RegView::Bits32, kCU, "Mine", kTopSpeed, kDll, {});
                    }},
        CommandCase{
            "a driver that is not registered", kAddSales, Nothing, 2, "",
            LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not registered in the "
                     "32-bit registry view; install it first: TolvaneCmd install --dll PATH "
                     "--name \"TopSpeed ODBC Driver\""}),
            nullptr},
        CommandCase{
            "a driver registered only in the 64-bit view",
            {"dsn", "add", "--name", "Sales"},
            [](sim::SimPlatform& p) { Register(p.registry, RegView::Bits64, kTopSpeed, kDll); },
            2,
            "",
            LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not registered in the "
                     "32-bit registry view; install it first: TolvaneCmd install --dll PATH "
                     "--name \"TopSpeed ODBC Driver\""}),
            nullptr},
        CommandCase{
            "a driver whose DLL is gone",
            {"dsn", "add", "--name", "Sales", "--driver", "Gone"},
            [](sim::SimPlatform& p) {
                Register(p.registry, RegView::Bits32, "Gone", "C:\\Drivers\\gone.dll");
            },
            2,
            "",
            LinesOf({"error: the driver \"Gone\" is not healthy in the 32-bit registry view "
                     "(dll-missing): The DLL C:\\Drivers\\gone.dll does not exist."}),
            nullptr},
        CommandCase{
            "a driver whose DLL is 64-bit",
            {"dsn", "add", "--name", "Sales", "--driver", "Wide"},
            [](sim::SimPlatform& p) { Register(p.registry, RegView::Bits32, "Wide", kDll64); },
            2,
            "",
            LinesOf({"error: the driver \"Wide\" is not healthy in the 32-bit registry view "
                     "(dll-not-x86): C:\\Drivers\\c4otSDX64.dll is built for x64, not x86: "
                     "the 32-bit driver manager cannot load it."}),
            nullptr},
        CommandCase{"a driver check finds a problem with: nothing written", kAddSales, BrokenDriver,
                    2, "",
                    LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not healthy in the "
                             "32-bit registry view (dependency-missing): " +
                             kGoneMessage +
                             "; TolvaneCmd check --name \"TopSpeed ODBC Driver\" tells more, "
                             "and --force adds the data source anyway"}),
                    nullptr},
        CommandCase{"one whose problem install repairs is no healthier", kAddSales,
                    [](sim::SimPlatform& p) {
                        Driver(p);
                        p.registry.DeleteValue(RegView::Bits32, kLM,
                                               std::string(kOdbcInst) + "\\" + kTopSpeed,
                                               "UsageCount");
                    },
                    2, "",
                    LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not healthy in the "
                             "32-bit registry view (value-mismatch): UsageCount is missing; the "
                             "installations that use a driver are counted in a REG_DWORD of 1 or "
                             "more.; TolvaneCmd check --name \"TopSpeed ODBC Driver\" tells "
                             "more, and --force adds the data source anyway"}),
                    nullptr},
        CommandCase{"--force adds it all the same", With(kAddSales, {"--force"}), BrokenDriver, 0,
                    kNewSalesOut, "", NewSales},
        CommandCase{"--force adds it for a DLL that is gone",
                    {"dsn", "add", "--name", "Mine", "--user", "--driver", "Gone", "--force"},
                    [](sim::SimPlatform& p) {
                        Register(p.registry, RegView::Bits32, "Gone", "C:\\Drivers\\gone.dll");
                    },
                    0,
                    LinesOf({"Data source \"Mine\" (user, shared by 32-bit and 64-bit programs):",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\Mine",
                             "    Driver: missing -> REG_SZ \"C:\\Drivers\\gone.dll\"",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources",
                             "    Mine: missing -> REG_SZ \"Gone\""}),
                    "",
                    [](sim::SimRegistry& r) {
                        Source(r, RegView::Bits32, kCU, "Mine", "Gone", "C:\\Drivers\\gone.dll",
                               {});
                    }},
        CommandCase{
            "a name ODBC refuses",
            {"dsn", "add", "--name", "Sales?"},
            Driver,
            2,
            "",
            LinesOf({"error: \"Sales?\" cannot be a data source name: it holds \"?\", which "
                     "ODBC does not allow in a name"}),
            nullptr},
        CommandCase{
            "a control character in the name is shown escaped",
            {"dsn", "add", "--name", "Sa\x1B]0;x\x07les"},
            Driver,
            2,
            "",
            LinesOf({"error: \"Sa\\x1B]0;x\\x07les\" cannot be a data source name: it holds "
                     "\"]\", which ODBC does not allow in a name"}),
            nullptr},
        CommandCase{
            "the driver manager's own key",
            {"dsn", "add", "--name", "odbc"},
            Driver,
            2,
            "",
            LinesOf({"error: \"odbc\" cannot be a data source name: it is the name of one of "
                     "the driver manager's own keys"}),
            nullptr},
        CommandCase{"Driver is not an attribute",
                    {"dsn", "add", "--name", "Sales", "--set", "driver=x.dll"},
                    Driver,
                    2,
                    "",
                    LinesOf({"error: --set \"driver=x.dll\": \"Driver\" names the driver, not an "
                             "attribute"}),
                    nullptr},
        CommandCase{"an attribute given twice",
                    {"dsn", "add", "--name", "Sales", "--set", "A=1", "--set", "a=2"},
                    Driver,
                    2,
                    "",
                    LinesOf({"error: --set gives \"a\" twice"}),
                    nullptr},
        CommandCase{
            "a value that no odbc.ini line could carry",
            {"dsn", "add", "--name", "Sales", "--set", "A= 1"},
            Driver,
            2,
            "",
            LinesOf({"error: --set \"A= 1\": its value begins or ends with a space or tab"}),
            nullptr}));

using RemoveMoveTable = CommandTable;
TEST_P(RemoveMoveTable, LeavesOneDataSourceWhereItBelongs) { Expect(GetParam()); }

const std::string kMovedOut = LinesOf({
    "Data source \"Sales\" (system, 32-bit view):",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view)",
    "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"",
    "    Database: missing -> REG_SZ \"C:\\Data\"",
    "    Description: missing -> REG_SZ \"Sales data\"",
    "    Timeout: missing -> REG_DWORD 0x1e",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (32-bit view)",
    "    Sales: missing -> REG_SZ \"TopSpeed ODBC Driver\"",
    "Data source \"Sales\" (system, 64-bit view):",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (64-bit view)",
    "    Sales: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (64-bit view) (the key deleted)",
    "    Database: REG_SZ \"C:\\Data\" -> missing",
    "    Description: REG_SZ \"Sales data\" -> missing",
    "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX64.dll\" -> missing",
    "    Timeout: REG_DWORD 0x1e -> missing",
});

void Moved(sim::SimRegistry& r) {
    Source(r, RegView::Bits32, kLM, "Sales", kTopSpeed, kDll,
           {{"Description", "Sales data"}, {"Database", "C:\\Data"}});
    r.Set(RegView::Bits32, kLM, KeyOf("Sales"), "Timeout", DwordValue(30));
    Gone(r, RegView::Bits64, kLM, "Sales");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveMoveTable,
    ::testing::Values(
        CommandCase{
            "remove: the entry, then the key with what it holds",
            {"dsn", "remove", "--name", "Sales"},
            OldSales,
            0,
            LinesOf({"Data source \"Sales\" (system, 32-bit view):",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (32-bit view)",
                     "    Sales: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view) (the key deleted)",
                     "    Description: REG_SZ \"Old\" -> missing",
                     "    Driver: REG_SZ \"D:\\Old\\c4otSDX.dll\" -> missing",
                     "    Extra: REG_SZ \"1\" -> missing"}),
            "",
            [](sim::SimRegistry& r) { Gone(r, RegView::Bits32, kLM, "Sales"); }},
        CommandCase{"remove: one that is not there is no error",
                    {"dsn", "remove", "--name", "Sales", "--user"},
                    OldSales,
                    0,
                    LinesOf({"Data source \"Sales\" (user, shared by 32-bit and 64-bit programs): "
                             "not there; nothing to remove"}),
                    "",
                    nullptr},
        CommandCase{"remove: a name other tools allow is removed by that name",
                    {"dsn", "remove", "--name", "Sales (old)"},
                    [](sim::SimPlatform& p) {
                        p.registry.Set(RegView::Bits32, kLM, kSources, "Sales (old)", Sz("X"));
                    },
                    0,
                    LinesOf({"Data source \"Sales (old)\" (system, 32-bit view):",
                             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (32-bit view)",
                             "    Sales (old): REG_SZ \"X\" -> missing"}),
                    "",
                    [](sim::SimRegistry& r) {
                        r.DeleteValue(RegView::Bits32, kLM, kSources, "Sales (old)");
                    }},
        CommandCase{"remove: never the list itself",
                    {"dsn", "remove", "--name", "ODBC Data Sources"},
                    OldSales,
                    2,
                    "",
                    LinesOf({"error: \"ODBC Data Sources\" cannot be a data source name: it is the "
                             "name of one of the driver manager's own keys"}),
                    nullptr},
        CommandCase{"move: written in the 32-bit view with its driver there, then deleted in the "
                    "64-bit view",
                    {"dsn", "move", "--name", "Sales"},
                    Sales64,
                    0,
                    kMovedOut,
                    "",
                    Moved},
        CommandCase{
            "move: an identical one in the 32-bit view already; only the 64-bit one goes",
            {"dsn", "move", "--name", "Sales"},
            [](sim::SimPlatform& p) {
                Sales64(p);
                Moved(p.registry);
                Source(p.registry, RegView::Bits64, kLM, "Sales", kTopSpeed, kDll64,
                       {{"Description", "Sales data"}, {"Database", "C:\\Data"}});
                p.registry.Set(RegView::Bits64, kLM, KeyOf("Sales"), "Timeout", DwordValue(30));
            },
            0,
            LinesOf({"Data source \"Sales\" (system, 32-bit view): already there, the same",
                     "Data source \"Sales\" (system, 64-bit view):",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (64-bit view)",
                     "    Sales: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (64-bit view) (the key deleted)",
                     "    Database: REG_SZ \"C:\\Data\" -> missing",
                     "    Description: REG_SZ \"Sales data\" -> missing",
                     "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX64.dll\" -> missing",
                     "    Timeout: REG_DWORD 0x1e -> missing"}),
            "",
            [](sim::SimRegistry& r) { Gone(r, RegView::Bits64, kLM, "Sales"); }},
        CommandCase{"move: a different one in the 32-bit view",
                    {"dsn", "move", "--name", "Sales"},
                    [](sim::SimPlatform& p) {
                        Sales64(p);
                        Source(p.registry, RegView::Bits32, kLM, "Sales", kTopSpeed, kDll, {});
                    },
                    2,
                    "",
                    LinesOf({"error: the 32-bit view has a different data source \"Sales\"; remove "
                             "one of the two first (TolvaneCmd dsn remove --name Sales removes the "
                             "32-bit one)"}),
                    nullptr},
        CommandCase{
            "move: only in the 32-bit view is already moved",
            {"dsn", "move", "--name", "Sales"},
            OldSales,
            0,
            LinesOf({"Data source \"Sales\" (system, 32-bit view): only in the 32-bit view; "
                     "nothing to move"}),
            "",
            nullptr},
        CommandCase{
            "move: in neither view",
            {"dsn", "move", "--name", "Sales"},
            Driver,
            2,
            "",
            LinesOf({"error: there is no system data source \"Sales\" in the 64-bit view nor "
                     "in the 32-bit view"}),
            nullptr},
        CommandCase{"move: its driver is not healthy in the 32-bit view",
                    {"dsn", "move", "--name", "Sales"},
                    [](sim::SimPlatform& p) {
                        Sales64(p);
                        Register(p.registry, RegView::Bits32, kTopSpeed, kDll64);
                    },
                    2,
                    "",
                    LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not healthy in the "
                             "32-bit registry view (dll-not-x86): C:\\Drivers\\c4otSDX64.dll is "
                             "built for x64, not x86: the 32-bit driver manager cannot load it."}),
                    nullptr},
        CommandCase{
            "move: a 32-bit machine has nothing to move",
            {"dsn", "move", "--name", "Sales"},
            [](sim::SimPlatform& p) {
                OneView(p);
                Source(p.registry, RegView::Bits32, kLM, "Sales", kTopSpeed, kDll, {});
            },
            0,
            LinesOf({"Data source \"Sales\" (system, 32-bit view): only in the 32-bit view; "
                     "nothing to move"}),
            "",
            nullptr}));

const std::vector<std::string> kAddSales64 = With(kAddSales, {"--view", "64"});

const std::string kNewSales64Out =
    LinesOf({"Data source \"Sales\" (system, 64-bit view):",
             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (64-bit view)",
             "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX64.dll\"",
             "    Description: missing -> REG_SZ \"Sales data\"",
             "    Database: missing -> REG_SZ \"C:\\Data\"",
             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (64-bit view)",
             "    Sales: missing -> REG_SZ \"TopSpeed ODBC Driver\""});

void NewSales64(sim::SimRegistry& r) {
    Source(r, RegView::Bits64, kLM, "Sales", kTopSpeed, kDll64,
           {{"Description", "Sales data"}, {"Database", "C:\\Data"}});
}

// The driver registered in both views, each with its own build.
void BothBuilds(sim::SimPlatform& p) {
    Driver(p);
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
}

const std::string kServedRefusal =
    LinesOf({"error: the data source \"Sales\" of the 64-bit view is served there by a healthy "
             "64-bit registration of \"TopSpeed ODBC Driver\"; moving it would take it from the "
             "64-bit programs, which read only the 64-bit view. Nothing was written; TolvaneCmd "
             "dsn move --name Sales --force moves it all the same"});

using SixtyFourBitTable = CommandTable;
TEST_P(SixtyFourBitTable, ADataSourceOfTheSixtyFourBitViewGoesWhereItsDriverServesIt) {
    Expect(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SixtyFourBitTable,
    ::testing::Values(
        CommandCase{"add --view 64: the 64-bit registration's DLL, values first, the entry last",
                    kAddSales64, BothBuilds, 0, kNewSales64Out, "", NewSales64},
        CommandCase{
            "add --view 64: a 64-bit registration alone is enough", kAddSales64,
            [](sim::SimPlatform& p) { Register(p.registry, RegView::Bits64, kTopSpeed, kDll64); },
            0, kNewSales64Out, "", NewSales64},
        CommandCase{
            "add --view 64: the 64-bit view's %ProgramFiles%, expanded",
            {"dsn", "add", "--name", "Sales", "--view", "64"},
            [](sim::SimPlatform& p) {
                // A 32-bit program's %ProgramFiles% is another folder.
                p.system.wow64 = true;
                p.system.environment["ProgramFiles"] = "C:\\Program Files (x86)";
                p.system.environment["ProgramW6432"] = "C:\\Program Files";
                p.files.AddFolder("C:\\Program Files");
                p.files.AddFolder("C:\\Program Files\\TopSpeed");
                p.files.AddFile("C:\\Program Files\\TopSpeed\\c4otSDX64.dll", DriverFile(0x8664));
                Register(p.registry, RegView::Bits64, kTopSpeed, "x");
                p.registry.Set(
                    RegView::Bits64, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed, "Driver",
                    StringValue("%ProgramFiles%\\TopSpeed\\c4otSDX64.dll", RegType::ExpandString));
                p.registry.Set(RegView::Bits64, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed,
                               "Setup", Sz("C:\\Program Files\\TopSpeed\\c4otSDX64.dll"));
            },
            0,
            LinesOf({"Data source \"Sales\" (system, 64-bit view):",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (64-bit view)",
                     "    Driver: missing -> REG_SZ \"C:\\Program "
                     "Files\\TopSpeed\\c4otSDX64.dll\"",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (64-bit view)",
                     "    Sales: missing -> REG_SZ \"TopSpeed ODBC Driver\""}),
            "",
            [](sim::SimRegistry& r) {
                Source(r, RegView::Bits64, kLM, "Sales", kTopSpeed,
                       "C:\\Program Files\\TopSpeed\\c4otSDX64.dll", {});
            }},
        CommandCase{"add --view 64: a driver registered in the 32-bit view only", kAddSales64,
                    Driver, 2, "",
                    LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not registered in "
                             "the 64-bit registry view; install it first: TolvaneCmd install "
                             "--view 64 --dll PATH --name \"TopSpeed ODBC Driver\""}),
                    nullptr},
        CommandCase{
            "add --view 64: a 32-bit DLL in the 64-bit view", kAddSales64,
            [](sim::SimPlatform& p) { Register(p.registry, RegView::Bits64, kTopSpeed, kDll); }, 2,
            "",
            LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not healthy in the "
                     "64-bit registry view (dll-not-x64): C:\\Drivers\\c4otSDX.dll is "
                     "built for x86, not x64: the 64-bit driver manager cannot load it."}),
            nullptr},
        CommandCase{"add --view 64: check --view 64 finds a problem", kAddSales64,
                    [](sim::SimPlatform& p) {
                        BothBuilds(p);
                        p.registry.DeleteValue(RegView::Bits64, kLM,
                                               std::string(kOdbcInst) + "\\" + kTopSpeed,
                                               "UsageCount");
                    },
                    2, "",
                    LinesOf({"error: the driver \"TopSpeed ODBC Driver\" is not healthy in the "
                             "64-bit registry view (value-mismatch): UsageCount is missing; the "
                             "installations that use a driver are counted in a REG_DWORD of 1 or "
                             "more.; TolvaneCmd check --view 64 --name \"TopSpeed ODBC Driver\" "
                             "tells more, and --force adds the data source anyway"}),
                    nullptr},
        CommandCase{"add --view 64 --force: added all the same", With(kAddSales64, {"--force"}),
                    [](sim::SimPlatform& p) {
                        Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                        p.registry.DeleteValue(RegView::Bits64, kLM,
                                               std::string(kOdbcInst) + "\\" + kTopSpeed,
                                               "UsageCount");
                    },
                    0, kNewSales64Out, "", NewSales64},
        CommandCase{"add --view 64: a machine with one view", kAddSales64, OneView, 2, "",
                    LinesOf({"error: this Windows has one registry view, so there is no 64-bit "
                             "view to add a data source to; dsn add without --view adds it in the "
                             "one view"}),
                    nullptr},
        CommandCase{"move: a healthy 64-bit registration serves it: refused, nothing written",
                    {"dsn", "move", "--name", "Sales"},
                    Served64,
                    2,
                    "",
                    kServedRefusal,
                    nullptr},
        CommandCase{"move: a dry run is refused the same",
                    {"dsn", "move", "--name", "Sales", "--dry-run", "--json"},
                    Served64,
                    2,
                    "",
                    kServedRefusal,
                    nullptr},
        CommandCase{"move --force: moved all the same",
                    {"dsn", "move", "--name", "Sales", "--force"},
                    Served64,
                    0,
                    kMovedOut,
                    "",
                    Moved},
        CommandCase{"move: a 64-bit registration that check --view 64 finds a problem with",
                    {"dsn", "move", "--name", "Sales"},
                    [](sim::SimPlatform& p) {
                        Sales64(p);
                        Register(p.registry, RegView::Bits64, kTopSpeed, "C:\\Drivers\\gone.dll");
                    },
                    0,
                    kMovedOut,
                    "",
                    Moved}));

// TopSpeed in the 64-bit view, where no 32-bit DLL can load, and a data
// source of that view naming it.
void Registered64(sim::SimPlatform& p) {
    Driver(p);
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll);
    p.registry.Set(RegView::Bits64, kLM, kSources, "Sales", Sz(kTopSpeed));
}

const std::string kDriverKey = std::string(kOdbcInst) + "\\" + kTopSpeed;

using RemoveViewTable = CommandTable;
TEST_P(RemoveViewTable, TouchesOnlyTheSixtyFourBitView) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveViewTable,
    ::testing::Values(
        CommandCase{
            "the entry, then the key; the 32-bit view stays; a data source warns",
            {"remove", "--view", "64"},
            Registered64,
            0,
            LinesOf({"Driver \"TopSpeed ODBC Driver\" (64-bit view):",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers (64-bit view)",
                     "    TopSpeed ODBC Driver: REG_SZ \"Installed\" -> missing",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver (64-bit "
                     "view) (the key deleted)",
                     "    APILevel: REG_SZ \"1\" -> missing",
                     "    ConnectFunctions: REG_SZ \"YYN\" -> missing",
                     "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing",
                     "    FileExtns: REG_SZ \"*.tps\" -> missing",
                     "    Setup: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing",
                     "    UsageCount: REG_DWORD 0x1 -> missing"}),
            LinesOf({"warning: data source \"Sales\" (system, 64-bit view) names \"TopSpeed "
                     "ODBC Driver\"; it was left alone; move it with TolvaneCmd dsn move "
                     "--name Sales"}),
            [](sim::SimRegistry& r) {
                r.DeleteKey(RegView::Bits64, kLM, kDriverKey);
                r.DeleteValue(RegView::Bits64, kLM, kDrivers, kTopSpeed);
            }},
        CommandCase{"not there is no error",
                    {"remove", "--view", "64", "--name", "Other"},
                    Registered64,
                    0,
                    LinesOf({"Driver \"Other\" (64-bit view): not registered in the 64-bit view; "
                             "nothing to remove"}),
                    "",
                    nullptr},
        CommandCase{"another installation's count keeps it",
                    {"remove", "--view", "64", "--name", "Shared"},
                    [](sim::SimPlatform& p) {
                        Register(p.registry, RegView::Bits64, "Shared", kDll);
                        p.registry.Set(RegView::Bits64, kLM, std::string(kOdbcInst) + "\\Shared",
                                       "UsageCount", DwordValue(2));
                    },
                    0,
                    LinesOf({"Driver \"Shared\" (64-bit view): still used by 2 installations "
                             "(UsageCount); left alone, --force removes it"}),
                    "",
                    nullptr},
        CommandCase{"a translator's key is never a driver's",
                    {"remove", "--view", "64", "--name", "MS Code Page Translator"},
                    [](sim::SimPlatform& p) {
                        p.registry.Set(RegView::Bits64, kLM,
                                       std::string(kOdbcInst) + "\\MS Code Page Translator",
                                       "Translator", Sz("C:\\Windows\\System32\\mscpxl32.dll"));
                    },
                    2,
                    "",
                    LinesOf({"error: HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\MS Code Page Translator "
                             "(64-bit view) is a translator's, not a driver's; it was left alone"}),
                    nullptr},
        CommandCase{
            "a key with foreign values and no Driver keeps them; the entry goes",
            {"remove", "--view", "64", "--name", "Half"},
            [](sim::SimPlatform& p) {
                p.registry.Set(RegView::Bits64, kLM, kDrivers, "Half", Sz("Installed"));
                p.registry.Set(RegView::Bits64, kLM, std::string(kOdbcInst) + "\\Half", "Owner",
                               Sz("Vendor"));
            },
            0,
            LinesOf({"Driver \"Half\" (64-bit view):",
                     "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers (64-bit view)",
                     "    Half: REG_SZ \"Installed\" -> missing"}),
            LinesOf({"warning: HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Half (64-bit view) holds "
                     "no Driver value and values that install does not write; it was left "
                     "alone"}),
            [](sim::SimRegistry& r) { r.DeleteValue(RegView::Bits64, kLM, kDrivers, "Half"); }},
        CommandCase{"a machine with one view",
                    {"remove", "--view", "64"},
                    OneView,
                    2,
                    "",
                    LinesOf({"error: this Windows has one registry view, so there is no 64-bit "
                             "registration to remove; remove without --view works in the one "
                             "view"}),
                    nullptr}));

TEST_F(ConsoleFixture, RemoveFromTheSixtyFourBitViewWithForceIgnoresTheCount) {
    Register(registry, RegView::Bits64, "Shared", kDll);
    registry.Set(RegView::Bits64, kLM, std::string(kOdbcInst) + "\\Shared", "UsageCount",
                 DwordValue(3));
    console::Output output;
    console::Context c{registry, files, system, output};
    EXPECT_EQ(console::RemoveFrom64BitView("Shared", true, false, false, c), 0);
    EXPECT_FALSE(registry.KeyExists(RegView::Bits64, kLM, std::string(kOdbcInst) + "\\Shared"));
    EXPECT_EQ(registry.Find(RegView::Bits64, kLM, kDrivers, "Shared"), nullptr);
}

// Two data sources and one of another driver; Sales has a value that an
// odbc.ini line cannot carry.
void ForExport(sim::SimPlatform& p) {
    Driver(p);
    Source(p.registry, RegView::Bits32, kLM, "Sales", kTopSpeed, kDll,
           {{"Description", "Sales data"}, {"Padded", " x "}});
    p.registry.Set(RegView::Bits32, kLM, KeyOf("Sales"), "Timeout", DwordValue(30));
    Source(p.registry, RegView::Bits32, kLM, "Stock", kTopSpeed, kDll, {{"Database", "C:\\Stock"}});
    p.registry.Set(RegView::Bits32, kLM, kSources, "Loose", Sz(kTopSpeed));
}

using ExportTable = CommandTable;
TEST_P(ExportTable, WritesTheTemplateAndNamesWhatItLeavesOut) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, ExportTable,
    ::testing::Values(
        CommandCase{
            "every system data source of the 32-bit view",
            {"dsn", "export"},
            ForExport,
            0,
            "[Sales]\nDriver = TopSpeed ODBC Driver\nDescription = Sales data\n"
            "\n[Stock]\nDriver = TopSpeed ODBC Driver\nDatabase = C:\\Stock\n",
            LinesOf({"warning: data source \"Loose\" is left out: it has no key of its own",
                     "warning: data source \"Sales\": the value \"Padded\" (REG_SZ \" x \") "
                     "is left out: its value begins or ends with a space or tab",
                     "warning: data source \"Sales\": the value \"Timeout\" (REG_DWORD "
                     "0x1e) is left out: it is not REG_SZ text"}),
            nullptr},
        CommandCase{"the named ones, in the order given, each once",
                    {"dsn", "export", "--name", "stock", "--name", "Stock"},
                    ForExport,
                    0,
                    "[Stock]\nDriver = TopSpeed ODBC Driver\nDatabase = C:\\Stock\n",
                    "",
                    nullptr},
        CommandCase{"a named one that is not there",
                    {"dsn", "export", "--name", "Stock", "--name", "None"},
                    ForExport,
                    2,
                    "",
                    LinesOf({"error: there is no system data source \"None\" in the 32-bit view"}),
                    nullptr}));

constexpr char kTemplate[] = "C:\\Work\\sources.ini";

void File(sim::SimPlatform& p, const std::string& text) {
    p.files.AddFile(kTemplate, std::vector<std::uint8_t>(text.begin(), text.end()));
}

const std::string kTwoSources =
    "; made by hand\n[Sales]\nDriver = TopSpeed ODBC Driver\nDescription = Sales data\n"
    "Database = C:\\Data\n\n[Stock]\ndriver = topspeed odbc driver\n";

using ImportTable = CommandTable;
TEST_P(ImportTable, AddsEveryDataSourceOrNone) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, ImportTable,
    ::testing::Values(
        CommandCase{
            "two data sources, one new and one updated",
            {"dsn", "import", "sources.ini"},
            [](sim::SimPlatform& p) {
                Driver(p);
                File(p, kTwoSources);
                Source(p.registry, RegView::Bits32, kLM, "Stock", kTopSpeed, kDll, {{"Old", "1"}});
            },
            0,
            kNewSalesOut + LinesOf({"Data source \"Stock\" (system, 32-bit view):",
                                    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Stock (32-bit view)",
                                    "    Old: REG_SZ \"1\" -> missing"}),
            "",
            [](sim::SimRegistry& r) {
                NewSales(r);
                r.DeleteValue(RegView::Bits32, kLM, KeyOf("Stock"), "Old");
            }},
        CommandCase{
            "one driver missing: none is written",
            {"dsn", "import", kTemplate, "--user"},
            [](sim::SimPlatform& p) {
                Driver(p);
                File(p, kTwoSources + "[Other]\nDriver = Missing Driver\n");
            },
            2,
            "",
            LinesOf({"error: the driver \"Missing Driver\" is not registered in the 32-bit "
                     "registry view; install it first: TolvaneCmd install --dll PATH --name "
                     "\"Missing Driver\"",
                     "Nothing was written: \"Other\" needs that driver."}),
            nullptr},
        CommandCase{"a file that cannot be read",
                    {"dsn", "import", "none.ini"},
                    [](sim::SimPlatform& p) {
                        p.system.messages[2] = "The system cannot find the file specified.\r\n";
                    },
                    2,
                    "",
                    LinesOf({"error: cannot read C:\\Work\\none.ini: The system cannot find the "
                             "file specified."}),
                    nullptr},
        CommandCase{"a file that is not a template",
                    {"dsn", "import", "sources.ini"},
                    [](sim::SimPlatform& p) {
                        Driver(p);
                        File(p, "[Sales]\nDriver = TopSpeed ODBC Driver\nDescription\n");
                    },
                    2,
                    "",
                    LinesOf({"error: sources.ini: line 3: neither a [section], a comment nor KEY = "
                             "VALUE"}),
                    nullptr}));

TEST_F(ConsoleFixture, ListShowsEachPlaceAndWhatEachDataSourceHolds) {
    Sales64(*this);
    Source(registry, RegView::Bits32, kCU, "Mine", kTopSpeed, kDll, {{"Note", "a\nb"}});
    registry.Set(RegView::Bits32, kLM, KeyOf("Unlisted"), "Driver", Sz(kDll));
    ASSERT_EQ(Run({"dsn", "list"}), 0) << err;
    EXPECT_EQ(
        out,
        LinesOf({"System data sources, 32-bit view: 1 data source", "  Unlisted: (driver unknown)",
                 "    listed no, key yes", "    Driver = C:\\Drivers\\c4otSDX.dll",
                 "System data sources, 64-bit view: 1 data source", "  Sales: TopSpeed ODBC Driver",
                 "    listed yes, key yes", "    Database = C:\\Data",
                 "    Description = Sales data", "    Driver = C:\\Drivers\\c4otSDX64.dll",
                 "    Timeout = REG_DWORD 0x1e",
                 "User data sources in HKCU, shared by 32-bit and 64-bit programs: 1 data "
                 "source",
                 "  Mine: TopSpeed ODBC Driver", "    listed yes, key yes",
                 "    Driver = C:\\Drivers\\c4otSDX.dll", "    Note = a\\nb"}));

    ASSERT_EQ(Run({"dsn", "list", "--json"}), 0) << err;
    const auto doc = nlohmann::json::parse(out);
    ASSERT_EQ(doc.at("dataSources").size(), 3u);
    const auto& sales = doc.at("dataSources").at(1);
    EXPECT_EQ(sales.at("name"), "Sales");
    EXPECT_EQ(sales.at("scope"), "system");
    EXPECT_EQ(sales.at("view"), "64-bit");
    EXPECT_EQ(sales.at("driver"), kTopSpeed);
    EXPECT_EQ(sales.at("values").at(3),
              nlohmann::json({{"name", "Timeout"}, {"type", "REG_DWORD"}, {"data", 30}}));
    EXPECT_EQ(doc.at("dataSources").at(0).at("driver"), nullptr);
    EXPECT_EQ(doc.at("dataSources").at(2).at("view"), "shared");
}

// What export prints, import reads back into the same registry: on another
// machine, after the data sources were removed.
TEST_F(ConsoleFixture, ExportThenImportIsExact) {
    Driver(*this);
    Source(registry, RegView::Bits32, kCU, "Caf\xC3\xA9", kTopSpeed, kDll,
           {{"Description", "\xE2\x82\xAC and = ; # [x]"}, {"Empty", ""}, {"Z", "last"}});
    Source(registry, RegView::Bits32, kCU, "Stock", kTopSpeed, kDll, {});
    const std::string before = registry.Dump();
    ASSERT_EQ(Run({"dsn", "export", "--user"}), 0) << err;
    EXPECT_EQ(err, "");
    const std::string exported = out;
    for (const char* name : {"Caf\xC3\xA9", "Stock"}) {
        ASSERT_EQ(Run({"dsn", "remove", "--user", "--name", name}), 0) << err;
    }
    ASSERT_NE(registry.Dump(), before);
    File(*this, exported);
    ASSERT_EQ(Run({"dsn", "import", "--user", kTemplate}), 0) << err;
    EXPECT_EQ(registry.Dump(), before);
    ASSERT_EQ(Run({"dsn", "export", "--user"}), 0) << err;
    EXPECT_EQ(out, exported);
}

// TopSpeed's Sales and Stock in the 32-bit view, Other's Ledger there, and
// Sales of the 64-bit view and the user's Mine, both TopSpeed's; with
// TopSpeed registered in the 32-bit view for Mixed.
void MixedSources(sim::SimPlatform& p) {
    Source(p.registry, RegView::Bits32, kLM, "Sales", kTopSpeed, kOld,
           {{"Description", "Old"}, {"Extra", "1"}});
    Source(p.registry, RegView::Bits32, kLM, "Stock", "topspeed ODBC driver", kDll, {});
    Source(p.registry, RegView::Bits32, kLM, "Ledger", "Other", kDll, {{"Description", "L"}});
    Source(p.registry, RegView::Bits64, kLM, "Sales", kTopSpeed, kDll64, {});
    Source(p.registry, RegView::Bits32, kCU, "Mine", kTopSpeed, kDll, {});
}
void Mixed(sim::SimPlatform& p) {
    Driver(p);
    MixedSources(p);
}

const std::string kSalesKey32 = "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view)";

using SetTable = CommandTable;
TEST_P(SetTable, ChangesOnlyTheGivenAttributesAndNeverTheEntry) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, SetTable,
    ::testing::Values(
        CommandCase{"one changed, one deleted, one new; names keep their spelling",
                    {"dsn", "set", "--name", "Sales", "--set", "description=New", "--set",
                     "EXTRA=", "--set", "Database=C:\\Data"},
                    OldSales,
                    0,
                    LinesOf({"Data source \"Sales\" (system, 32-bit view):", kSalesKey32,
                             "    Description: REG_SZ \"Old\" -> REG_SZ \"New\"",
                             "    Extra: REG_SZ \"1\" -> missing",
                             "    Database: missing -> REG_SZ \"C:\\Data\""}),
                    "",
                    [](sim::SimRegistry& r) {
                        r.Set(RegView::Bits32, kLM, KeyOf("Sales"), "Description", Sz("New"));
                        r.DeleteValue(RegView::Bits32, kLM, KeyOf("Sales"), "Extra");
                        r.Set(RegView::Bits32, kLM, KeyOf("Sales"), "Database", Sz("C:\\Data"));
                    }},
        CommandCase{
            "the same values and an absent one deleted: unchanged",
            {"dsn", "set", "--name", "Sales", "--set", "Description=Old", "--set", "Missing="},
            OldSales,
            0,
            LinesOf({"Data source \"Sales\" (system, 32-bit view): unchanged"}),
            "",
            nullptr},
        CommandCase{"the 64-bit view's: a DWORD becomes text",
                    {"dsn", "set", "--name", "Sales", "--view", "64", "--set", "Timeout=60"},
                    Sales64,
                    0,
                    LinesOf({"Data source \"Sales\" (system, 64-bit view):",
                             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (64-bit view)",
                             "    Timeout: REG_DWORD 0x1e -> REG_SZ \"60\""}),
                    "",
                    [](sim::SimRegistry& r) {
                        r.Set(RegView::Bits64, kLM, KeyOf("Sales"), "Timeout", Sz("60"));
                    }},
        CommandCase{"the user's",
                    {"dsn", "set", "--name", "Mine", "--user", "--set", "Description=Mine"},
                    Mixed,
                    0,
                    LinesOf({"Data source \"Mine\" (user, shared by 32-bit and 64-bit programs):",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\Mine",
                             "    Description: missing -> REG_SZ \"Mine\""}),
                    "",
                    [](sim::SimRegistry& r) {
                        r.Set(RegView::Bits32, kCU, KeyOf("Mine"), "Description", Sz("Mine"));
                    }},
        CommandCase{"one that is not there",
                    {"dsn", "set", "--name", "Sales", "--view", "64", "--set", "A=1"},
                    OldSales,
                    2,
                    "",
                    LinesOf({"error: there is no system data source \"Sales\" in the 64-bit view"}),
                    nullptr},
        CommandCase{"listed without a key",
                    {"dsn", "set", "--name", "Loose", "--set", "A=1"},
                    [](sim::SimPlatform& p) {
                        p.registry.Set(RegView::Bits32, kLM, kSources, "Loose", Sz(kTopSpeed));
                    },
                    2,
                    "",
                    LinesOf({"error: there is no system data source \"Loose\" in the 32-bit "
                             "view; \"ODBC Data Sources\" lists it, but it has no key of its own: "
                             "dsn add writes it whole"}),
                    nullptr},
        CommandCase{"Driver is refused, with the commands that change it",
                    {"dsn", "set", "--name", "Sales East", "--set", "DRIVER=x.dll"},
                    OldSales,
                    2,
                    "",
                    LinesOf({"error: --set \"DRIVER=x.dll\": \"Driver\" names the driver, not an "
                             "attribute; dsn add --name \"Sales East\" --driver NAME writes the "
                             "data source anew for another driver (--force for a driver check "
                             "finds a problem with), and dsn move takes a 64-bit view's data "
                             "source to its driver in the 32-bit view"}),
                    nullptr},
        CommandCase{"a value no odbc.ini line could carry",
                    {"dsn", "set", "--name", "Sales", "--set", "A=1", "--set", "B= 2"},
                    OldSales,
                    2,
                    "",
                    LinesOf({"error: --set \"B= 2\": its value begins or ends with a space or "
                             "tab"}),
                    nullptr},
        CommandCase{"an attribute given twice, once to delete",
                    {"dsn", "set", "--name", "Sales", "--set", "A=1", "--set", "a="},
                    OldSales,
                    2,
                    "",
                    LinesOf({"error: --set gives \"a\" twice"}),
                    nullptr},
        CommandCase{"a name that cannot be a key",
                    {"dsn", "set", "--name", "A\\B", "--set", "A=1"},
                    OldSales,
                    2,
                    "",
                    LinesOf({"error: \"A\\B\" cannot be a data source name: it holds \"\\\""}),
                    nullptr},
        CommandCase{"--view 64 on a machine with one view",
                    {"dsn", "set", "--name", "Sales", "--view", "64", "--set", "A=1"},
                    OneView,
                    2,
                    "",
                    LinesOf({"error: this Windows has one registry view, so there are no data "
                             "sources of a 64-bit view; without --view 64 the command works in "
                             "the one view"}),
                    nullptr}));

const std::string kSalesGone =
    LinesOf({"Data source \"Sales\" (system, 32-bit view):",
             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (32-bit view)",
             "    Sales: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view) (the key deleted)",
             "    Description: REG_SZ \"Old\" -> missing",
             "    Driver: REG_SZ \"D:\\Old\\c4otSDX.dll\" -> missing",
             "    Extra: REG_SZ \"1\" -> missing"});

using ByDriverTable = CommandTable;
TEST_P(ByDriverTable, PicksTheDataSourcesThatNameTheDriver) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, ByDriverTable,
    ::testing::Values(
        CommandCase{
            "remove: each of the driver's in the 32-bit view, in any case",
            {"dsn", "remove", "--driver", "TOPSPEED ODBC DRIVER"},
            Mixed,
            0,
            kSalesGone + LinesOf({"Data source \"Stock\" (system, 32-bit view):",
                                  "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (32-bit "
                                  "view)",
                                  "    Stock: REG_SZ \"topspeed ODBC driver\" -> missing",
                                  "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Stock (32-bit view) (the key "
                                  "deleted)",
                                  "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing"}),
            "",
            [](sim::SimRegistry& r) {
                Gone(r, RegView::Bits32, kLM, "Sales");
                Gone(r, RegView::Bits32, kLM, "Stock");
            }},
        CommandCase{"remove: the 64-bit view's",
                    {"dsn", "remove", "--driver", kTopSpeed, "--view", "64"},
                    Mixed,
                    0,
                    LinesOf({"Data source \"Sales\" (system, 64-bit view):",
                             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (64-bit view)",
                             "    Sales: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
                             "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (64-bit view) (the key "
                             "deleted)",
                             "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX64.dll\" -> missing"}),
                    "",
                    [](sim::SimRegistry& r) { Gone(r, RegView::Bits64, kLM, "Sales"); }},
        CommandCase{"remove: the user's",
                    {"dsn", "remove", "--driver", kTopSpeed, "--user"},
                    Mixed,
                    0,
                    LinesOf({"Data source \"Mine\" (user, shared by 32-bit and 64-bit programs):",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources",
                             "    Mine: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
                             "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\Mine (the key deleted)",
                             "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing"}),
                    "",
                    [](sim::SimRegistry& r) { Gone(r, RegView::Bits32, kCU, "Mine"); }},
        CommandCase{"remove: none of that driver is no error",
                    {"dsn", "remove", "--driver", "Ledger"},
                    Mixed,
                    0,
                    LinesOf({"No system data source of the 32-bit view names the driver "
                             "\"Ledger\"; nothing to remove"}),
                    "",
                    nullptr},
        CommandCase{"remove: a blank driver name",
                    {"dsn", "remove", "--driver", " "},
                    Mixed,
                    2,
                    "",
                    LinesOf({"error: \" \" cannot be a driver name"}),
                    nullptr},
        CommandCase{"list: only the driver's, under every place's line",
                    {"dsn", "list", "--driver", "Topspeed ODBC Driver"},
                    Mixed,
                    0,
                    LinesOf({"System data sources, 32-bit view: 2 data sources",
                             "  Sales: TopSpeed ODBC Driver", "    listed yes, key yes",
                             "    Description = Old", "    Driver = D:\\Old\\c4otSDX.dll",
                             "    Extra = 1", "  Stock: topspeed ODBC driver",
                             "    listed yes, key yes", "    Driver = C:\\Drivers\\c4otSDX.dll",
                             "System data sources, 64-bit view: 1 data source",
                             "  Sales: TopSpeed ODBC Driver", "    listed yes, key yes",
                             "    Driver = C:\\Drivers\\c4otSDX64.dll",
                             "User data sources in HKCU, shared by 32-bit and 64-bit programs: 1 "
                             "data source",
                             "  Mine: TopSpeed ODBC Driver", "    listed yes, key yes",
                             "    Driver = C:\\Drivers\\c4otSDX.dll"}),
                    "",
                    nullptr},
        CommandCase{"list: a driver no data source names",
                    {"dsn", "list", "--driver", "Ledger"},
                    Mixed,
                    0,
                    LinesOf({"System data sources, 32-bit view: none",
                             "System data sources, 64-bit view: none",
                             "User data sources in HKCU, shared by 32-bit and 64-bit programs: "
                             "none"}),
                    "",
                    nullptr}));

// dsn set writes only the data source's key: its entry, the commit point of
// the other commands, is neither taken away nor written.
TEST_F(ConsoleFixture, SetLeavesTheEntryAlone) {
    OldSales(*this);
    log.Clear();
    ASSERT_EQ(Run({"dsn", "set", "--name", "Sales", "--set", "Description=New", "--set", "Extra="}),
              0)
        << err;
    const std::string sales = "SOFTWARE\\ODBC\\ODBC.INI\\Sales";
    EXPECT_EQ(AfterTheRecord(log.Starting({"RegSet", "RegDeleteValue", "RegDeleteKey"})),
              (std::vector<std::string>{"RegSet 32 " + sales + " Description",
                                        "RegDeleteValue 32 " + sales + " Extra"}));
}

// The data sources of Mixed, TopSpeed installed in the 32-bit view with
// this program's share, and in the 64-bit view only when `in64` is given.
void MixedInstalled(sim::SimPlatform& p) {
    Mixed(p);
    Installed(p.registry, kTopSpeed, kDll);
}
void MixedInBothViews(sim::SimPlatform& p) {
    MixedInstalled(p);
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
}
void Mixed64Only(sim::SimPlatform& p) {
    MixedSources(p);
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
}

const std::string kRemoved32 = LinesOf({
    "Removed \"TopSpeed ODBC Driver\" from the 32-bit registry view:",
    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers",
    "    TopSpeed ODBC Driver: REG_SZ \"Installed\" -> missing",
    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver (the key deleted)",
    "    APILevel: REG_SZ \"1\" -> missing",
    "    ConnectFunctions: REG_SZ \"YYN\" -> missing",
    "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing",
    "    FileExtns: REG_SZ \"*.tps\" -> missing",
    "    Setup: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing",
    "    UsageCount: REG_DWORD 0x1 -> missing",
    "HKLM\\SOFTWARE\\Tolvane\\Shares",
    "    TopSpeed ODBC Driver: REG_DWORD 0x1 -> missing",
});
const std::string kRemoved64 = LinesOf({
    "Driver \"TopSpeed ODBC Driver\" (64-bit view):",
    "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers (64-bit view)",
    "    TopSpeed ODBC Driver: REG_SZ \"Installed\" -> missing",
    "  HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver (64-bit view) (the key deleted)",
    "    APILevel: REG_SZ \"1\" -> missing",
    "    ConnectFunctions: REG_SZ \"YYN\" -> missing",
    "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX64.dll\" -> missing",
    "    FileExtns: REG_SZ \"*.tps\" -> missing",
    "    Setup: REG_SZ \"C:\\Drivers\\c4otSDX64.dll\" -> missing",
    "    UsageCount: REG_DWORD 0x1 -> missing",
    "Data source \"Sales\" (system, 64-bit view):",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (64-bit view)",
    "    Sales: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (64-bit view) (the key deleted)",
    "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX64.dll\" -> missing",
});
const std::string kStockGone = LinesOf({
    "Data source \"Stock\" (system, 32-bit view):",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources (32-bit view)",
    "    Stock: REG_SZ \"topspeed ODBC driver\" -> missing",
    "  HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Stock (32-bit view) (the key deleted)",
    "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing",
});
const std::string kMineGone = LinesOf({
    "Data source \"Mine\" (user, shared by 32-bit and 64-bit programs):",
    "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources",
    "    Mine: REG_SZ \"TopSpeed ODBC Driver\" -> missing",
    "  HKCU\\SOFTWARE\\ODBC\\ODBC.INI\\Mine (the key deleted)",
    "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing",
});
const std::string kLeftWarning =
    "Warning: data source Sales (system, 64-bit view) names "
    "\"TopSpeed ODBC Driver\"; it was left alone.";

void Driver32Gone(sim::SimRegistry& r) {
    r.DeleteKey(RegView::Bits32, kLM, kDriverKey);
    r.DeleteValue(RegView::Bits32, kLM, kDrivers, kTopSpeed);
    r.DeleteValue(RegView::Bits32, kLM, kShares, kTopSpeed);
    Gone(r, RegView::Bits32, kLM, "Sales");
    Gone(r, RegView::Bits32, kLM, "Stock");
}
void Driver64Gone(sim::SimRegistry& r) {
    r.DeleteKey(RegView::Bits64, kLM, kDriverKey);
    r.DeleteValue(RegView::Bits64, kLM, kDrivers, kTopSpeed);
    Gone(r, RegView::Bits64, kLM, "Sales");
}

using WithSourcesTable = CommandTable;
TEST_P(WithSourcesTable, TakesTheDataSourcesOnlyWithTheDriver) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, WithSourcesTable,
    ::testing::Values(
        CommandCase{"the driver deleted: its system data sources and the user's go too",
                    {"remove", "--with-data-sources"},
                    MixedInstalled,
                    0,
                    LinesOf({kLeftWarning}) + kRemoved32 + kSalesGone + kStockGone + kMineGone,
                    "",
                    [](sim::SimRegistry& r) {
                        Driver32Gone(r);
                        Gone(r, RegView::Bits32, kCU, "Mine");
                    }},
        CommandCase{"still registered in the 64-bit view: the user's stay",
                    {"remove", "--with-data-sources"},
                    MixedInBothViews,
                    0,
                    LinesOf({kLeftWarning,
                             "Warning: data source Mine (user) names \"TopSpeed ODBC Driver\"; it "
                             "was left alone.",
                             "--with-data-sources: the user's data sources that name \"TopSpeed "
                             "ODBC Driver\" were left alone: the driver stays registered in the "
                             "64-bit view, and programs of both views read them."}) +
                        kRemoved32 + kSalesGone + kStockGone,
                    "",
                    Driver32Gone},
        CommandCase{"the share given back: none is touched",
                    {"remove", "--with-data-sources"},
                    [](sim::SimPlatform& p) {
                        MixedInstalled(p);
                        p.registry.Set(RegView::Bits32, kLM, kDriverKey, "UsageCount",
                                       DwordValue(2));
                    },
                    0,
                    LinesOf({"Warning: data source Sales (system, 32-bit view) names \"TopSpeed "
                             "ODBC Driver\"; it was left alone.",
                             "Warning: data source Stock (system, 32-bit view) names \"TopSpeed "
                             "ODBC Driver\"; it was left alone.",
                             kLeftWarning,
                             "Warning: data source Mine (user) names \"TopSpeed ODBC Driver\"; it "
                             "was left alone.",
                             "--with-data-sources: the data sources that name \"TopSpeed ODBC "
                             "Driver\" were left alone: the driver stays registered for the other "
                             "installations that use it.",
                             "Gave back this program's share of \"TopSpeed ODBC Driver\"; 1 other "
                             "installation still uses it, so it stays registered:",
                             "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                             "    UsageCount: REG_DWORD 0x2 -> REG_DWORD 0x1",
                             "HKLM\\SOFTWARE\\Tolvane\\Shares",
                             "    TopSpeed ODBC Driver: REG_DWORD 0x1 -> missing"}),
                    "",
                    [](sim::SimRegistry& r) {
                        r.Set(RegView::Bits32, kLM, kDriverKey, "UsageCount", DwordValue(1));
                        r.DeleteValue(RegView::Bits32, kLM, kShares, kTopSpeed);
                    }},
        CommandCase{"not registered: none is touched",
                    {"remove", "--with-data-sources", "--name", "Other"},
                    Mixed,
                    0,
                    LinesOf({"Warning: data source Ledger (system, 32-bit view) names \"Other\"; "
                             "it was left alone.",
                             "--with-data-sources: the data sources that name \"Other\" were left "
                             "alone: this run deleted no registration of the driver.",
                             "\"Other\" is not registered in the 32-bit registry view; nothing to "
                             "remove."}),
                    "",
                    nullptr},
        CommandCase{"the 64-bit view: its system data sources; the user's stay with the 32-bit one",
                    {"remove", "--view", "64", "--with-data-sources"},
                    MixedInBothViews,
                    0,
                    kRemoved64,
                    LinesOf({"warning: data source \"Mine\" (user) names \"TopSpeed ODBC Driver\"; "
                             "it was left alone",
                             "warning: --with-data-sources: the user's data sources that name "
                             "\"TopSpeed ODBC Driver\" were left alone: the driver stays "
                             "registered in the 32-bit view, and programs of both views read "
                             "them"}),
                    Driver64Gone},
        CommandCase{"the 64-bit view, the last registration: the user's go too",
                    {"remove", "--view", "64", "--with-data-sources"},
                    Mixed64Only,
                    0,
                    kRemoved64 + kMineGone,
                    "",
                    [](sim::SimRegistry& r) {
                        Driver64Gone(r);
                        Gone(r, RegView::Bits32, kCU, "Mine");
                    }},
        CommandCase{"the 64-bit view, in use: none is touched",
                    {"remove", "--view", "64", "--with-data-sources"},
                    [](sim::SimPlatform& p) {
                        Mixed64Only(p);
                        p.registry.Set(RegView::Bits64, kLM, kDriverKey, "UsageCount",
                                       DwordValue(2));
                    },
                    0,
                    LinesOf({"Driver \"TopSpeed ODBC Driver\" (64-bit view): still used by 2 "
                             "installations (UsageCount); left alone, --force removes it"}),
                    LinesOf({"warning: data source \"Sales\" (system, 64-bit view) names "
                             "\"TopSpeed ODBC Driver\"; it was left alone; move it with "
                             "TolvaneCmd dsn move --name Sales",
                             "warning: data source \"Mine\" (user) names \"TopSpeed ODBC "
                             "Driver\"; it was left alone",
                             "warning: --with-data-sources: the data sources that name "
                             "\"TopSpeed ODBC Driver\" were left alone: the driver stays "
                             "registered for the other installations that use it"}),
                    nullptr}));

// A command line that writes, on the machine its setup makes.
struct Writer {
    const char* what;
    std::vector<std::string> args;
    Setup before;
    // A value the run writes and reads back, but does not read before.
    std::string tamperKey;
    std::string tamperValue;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.what; }

std::vector<Writer> Writers() {
    return {
        {"add, new", kAddSales, Driver, KeyOf("Sales"), "Description"},
        {"add, new for the user", With(kAddSales, {"--user"}), Driver, KeyOf("Sales"),
         "Description"},
        {"add, an update",
         {"dsn", "add", "--name", "Sales", "--set", "Description=New"},
         OldSales,
         KeyOf("Sales"),
         "Description"},
        {"add, a new driver only",
         {"dsn", "add", "--name", "Sales", "--driver", "Other", "--set", "Description=Old", "--set",
          "Extra=1"},
         [](sim::SimPlatform& p) {
             OldSales(p);
             p.registry.Set(RegView::Bits32, kLM, KeyOf("Sales"), "Driver", Sz(kDll));
             Register(p.registry, RegView::Bits32, "Other", kDll);
         },
         "",
         ""},
        {"move", {"dsn", "move", "--name", "Sales"}, Sales64, KeyOf("Sales"), "Database"},
        {"move --force, served in the 64-bit view",
         {"dsn", "move", "--name", "Sales", "--force"},
         Served64,
         KeyOf("Sales"),
         "Database"},
        {"add --view 64", kAddSales64, BothBuilds, KeyOf("Sales"), "Description"},
        {"import",
         {"dsn", "import", "sources.ini"},
         [](sim::SimPlatform& p) {
             OldSales(p);
             File(p, kTwoSources);
         },
         KeyOf("Sales"),
         "Database"},
        {"import for the user",
         {"dsn", "import", "sources.ini", "--user"},
         [](sim::SimPlatform& p) {
             Driver(p);
             File(p, kTwoSources);
         },
         KeyOf("Sales"),
         "Database"},
        {"remove", {"dsn", "remove", "--name", "Sales"}, OldSales, "", ""},
        {"remove --view 64", {"remove", "--view", "64"}, Registered64, "", ""},
        {"set",
         {"dsn", "set", "--name", "Sales", "--set", "Description=New", "--set", "Extra=", "--set",
          "Database=C:\\Data"},
         OldSales,
         KeyOf("Sales"),
         "Database"},
        {"set for the user",
         {"dsn", "set", "--name", "Mine", "--user", "--set", "Description=x", "--set", "A=1"},
         Mixed,
         KeyOf("Mine"),
         "A"},
        {"set in the 64-bit view",
         {"dsn", "set", "--name", "Sales", "--view", "64", "--set", "Timeout=60"},
         Sales64,
         KeyOf("Sales"),
         "Timeout"},
        {"remove by driver", {"dsn", "remove", "--driver", kTopSpeed}, Mixed, "", ""},
        {"remove --with-data-sources", {"remove", "--with-data-sources"}, MixedInstalled, "", ""},
        {"remove --view 64 --with-data-sources",
         {"remove", "--view", "64", "--with-data-sources"},
         Mixed64Only,
         "",
         ""},
        {"remove by driver in the 64-bit view",
         {"dsn", "remove", "--driver", kTopSpeed, "--view", "64"},
         Mixed,
         "",
         ""},
    };
}

class WriterTable : public ConsoleFixture, public ::testing::WithParamInterface<Writer> {};

// remove without --view words its output and failures as install does.
bool DriverWords(const Writer& w) {
    return w.args.front() == "remove" &&
           std::find(w.args.begin(), w.args.end(), "--view") == w.args.end();
}

TEST_P(WriterTable, AFailureAtEachWriteLeavesTheRegistryAsItWas) {
    GetParam().before(*this);
    const sim::SimRegistry start = registry;
    ASSERT_EQ(Run(GetParam().args), 0) << err;
    const std::map<sim::SimRegOp, int> made = registry.counts;
    int writes = 0;
    for (sim::SimRegOp op :
         {sim::SimRegOp::Set, sim::SimRegOp::DeleteValue, sim::SimRegOp::DeleteKey}) {
        const int n = made.count(op) != 0 ? made.at(op) : 0;
        writes += n;
        for (int nth = 1; nth <= n; ++nth) {
            registry = start;
            registry.FailNth(op, nth);
            EXPECT_EQ(Run(GetParam().args), 3) << static_cast<int>(op) << " " << nth;
            EXPECT_EQ(out, "");
            EXPECT_NE(err.find(": Access is denied.\n"), std::string::npos) << err;
            // remove in the 32-bit view tells it in install's words.
            EXPECT_NE(err.find(DriverWords(GetParam())
                                   ? "Nothing was changed"
                                   : "Nothing was changed: every change was taken back.\n"),
                      std::string::npos)
                << err;
            EXPECT_EQ(registry.Dump(), start.Dump()) << static_cast<int>(op) << " " << nth;
            EXPECT_FALSE(system.writersLockHeld);
        }
    }
    EXPECT_GT(writes, 0);
}

TEST_P(WriterTable, AReadBackThatDiffersTakesEveryChangeBack) {
    GetParam().before(*this);
    const sim::SimRegistry start = registry;
    ASSERT_EQ(Run(GetParam().args), 0) << err;
    if (GetParam().tamperKey.empty()) GTEST_SKIP() << "writes no value";
    registry = start;
    // The value reads back as something else.
    registry.TamperReads(GetParam().tamperKey, GetParam().tamperValue, Sz("not what was written"));
    EXPECT_EQ(Run(GetParam().args), 3);
    EXPECT_NE(err.find("reading back"), std::string::npos) << err;
    EXPECT_NE(err.find("Nothing was changed: every change was taken back.\n"), std::string::npos)
        << err;
    EXPECT_EQ(registry.Dump(), start.Dump());
}

TEST_P(WriterTable, ADryRunPrintsTheRealRunsChangesAndWritesNothing) {
    GetParam().before(*this);
    const sim::SimRegistry start = registry;
    for (bool asJson : {false, true}) {
        registry = start;
        std::vector<std::string> args = GetParam().args;
        if (asJson) args.push_back("--json");
        const int dryExit = Run(With(args, {"--dry-run"}));
        const std::string dry = out;
        const std::string dryErr = err;
        EXPECT_EQ(registry.Dump(), start.Dump());
        // A dry run reads under the lock too, so it sees no half-done write.
        EXPECT_EQ(system.writersLockWaits, std::vector<std::uint32_t>{30000});
        EXPECT_FALSE(system.writersLockHeld);
        system.writersLockWaits.clear();
        EXPECT_EQ(Run(args), dryExit);
        EXPECT_EQ(err, dryErr);
        EXPECT_EQ(system.writersLockWaits, std::vector<std::uint32_t>{30000});
        EXPECT_FALSE(system.writersLockHeld);
        system.writersLockWaits.clear();
        if (!asJson) {
            std::string real = out;
            // remove in the 32-bit view says what it did, or would do.
            const std::size_t done = real.find("\nRemoved \"");
            if (DriverWords(GetParam()) && done != std::string::npos) {
                real.replace(done + 1, 7, "Would remove");
            }
            EXPECT_EQ(dry, real + "Dry run: nothing was written.\n");
            continue;
        }
        auto real = nlohmann::json::parse(out);
        auto planned = nlohmann::json::parse(dry);
        EXPECT_EQ(real.at("dryRun"), false);
        EXPECT_EQ(planned.at("dryRun"), true);
        EXPECT_EQ(real.at("changed"), true);
        real.erase("dryRun");
        planned.erase("dryRun");
        EXPECT_EQ(planned, real);
        // A rerun changes nothing and says so.
        EXPECT_EQ(Run(args), 0);
        auto rerun = nlohmann::json::parse(out);
        EXPECT_EQ(rerun.at("changed"), false);
        if (rerun.at("command") == "remove") {
            EXPECT_EQ(rerun.at("outcome"), "not-registered");
            continue;
        }
        for (const auto& part : rerun.at("dataSources")) {
            EXPECT_EQ(part.at("changed"), false);
            EXPECT_EQ(part.at("outcome"), "unchanged");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, WriterTable, ::testing::ValuesIn(Writers()));

TEST_F(ConsoleFixture, AnotherWriterThatHoldsTheLockMakesAddWaitThenGiveUp) {
    Driver(*this);
    const std::string before = registry.Dump();
    system.writersLockBusy = true;
    EXPECT_EQ(Run(kAddSales), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, LinesOf({"error: another run of TolvaneCmd or Tolvane has been writing the "
                            "registry for 30 seconds and has not finished; nothing was written. "
                            "Run this command again later."}));
    EXPECT_EQ(registry.Dump(), before);
}

TEST_F(ConsoleFixture, ATakeBackThatFailsSaysTheRegistryMayBeHalfDone) {
    Driver(*this);
    registry.FailNth(sim::SimRegOp::Set, 3);  // after the plan's record and Driver
    registry.FailNth(sim::SimRegOp::DeleteValue, 1);
    EXPECT_EQ(Run(kAddSales), 3);
    EXPECT_EQ(err,
              LinesOf({"error: writing \"Description\" in HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales "
                       "(32-bit view): Access is denied.",
                       "error: taking back the change to \"Driver\" in "
                       "HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view): Access is denied.",
                       "The registry may be left half-done; run the command again."}));
}

TEST(CheckWords, NameTheCommandThatMends) {
    EXPECT_EQ(console::DsnIn64BitViewMessage("Sales East"),
              "The system data source \"Sales East\" of the 64-bit view names it, but no 64-bit "
              "program can load this 32-bit driver; move it to the 32-bit view with: TolvaneCmd "
              "dsn move --name \"Sales East\"");
    EXPECT_EQ(console::Only64BitViewMessage("TopSpeed ODBC Driver"),
              "It is registered in the 64-bit view only, which 32-bit programs do not see; "
              "install it in the 32-bit view (TolvaneCmd install --dll PATH --name \"TopSpeed "
              "ODBC Driver\"), then remove the 64-bit registration with: TolvaneCmd remove "
              "--view 64 --name \"TopSpeed ODBC Driver\"");
    EXPECT_EQ(console::QuotedArgument("Sales"), "Sales");
    EXPECT_EQ(console::QuotedArgument(""), "\"\"");
    EXPECT_EQ(console::QuotedArgument("a \"b\" c\\"), "\"a \\\"b\\\" c\\\\\"");
    EXPECT_EQ(console::Shown("a\r\n\t\x1B\x7F"
                             "b"),
              "a\\r\\n\\t\\x1B\\x7Fb");
}

// A suggested name, pasted into cmd: cmd's operators stay inside its quotes or
// escaped, no % can start a variable's name, and the C run-time's splitting
// gives back the name exactly.
TEST(CheckWords, AQuotedNameSplitsBackToItselfAndHidesFromCmd) {
    struct Case {
        std::string name;
        std::string quoted;
    };
    const Case cases[] = {
        {"Sales", "Sales"},
        {"-x", "-x"},
        {"", "\"\""},
        {"a \"b\" c\\", "\"a \\\"b\\\" c\\\\\""},
        {"a\tb", "\"a\tb\""},
        {"R&D", "\"R&D\""},
        {"a|b<c>d^e(f)", "\"a|b<c>d^e(f)\""},
        {"x\"&|<>^()\"y", "\"x\\\"^&^|^<^>^^^(^)\\\"y\""},
        {"%PATH%", "\"\"%\"PATH\"%\"\""},
        {"a\\%b", "\"a\\\\\"%\"b\""},
        {"%%", "\"\"%\"\"%\"\""},
    };
    for (const Case& c : cases) {
        const std::string quoted = console::QuotedArgument(c.name);
        EXPECT_EQ(quoted, c.quoted) << c.name;
        EXPECT_EQ(commandline::Split(CmdPasses("TolvaneCmd --name " + quoted)),
                  (std::vector<std::string>{"--name", c.name}))
            << quoted;
    }
}

}  // namespace
}  // namespace tolvane::testing

namespace tolvane::testing {
namespace {

// The list entry is the commit point: a stop at any step leaves either the
// old data source listed whole, or an unlisted key, which the driver
// manager ignores; move reads the 32-bit copy back before it deletes.
TEST_F(ConsoleFixture, TheEntryIsTakenAwayFirstAndWrittenLast) {
    const std::vector<std::string> writes = {"RegSet", "RegDeleteValue", "RegDeleteKey"};
    const std::string sales = "SOFTWARE\\ODBC\\ODBC.INI\\Sales";
    const std::string list = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources Sales";

    OldSales(*this);
    log.Clear();
    ASSERT_EQ(Run({"dsn", "add", "--name", "Sales", "--set", "Description=New"}), 0) << err;
    EXPECT_EQ(
        AfterTheRecord(log.Starting(writes)),
        (std::vector<std::string>{"RegDeleteValue 32 " + list, "RegSet 32 " + sales + " Driver",
                                  "RegSet 32 " + sales + " Description",
                                  "RegDeleteValue 32 " + sales + " Extra", "RegSet 32 " + list}));

    log.Clear();
    ASSERT_EQ(Run({"dsn", "remove", "--name", "Sales"}), 0) << err;
    EXPECT_EQ(AfterTheRecord(log.Starting(writes)),
              (std::vector<std::string>{"RegDeleteValue 32 " + list, "RegDeleteKey 32 " + sales}));
}

TEST_F(ConsoleFixture, ARemoveWhoseKeyReadsBackRefusedPutsTheDataSourceBack) {
    OldSales(*this);
    const std::string before = registry.Dump();
    // The fourth key listing: after the key's own, the list's and the copy
    // of the key that a take-back would need, the read-back.
    registry.FailNth(sim::SimRegOp::ListValues, 4);
    EXPECT_EQ(Run({"dsn", "remove", "--name", "Sales"}), 3);
    EXPECT_EQ(err,
              LinesOf({"error: reading back HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view): "
                       "Access is denied.",
                       "Nothing was changed: every change was taken back."}));
    EXPECT_EQ(registry.Dump(), before);
}

TEST_F(ConsoleFixture, MoveReadsTheCopyBackBeforeItDeletes) {
    Sales64(*this);
    log.Clear();
    ASSERT_EQ(Run({"dsn", "move", "--name", "Sales"}), 0) << err;
    const std::vector<std::string> steps =
        AfterTheRecord(log.Starting({"RegSet", "RegGet", "RegDeleteValue", "RegDeleteKey"}));
    const std::string list = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources Sales";
    auto at = [&](const std::string& step) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i] == step) return static_cast<int>(i);
        }
        return -1;
    };
    const int written = at("RegSet 32 " + list);
    const int readBack = at("RegGet 32 " + list);
    const int unlisted = at("RegDeleteValue 64 " + list);
    ASSERT_GE(written, 0);
    EXPECT_GT(readBack, written);
    EXPECT_GT(unlisted, readBack);
    EXPECT_EQ(AfterTheRecord(log.Starting({"RegSet", "RegDeleteValue", "RegDeleteKey"})).back(),
              "RegDeleteKey 64 SOFTWARE\\ODBC\\ODBC.INI\\Sales");
}

}  // namespace
}  // namespace tolvane::testing
