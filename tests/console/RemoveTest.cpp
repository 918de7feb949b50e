/*
 * Tests the console's remove command against a simulated platform and registry. Each row of the
 * RemoveTable suite names a case, gives the arguments, seeds the platform, and sets the expected
 * exit code, stdout and stderr. Its last field applies the expected registry change, or is nullptr
 * where the rows expect nothing written. The fixture tests that follow check the order of the
 * registry writes, the rollback when writing the count fails, name length limits and the JSON
 * report. BesideAnotherInstaller interleaves this program's install and remove with a simulated
 * installer that keeps the usage-count rule, and checks the count after every step.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

// The driver's key relative to HKLM; expected texts print it as "HKLM\\" + kKey, the same line
// RemovedText builds from the full ODBCINST.INI path.
const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;

// TopSpeed as TolvaneCmd installed it, in both views, another driver beside
// it, and a subkey of its own.
void Registered(sim::SimPlatform& p) {
    // Installed writes what this program's install writes, share record included. Register writes
    // a registration without a share. The rows show this by whether kShareGone is printed.
    Installed(p.registry, kTopSpeed, kDll);
    // Another driver in the 32-bit list; Removed touches only TopSpeed's entry, so this one must
    // survive.
    Register(p.registry, RegView::Bits32, "SQL Server", "C:\\Windows\\sqlsrv32.dll");
    // The 64-bit registration must stay, because remove works only in the 32-bit view and Removed
    // leaves Bits64 alone.
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll);
    // A subkey holding a value means the key must be deleted with its subkeys; the output ends
    // with "and the key's subkeys: Extra".
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey + "\\Extra", "Any", Sz("1"));
}

// Adds data sources that name the driver in each view and for the current user, plus one naming
// another driver, on top of Registered.
void WithDataSources(sim::SimPlatform& p) {
    Registered(p);
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Sales", Sz(kTopSpeed));
    // Lower case still names the driver: the warning lists Sales64, so data-source driver names
    // are matched without regard to case.
    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales64",
                   Sz("topspeed odbc driver"));
    // Names SQL Server, so no warning is printed for it.
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Other", Sz("SQL Server"));
    // A current-user data source is reported as "(user)" with no view.
    p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine", Sz(kTopSpeed));
}

// The expected state after a full removal: the list entry, the key with its subkeys and the share
// record are gone, and the 64-bit view is untouched.
void Removed(sim::SimRegistry& r) {
    r.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, kKey);
    r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed);
    r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kShares, kTopSpeed);
}

// What remove prints for a registration as install writes it.
std::string RemovedText(const std::string& name, const std::string& verb = "Removed") {
    // The key line uses the full ODBCINST.INI path with the name as given, so the case-changed row
    // can repeat the same shape with its own spelling.
    const std::string key = "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\" + name;
    // The six values and the 0x1 count are what Installed writes with kDll; verb lets the dry-run
    // row reuse the text as "Would remove".
    return verb + " \"" + name + "\" from the 32-bit registry view:\n" +
           "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n" + "    " + name +
           ": REG_SZ \"Installed\" -> missing\n" + key + " (the key deleted)\n" +
           "    APILevel: REG_SZ \"1\" -> missing\n" +
           "    ConnectFunctions: REG_SZ \"YYN\" -> missing\n" +
           "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n" +
           "    FileExtns: REG_SZ \"*.tps\" -> missing\n" +
           "    Setup: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n" +
           "    UsageCount: REG_DWORD 0x1 -> missing\n";
}

// The share record this program keeps under Tolvane\\Shares, a DWORD 1 per driver, printed last
// when it is deleted.
const std::string kShareGone =
    "HKLM\\SOFTWARE\\Tolvane\\Shares\n    TopSpeed ODBC Driver: REG_DWORD 0x1 -> missing\n";

// Only the entry in the ODBC Drivers list, with no driver key behind it; remove then deletes just
// that entry.
void ListedOnly(sim::SimPlatform& p) {
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed, Sz("Installed"));
}

using RemoveTable = CommandTable;

// Every row of the table below runs through Expect with its own setup, arguments and expected
// results.
TEST_P(RemoveTable, DeletesOnlyTheDriver) { Expect(GetParam()); }

// Exit codes in the rows: 0 when remove succeeds or has nothing to do, 2 for a refused name, 3 for
// a failed registry operation or a busy lock. A name is matched ignoring case and trailing spaces
// but printed as typed, trimmed: "TOPSPEED odbc driver  " removes the TopSpeed key. A stale share
// of a driver that is not registered is still deleted.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoveTable,
    ::testing::Values(
        CommandCase{"the entry, then the key with its subkeys, then the share; the 64-bit view "
                    "stays",
                    {"remove"},
                    Registered,
                    0,
                    RemovedText(kTopSpeed) + kShareGone + "    and the key's subkeys: Extra\n",
                    "",
                    Removed},
        CommandCase{"a name in another case and with trailing spaces",
                    {"remove", "--name", "TOPSPEED odbc driver  "},
                    [](sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); },
                    0,
                    "Removed \"TOPSPEED odbc driver\" from the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    TOPSPEED odbc driver: REG_SZ \"Installed\" -> missing\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TOPSPEED odbc driver (the key deleted)\n"
                    "    APILevel: REG_SZ \"1\" -> missing\n"
                    "    ConnectFunctions: REG_SZ \"YYN\" -> missing\n"
                    "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n"
                    "    FileExtns: REG_SZ \"*.tps\" -> missing\n"
                    "    Setup: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n"
                    "    UsageCount: REG_DWORD 0x1 -> missing\n"
                    "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                    "    TOPSPEED odbc driver: REG_DWORD 0x1 -> missing\n",
                    "",
                    Removed},
        CommandCase{"data sources that name it are a warning and stay",
                    {"remove"},
                    WithDataSources,
                    0,
                    "Warning: data source Sales (system, 32-bit view) names \"TopSpeed ODBC "
                    "Driver\"; it was left alone.\n"
                    "Warning: data source Sales64 (system, 64-bit view) names \"TopSpeed ODBC "
                    "Driver\"; it was left alone.\n"
                    "Warning: data source Mine (user) names \"TopSpeed ODBC Driver\"; it was left "
                    "alone.\n" +
                        RemovedText(kTopSpeed) + kShareGone + "    and the key's subkeys: Extra\n",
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
        CommandCase{"a stale share of a driver that is gone is forgotten",
                    {"remove"},
                    [](sim::SimPlatform& p) { Share(p.registry, kTopSpeed); },
                    0,
                    "\"TopSpeed ODBC Driver\" is not registered in the 32-bit registry view; "
                    "nothing to remove.\nForgot a stale record of this program's share:\n" +
                        kShareGone,
                    "",
                    Removed},
        CommandCase{"a list entry without a key",
                    {"remove"},
                    ListedOnly,
                    0,
                    "Removed \"TopSpeed ODBC Driver\" from the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    TopSpeed ODBC Driver: REG_SZ \"Installed\" -> missing\n",
                    "",
                    Removed},
        CommandCase{"a listed key that is empty",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // A listed key with no values and no subkeys is deleted too, and its
                        // output lists no values under the key line.
                        ListedOnly(p);
                        // AddKey makes the key exist while it holds nothing.
                        p.registry.AddKey(RegView::Bits32, RegRoot::LocalMachine, kKey);
                    },
                    0,
                    "Removed \"TopSpeed ODBC Driver\" from the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    TopSpeed ODBC Driver: REG_SZ \"Installed\" -> missing\n"
                    "HKLM\\" +
                        kKey + " (the key deleted)\n",
                    "",
                    Removed},
        CommandCase{"a listed key without Driver that holds only what install writes",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // No Driver value, but it holds only values install writes, so it still
                        // counts as the driver's key and is deleted.
                        ListedOnly(p);
                        // Setup is one of the values install writes, so it does not make the key
                        // someone else's.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "Setup",
                                       Sz("x.dll"));
                        // A count of 3 does not stop this deletion, unlike the row below where a
                        // key with a Driver value and a count of 2 is left registered.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount",
                                       DwordValue(3));
                    },
                    0,
                    "Removed \"TopSpeed ODBC Driver\" from the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    TopSpeed ODBC Driver: REG_SZ \"Installed\" -> missing\n"
                    "HKLM\\" +
                        kKey +
                        " (the key deleted)\n"
                        "    Setup: REG_SZ \"x.dll\" -> missing\n"
                        "    UsageCount: REG_DWORD 0x3 -> missing\n",
                    "",
                    Removed},
        CommandCase{"a key without Driver that holds other data keeps it; its entry goes",
                    {"remove", "--name", "Tools"},
                    [](sim::SimPlatform& p) {
                        // Colour is data install never writes, so the Tools key is kept with a
                        // note, while its list entry is still removed.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                                       std::string(kOdbcInst) + "\\Tools", "Setup", Sz("x.dll"));
                        // Without the Colour value, the Setup value alone would let the key be
                        // deleted, as in the row above.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                                       std::string(kOdbcInst) + "\\Tools", "Colour", Sz("red"));
                        // The list entry is what gets removed; its deletion is the only expected
                        // change.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers, "Tools",
                                       Sz("Installed"));
                    },
                    0,
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Tools holds no \"Driver\" value and "
                    "holds other data, so it is not a driver's key: it was left alone.\n"
                    "Removed \"Tools\" from the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    Tools: REG_SZ \"Installed\" -> missing\n",
                    "",
                    [](sim::SimRegistry& r) {
                        // Only the Tools entry goes; the Tools key with Setup and Colour stays as
                        // seeded.
                        r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers, "Tools");
                    }},
        CommandCase{"an unlisted key without Driver that holds other data: no driver there",
                    {"remove", "--name", "Tools"},
                    [](sim::SimPlatform& p) {
                        // Without a list entry and with a key that is not a driver's, remove
                        // prints the note, reports "not registered" and writes nothing.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                                       std::string(kOdbcInst) + "\\Tools", "Colour", Sz("red"));
                    },
                    0,
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Tools holds no \"Driver\" value and "
                    "holds other data, so it is not a driver's key: it was left alone.\n"
                    "\"Tools\" is not registered in the 32-bit registry view; nothing to "
                    "remove.\n",
                    "",
                    nullptr},
        CommandCase{"a driver key that nothing lists",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // A full registration whose list entry is then deleted: remove still
                        // deletes the key, and the output has no ODBC Drivers line.
                        Register(p.registry, RegView::Bits32, kTopSpeed, kDll);
                        // Register writes the list entry, so it is deleted here to leave the key
                        // unlisted.
                        p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers,
                                               kTopSpeed);
                    },
                    0,
                    "Removed \"TopSpeed ODBC Driver\" from the 32-bit registry view:\n"
                    "HKLM\\" +
                        kKey +
                        " (the key deleted)\n"
                        "    APILevel: REG_SZ \"1\" -> missing\n"
                        "    ConnectFunctions: REG_SZ \"YYN\" -> missing\n"
                        "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n"
                        "    FileExtns: REG_SZ \"*.tps\" -> missing\n"
                        "    Setup: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n"
                        "    UsageCount: REG_DWORD 0x1 -> missing\n",
                    "",
                    Removed},
        CommandCase{"a driver that others use too, without a share: left alone, exit 0",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // Registered without a share, so this program has no share to give back.
                        Register(p.registry, RegView::Bits32, kTopSpeed, kDll);
                        // Two users and no share of ours: remove leaves everything as it was, says
                        // --force would delete it, and still exits 0.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount",
                                       DwordValue(2));
                    },
                    0,
                    "\"TopSpeed ODBC Driver\" is used by 2 installations (UsageCount) and this "
                    "program holds no share of it: it was left registered, unchanged. --force "
                    "deletes it anyway.\n",
                    "",
                    nullptr},
        CommandCase{"--force deletes it whatever its count",
                    {"remove", "--force"},
                    [](sim::SimPlatform& p) {
                        // Same setup as the row above with a larger count, to show the count is
                        // ignored with --force.
                        Register(p.registry, RegView::Bits32, kTopSpeed, kDll);
                        // The count 7 is printed as 0x7 among the deleted values.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount",
                                       DwordValue(7));
                    },
                    0,
                    "Removed \"TopSpeed ODBC Driver\" from the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    TopSpeed ODBC Driver: REG_SZ \"Installed\" -> missing\n"
                    "HKLM\\" +
                        kKey +
                        " (the key deleted)\n"
                        "    APILevel: REG_SZ \"1\" -> missing\n"
                        "    ConnectFunctions: REG_SZ \"YYN\" -> missing\n"
                        "    Driver: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n"
                        "    FileExtns: REG_SZ \"*.tps\" -> missing\n"
                        "    Setup: REG_SZ \"C:\\Drivers\\c4otSDX.dll\" -> missing\n"
                        "    UsageCount: REG_DWORD 0x7 -> missing\n",
                    "",
                    Removed},
        CommandCase{"its share given back where others hold one too",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // Installed leaves our share record, so remove gives that share back
                        // instead of deleting the driver.
                        Installed(p.registry, kTopSpeed, kDll);
                        // Count 3 with our share: the count drops to 2 and the key stays, as the
                        // "2 other installations" message says.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount",
                                       DwordValue(3));
                    },
                    0,
                    "Gave back this program's share of \"TopSpeed ODBC Driver\"; 2 other "
                    "installations still use it, so it stays registered:\n"
                    "HKLM\\" +
                        kKey + "\n    UsageCount: REG_DWORD 0x3 -> REG_DWORD 0x2\n" + kShareGone,
                    "",
                    [](sim::SimRegistry& r) {
                        // The expected change is only the count going from 3 to 2 and the share
                        // record going away.
                        r.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount",
                              DwordValue(2));
                        // The list entry and the key stay because others still hold the driver.
                        r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kShares, kTopSpeed);
                    }},
        CommandCase{
            "a dry run tells and writes nothing",
            {"remove", "--dry-run"},
            [](sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); },
            0,
            RemovedText(kTopSpeed, "Would remove") + kShareGone + "Dry run: nothing was written.\n",
            "",
            nullptr},
        CommandCase{"the driver manager's own key is refused",
                    {"remove", "--name", "ODBC Drivers"},
                    Registered,
                    2,
                    "",
                    "error: \"ODBC Drivers\" cannot be a driver name: it is the name of the "
                    "driver manager's own key \"ODBC Drivers\"\n",
                    nullptr},
        CommandCase{"a translator's key is never deleted, --force or not",
                    {"remove", "--force", "--name", "MS Code Page Translator"},
                    [](sim::SimPlatform& p) {
                        // A key holding a Translator value is refused with exit 2 even with
                        // --force, although it also has a Driver value and a list entry.
                        const std::string key =
                            std::string(kOdbcInst) + "\\MS Code Page Translator";
                        // The Translator value is what marks the key as a translator's, not the
                        // key name.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, key, "Translator",
                                       Sz("C:\\Windows\\mscpxl32.dll"));
                        // A Driver value would otherwise make this look like a driver's key.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, key, "Driver",
                                       Sz("C:\\Windows\\mscpxl32.dll"));
                        // Listing it does not change the refusal; nothing is written.
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers,
                                       "MS Code Page Translator", Sz("Installed"));
                    },
                    2,
                    "",
                    "error: HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\MS Code Page Translator is an ODBC "
                    "translator's key, not a driver's; remove never deletes it, and nothing was "
                    "changed\n",
                    nullptr},
        CommandCase{"a refused entry deletion removes nothing",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // A full registration where the first value deletion is refused.
                        Registered(p);
                        // The first value deletion is the list entry, so it fails before anything
                        // is written and nothing has to be restored.
                        p.registry.FailNth(sim::SimRegOp::DeleteValue, 1);
                    },
                    3,
                    "",
                    "error: deleting \"TopSpeed ODBC Driver\" in HKLM\\" + std::string(kDrivers) +
                        ": Access is denied.\nNothing was changed.\n",
                    nullptr},
        CommandCase{"a refused key deletion after the entry is gone puts the entry back",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // The entry is deleted first, then the key's deletion is refused.
                        Registered(p);
                        // With the entry already gone, remove must write it back, and the error
                        // says every value was put back.
                        p.registry.FailNth(sim::SimRegOp::DeleteKey, 1);
                    },
                    3,
                    "",
                    "error: deleting HKLM\\" + kKey +
                        ": Access is denied.\nNothing was changed: every value was put back as it "
                        "was.\n",
                    nullptr},
        CommandCase{"an unlisted key whose deletion fails is left as it was",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // A driver key with no list entry whose deletion is refused.
                        Register(p.registry, RegView::Bits32, kTopSpeed, kDll);
                        // Deleting the entry in setup leaves the key as the first and only thing
                        // remove deletes.
                        p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers,
                                               kTopSpeed);
                        // Nothing was deleted before the failure, so the message says only
                        // "Nothing was changed."
                        p.registry.FailNth(sim::SimRegOp::DeleteKey, 1);
                    },
                    3,
                    "",
                    "error: deleting HKLM\\" + kKey + ": Access is denied.\nNothing was changed.\n",
                    nullptr},
        CommandCase{"a refused read changes nothing",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // Refusing to list the data sources stops remove with exit 3; the registry
                        // stays as seeded.
                        Registered(p);
                        // The data sources are read before any write.
                        p.registry.FailKey(sim::SimRegOp::ListValues, kSources);
                    },
                    3,
                    "",
                    "error: reading the data sources: Access is denied.\n",
                    nullptr},
        CommandCase{"another run holds the writers' lock",
                    {"remove"},
                    [](sim::SimPlatform& p) {
                        // Another process already holds the writers' lock, so remove gives up with
                        // exit 3 and writes nothing.
                        Registered(p);
                        // The message reports a wait of 30 seconds before giving up.
                        p.system.writersLockBusy = true;
                    },
                    3,
                    "",
                    "error: another run of TolvaneCmd or Tolvane has been writing the registry "
                    "for 30 seconds and has not finished; nothing was written. Run this command "
                    "again later.\n",
                    nullptr}));

// Checks that remove makes exactly three writes in this order: list entry, driver key, share
// record. With the entry first, a refused key deletion is the case the rollback row covers.
TEST_F(RemoveTable, DeletesTheEntryBeforeTheKeyAndTheShareLast) {
    Registered(*this);
    log.Clear();
    ASSERT_EQ(Run({"remove"}), 0);
    EXPECT_EQ(
        AfterTheRecord(log.Starting({"RegDelete", "RegSet"})),
        (std::vector<std::string>{"RegDeleteValue 32 " + std::string(kDrivers) + " " + kTopSpeed,
                                  "RegDeleteKey 32 " + kKey,
                                  "RegDeleteValue 32 " + std::string(kShares) + " " + kTopSpeed}));
    // The lock is released when the run ends, even though it was taken.
    EXPECT_FALSE(system.writersLockHeld);
    // One wait on the writers' lock for the whole command.
    EXPECT_EQ(system.writersLockWaits.size(), 1u);
}

// With our share and a count of 2, the share record is deleted before the count is written down to
// 1.
TEST_F(RemoveTable, GivesTheShareBackBeforeTheCount) {
    Installed(registry, kTopSpeed, kDll);
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount", DwordValue(2));
    log.Clear();
    ASSERT_EQ(Run({"remove"}), 0);
    EXPECT_EQ(
        AfterTheRecord(log.Starting({"RegDelete", "RegSet"})),
        (std::vector<std::string>{"RegDeleteValue 32 " + std::string(kShares) + " " + kTopSpeed,
                                  "RegSet 32 " + kKey + " UsageCount"}));
    // The count's write refused: the share comes back.
    Share(registry, kTopSpeed);
    // Puts back the share record and the count 2 that the first run changed, so the second run
    // starts from the same state.
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount", DwordValue(2));
    // A snapshot of the whole registry, to compare after the failed run.
    const std::string before = registry.Dump();
    // Writing the count is refused after the share record is already deleted.
    registry.FailKey(sim::SimRegOp::Set, kKey);
    EXPECT_EQ(Run({"remove"}), 3);
    EXPECT_EQ(err, "error: writing \"UsageCount\" in HKLM\\" + kKey +
                       ": Access is denied.\n"
                       "Nothing was changed: every value was put back as it was.\n");
    // The share record is written back, so the registry matches the snapshot exactly.
    EXPECT_EQ(registry.Dump(), before);
}

// A 240-character name is removed by the exact name it has in the registry, as the test name says
// install would not allow.
TEST_F(RemoveTable, AnExistingKeyLongerThanInstallAllowsIsRemovedByItsRealName) {
    const std::string name = std::string(240, 'L');
    Installed(registry, name, kDll);
    ASSERT_EQ(Run({"remove", "--name", name}), 0) << err;
    EXPECT_FALSE(registry.KeyExists(RegView::Bits32, RegRoot::LocalMachine,
                                    std::string(kOdbcInst) + "\\" + name));
    // The list entry goes with the key.
    EXPECT_EQ(registry.Find(RegView::Bits32, RegRoot::LocalMachine, kDrivers, name), nullptr);
    // 256 characters is one more than the 255 a registry key name allows, so the name is refused
    // with exit 2 before any lookup.
    EXPECT_EQ(Run({"remove", "--name", std::string(256, 'L')}), 2);
    EXPECT_EQ(err, "error: \"" + std::string(256, 'L') +
                       "\" cannot be a driver name: it is 256 characters long, more than the 255 "
                       "of a registry key's name\n");
}

// One data source names the driver, so the JSON report lists it and the removal still goes ahead.
TEST_F(RemoveTable, JsonSaysWhatWasDeleted) {
    Registered(*this);
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Sales", Sz(kTopSpeed));
    ASSERT_EQ(Run({"remove", "--json"}), 0) << err;
    EXPECT_TRUE(isJson);
    // With --json, stdout holds a single JSON document.
    const nlohmann::json doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc["command"], "remove");
    EXPECT_EQ(doc["name"], kTopSpeed);
    EXPECT_EQ(doc["dryRun"], false);
    EXPECT_EQ(doc["changed"], true);
    EXPECT_EQ(doc["outcome"], "removed");
    // The count is the one read before deletion, 1 as Installed writes it.
    EXPECT_EQ(doc["usageCount"], 1);
    EXPECT_EQ(doc["deletedKeys"], nlohmann::json::array({"HKLM\\" + kKey}));
    // keptKey is null because the key was deleted, not kept.
    EXPECT_EQ(doc["keptKey"], nullptr);
    // The first value reported is the list entry, with a before and a null after.
    EXPECT_EQ(doc["values"][0],
              (nlohmann::json{{"key", "HKLM\\" + std::string(kDrivers)},
                              {"view", "32-bit"},
                              {"name", kTopSpeed},
                              {"before", {{"type", "REG_SZ"}, {"data", "Installed"}}},
                              {"after", nullptr},
                              {"changed", true}}));
    EXPECT_EQ(doc["values"].size(), 8u);  // the entry, six values, the share
    // The data source that names the driver appears in the report, as the warning does in text
    // mode.
    EXPECT_EQ(doc["dataSources"][0]["name"], "Sales");

    // A second run finds nothing to remove: changed is false and outcome is "not-registered",
    // still exit 0.
    ASSERT_EQ(Run({"remove", "--json"}), 0);
    const nlohmann::json again = nlohmann::json::parse(out);
    EXPECT_EQ(again["changed"], false);
    EXPECT_EQ(again["outcome"], "not-registered");
}

// Another installer that follows the ODBC installer API's rule: each
// installation adds one to the count, each removal takes one away, and the
// driver goes at zero.
void OtherInstall(sim::SimRegistry& r) {
    // Raises the count by one, or starts it at 1 when the key or value is missing.
    const RegistryValue* count = r.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount");
    const std::uint32_t n = count != nullptr ? DwordNumber(*count) + 1 : 1;
    // Register also writes a count of 1, as the unlisted-key row prints 0x1, so the count is set
    // after it.
    Register(r, RegView::Bits32, kTopSpeed, kDll);
    // Example: an existing count of 1 becomes 2.
    r.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount", DwordValue(n));
}

// Needs the key and its UsageCount to exist; every order below calls it only after OtherInstall.
void OtherRemove(sim::SimRegistry& r) {
    // Example: a count of 2 becomes 1.
    const std::uint32_t n =
        DwordNumber(*r.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount")) - 1;
    // A count left above zero is kept and written back.
    if (n > 0) {
        r.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount", DwordValue(n));
    } else {
        // At zero the key and then the list entry are deleted, as the ODBC rule says the driver
        // goes.
        r.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, kKey);
        r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed);
    }
}

// Runs this program's commands on the same simulated registry as the other installer.
class BesideAnotherInstaller : public ConsoleFixture {
  protected:
    // The count after each step; 0 when the driver is gone.
    std::uint32_t Count() {
        // Reads the count after each step.
        const RegistryValue* v =
            registry.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "UsageCount");
        // A missing count reads as 0, which the orders use for "driver gone".
        return v != nullptr ? DwordNumber(*v) : 0;
    }
    // ASSERT in this void helper returns only from the helper, and the test records the failure
    // and goes on.
    void Ours(const char* command) {
        // install uses kDll so that it writes the same key the other installer writes.
        if (std::string(command) == "install") {
            ASSERT_EQ(Run({"install", "--dll", kDll}), 0) << err;
        } else {
            // remove with no --name acts on the TopSpeed driver, the one the other installer
            // counts.
            ASSERT_EQ(Run({"remove"}), 0) << err;
        }
    }
};

// Across each interleaving, the driver's key and list entry exist exactly while the count is above
// zero.
TEST_F(BesideAnotherInstaller, EachOrderDeletesTheDriverOnlyWhenTheLastOneLeaves) {
    // One interleaving: four steps and the count expected after each.
    struct Order {
        const char* steps[4];  // "we+", "we-", "it+", "it-"
        std::uint32_t counts[4];
    };
    // In the last order, a second "we+" leaves the count at 1, so this program holds at most one
    // share. After "it+" raises it to 2, our remove brings it to 1 and the driver stays for the
    // other installer.
    const Order orders[] = {
        {{"it+", "we+", "it-", "we-"}, {1, 2, 1, 0}}, {{"we+", "it+", "we-", "it-"}, {1, 2, 1, 0}},
        {{"it+", "we+", "we-", "it-"}, {1, 2, 1, 0}}, {{"we+", "it+", "it-", "we-"}, {1, 2, 1, 0}},
        {{"we+", "we+", "it+", "we-"}, {1, 1, 2, 1}},
    };
    for (const Order& o : orders) {
        // Deleting SOFTWARE clears the 32-bit view under HKLM, share record included, so each
        // order starts from nothing.
        registry.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, "SOFTWARE");
        // Each order starts with an empty ODBC Drivers list key rather than none.
        registry.AddKey(RegView::Bits32, RegRoot::LocalMachine, kDrivers);
        // Each step is applied, then the count, the key and the entry are checked before the next
        // step.
        for (int i = 0; i < 4; ++i) {
            const std::string step = o.steps[i];
            if (step == "it+") OtherInstall(registry);
            if (step == "it-") OtherRemove(registry);
            if (step == "we+") Ours("install");
            if (step == "we-") Ours("remove");
            // The message names the order and the step that failed.
            EXPECT_EQ(Count(), o.counts[i])
                << o.steps[0] << o.steps[1] << o.steps[2] << o.steps[3] << " step " << i;
            // The key exists just when the count is above zero.
            EXPECT_EQ(registry.KeyExists(RegView::Bits32, RegRoot::LocalMachine, kKey),
                      o.counts[i] > 0);
            // The list entry follows the key: present just when the count is above zero.
            EXPECT_EQ(registry.Find(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed) !=
                          nullptr,
                      o.counts[i] > 0);
        }
    }
}

}  // namespace
}  // namespace tolvane::testing
