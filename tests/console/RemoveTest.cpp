#include <gtest/gtest.h>

#include <ostream>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;

// TopSpeed in both views, another driver beside it, and a data source of
// each kind that names it.
void Registered(sim::SimPlatform& p) {
    Register(p.registry, RegView::Bits32, kTopSpeed, kDll);
    Register(p.registry, RegView::Bits32, "SQL Server", "C:\\Windows\\sqlsrv32.dll");
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll);
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey + "\\Extra", "Any", Sz("1"));
}

void WithDataSources(sim::SimPlatform& p) {
    Registered(p);
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Sales", Sz(kTopSpeed));
    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales64",
                   Sz("topspeed odbc driver"));
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Other", Sz("SQL Server"));
    p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine", Sz(kTopSpeed));
}

void Removed(sim::SimRegistry& r) {
    r.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, kKey);
    r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed);
}

const std::string kRemovedText = "Deleted HKLM\\" + kKey +
                                 "\nDeleted \"TopSpeed ODBC Driver\" in HKLM\\" + kDrivers +
                                 "\nRemoved \"TopSpeed ODBC Driver\" from the 32-bit registry "
                                 "view.\n";

using RemoveTable = CommandTable;

TEST_P(RemoveTable, DeletesOnlyTheDriver) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveTable,
    ::testing::Values(
        CommandCase{"the key with its subkeys, then the entry; the 64-bit view stays",
                    {"remove"},
                    Registered,
                    0,
                    kRemovedText,
                    "",
                    Removed},
        CommandCase{"a name in another case and with trailing spaces",
                    {"remove", "--name", "TOPSPEED odbc driver  "},
                    Registered,
                    0,
                    "Deleted HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TOPSPEED odbc driver\n"
                    "Deleted \"TOPSPEED odbc driver\" in HKLM\\" +
                        std::string(kDrivers) +
                        "\nRemoved \"TOPSPEED odbc driver\" from the 32-bit " + "registry view.\n",
                    "",
                    Removed},
        CommandCase{
            "data sources that name it are a warning and stay",
            {"remove"},
            WithDataSources,
            0,
            "Warning: data source Sales (system, 32-bit view) names \"TopSpeed ODBC Driver\"; "
            "it was left alone.\n"
            "Warning: data source Sales64 (system, 64-bit view) names \"TopSpeed ODBC Driver\"; "
            "it was left alone.\n"
            "Warning: data source Mine (user) names \"TopSpeed ODBC Driver\"; it was left "
            "alone.\n" +
                kRemovedText,
            "",
            Removed},
        CommandCase{
            "not registered: said, and done",
            {"remove"},
            [](sim::SimPlatform& p) { Register(p.registry, RegView::Bits64, kTopSpeed, kDll); },
            0,
            "\"TopSpeed ODBC Driver\" is not registered in the 32-bit registry view; nothing to "
            "remove.\n",
            "",
            nullptr},
        CommandCase{"a list entry without a key",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed,
                                       Sz("Installed"));
                    },
                    0,
                    "Deleted \"TopSpeed ODBC Driver\" in HKLM\\" + std::string(kDrivers) +
                        "\nRemoved \"TopSpeed ODBC Driver\" from the 32-bit registry view.\n",
                    "",
                    [](sim::SimRegistry& r) {
                        r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed);
                    }},
        CommandCase{
            "a driver key that nothing lists",
            {"remove"},
            [](sim::SimPlatform& p) {
                Register(p.registry, RegView::Bits32, kTopSpeed, kDll);
                p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed);
            },
            0,
            "Deleted HKLM\\" + kKey + "\nRemoved \"TopSpeed ODBC Driver\" from the 32-bit " +
                "registry view.\n",
            "",
            [](sim::SimRegistry& r) { r.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, kKey); }},
        CommandCase{
            "a key without \"Driver\" is no driver key and stays",
            {"remove", "--name", "Tools"},
            [](sim::SimPlatform& p) {
                p.registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                               std::string(kOdbcInst) + "\\Tools", "Setup", Sz("x.dll"));
                p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers, "Tools",
                               Sz("Installed"));
            },
            2,
            "",
            "error: HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Tools holds no \"Driver\" value: it is "
            "not a driver key, so it was left alone\n",
            nullptr},
        CommandCase{
            "the driver manager's own key is refused",
            {"remove", "--name", "ODBC Drivers"},
            Registered,
            2,
            "",
            "error: \"ODBC Drivers\" cannot be a driver name: it holds a backslash, is too long "
            "for a registry key or is the name of an ODBC key\n",
            nullptr},
        CommandCase{"a refused key deletion removes nothing",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        Registered(p);
                        p.registry.FailNth(sim::SimRegOp::DeleteKey, 1);
                    },
                    3,
                    "",
                    "error: deleting HKLM\\" + kKey + ": Access is denied.\nNothing was removed.\n",
                    nullptr},
        CommandCase{
            "a refused entry deletion leaves the entry after the key is gone",
            {"remove"},
            [](sim::SimPlatform& p) {
                Registered(p);
                p.registry.FailNth(sim::SimRegOp::DeleteValue, 1);
            },
            3,
            "Deleted HKLM\\" + kKey + "\n",
            "error: deleting \"TopSpeed ODBC Driver\" in HKLM\\" + std::string(kDrivers) +
                ": Access is denied.\nThe driver's key is deleted; run remove again to delete "
                "the entry.\n",
            [](sim::SimRegistry& r) { r.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, kKey); }},
        CommandCase{"a refused read changes nothing",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        Registered(p);
                        p.registry.FailKey(sim::SimRegOp::ListValues, kSources);
                    },
                    3,
                    "",
                    "error: reading the data sources: Access is denied.\n",
                    nullptr}));

TEST_F(RemoveTable, DeletesTheKeyBeforeTheEntry) {
    Registered(*this);
    log.Clear();
    ASSERT_EQ(Run({"remove"}), 0);
    EXPECT_EQ(
        log.Starting({"RegDelete"}),
        (std::vector<std::string>{"RegDeleteKey 32 " + kKey,
                                  "RegDeleteValue 32 " + std::string(kDrivers) + " " + kTopSpeed}));
}

}  // namespace
}  // namespace tolvane::testing
