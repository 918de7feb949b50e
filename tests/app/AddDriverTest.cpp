#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/AddDriver.h"
#include "tests/DriverRegistration.h"
#include "tests/app/AppFixture.h"

namespace tolvane {
namespace {

using sim::SimMessage;

using testing::Registration;
using testing::Sz;

const char kList[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";

std::vector<RegistryWrite> First(std::vector<RegistryWrite> writes, std::size_t n) {
    writes.resize(n);
    return writes;
}

const SimMessage kNoName{"You must specify a driver name", "ERROR:  No Driver Name Specified!",
                         MessageIcon::Error, MessageButtons::Ok};
const SimMessage kNoPath{"You must specify path to the ODBC driver DLL",
                         "ERROR:  No ODBC Driver Path Specified!", MessageIcon::Error,
                         MessageButtons::Ok};
const SimMessage kNoFile{"The ODBC Driver DLL file does not exist", "ERROR:  No ODBC Driver file!",
                         MessageIcon::Error, MessageButtons::Ok};
const SimMessage kNotWritten{"The driver could not be written to the registry.|Access is denied.",
                             "ERROR:  Driver Not Registered!", MessageIcon::Error,
                             MessageButtons::Ok};
const SimMessage kBadName{
    "The driver name cannot contain a backslash or be the name of an ODBC key",
    "ERROR:  Invalid Driver Name!", MessageIcon::Error, MessageButtons::Ok};
const SimMessage kInstalled{"TopSpeed ODBC driver has been installed!", "", MessageIcon::None,
                            MessageButtons::Ok};

const char kLong[] = "C:\\Program Files\\Drivers\\c4otSDX.dll";
const char kShort[] = "C:\\PROGRA~1\\Drivers\\c4otSDX.dll";
// A DLL that the file-exists test finds only through its short form.
const char kShortOnly[] = "C:\\Driver Files\\c4otRDX.dll";
const char kShortOnlyShort[] = "C:\\DRIVER~1\\c4otRDX.dll";
// A DLL whose name holds a cp1252 byte, A umlaut.
const char kCp1252Dll[] = "C:\\Drivers\\\xC4rger.dll";

struct Case {
    const char* what;
    LocFields form;
    bool registeredBefore = false;  // "TopSpeed ODBC Driver" is there already
    int failWrite = 0;              // the n-th value write fails with "access denied"; 0 none
    std::vector<SimMessage> messages;
    std::vector<int> focus;
    std::vector<RegistryWrite> writes;  // every write asked for, in order
    int launches = 0;
    std::vector<std::string> driversAfter;  // the values of "ODBC Drivers"
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class AddDriverTable : public testing::AppFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(AddDriverTable, ChecksWritesAndTells) {
    const Case& c = GetParam();
    files.AddFile(kLong, kShort);
    files.AddFile(kShort);
    files.AddShortName(kShortOnly, kShortOnlyShort);
    files.AddFile(kShortOnlyShort);
    files.AddFile(kCp1252Dll);
    if (c.registeredBefore) {
        for (const RegistryWrite& w : Registration("TopSpeed ODBC Driver", "D:\\old.dll")) {
            registry.Set(w.root, w.path, w.name, w.value);
        }
    }
    const std::string before = registry.Dump();
    if (c.failWrite != 0) registry.FailNth(sim::SimRegOp::Set, c.failWrite);
    sim::SimDialogWindow& window = dialogs.mainWindow;

    AddDriver(c.form, window);

    EXPECT_EQ(dialogs.messages, c.messages);
    EXPECT_EQ(window.focusMoves, c.focus);
    std::vector<RegistryWrite> writes;
    for (const sim::SimRegistryCall& call : registry.calls) {
        // The window names no view: its calls reach the process's own.
        EXPECT_EQ(call.view, RegView::Native) << call.path << " " << call.name;
        // The driver manager's values; the plan's own record and share apart.
        if (call.op == sim::SimRegOp::Set && call.path.rfind("SOFTWARE\\ODBC\\", 0) == 0)
            writes.push_back({call.root, call.path, call.name, call.value});
    }
    EXPECT_EQ(writes, c.writes);
    // A failed registration leaves the registry as it was, byte for byte; a
    // registration records its share.
    if (c.failWrite != 0) {
        EXPECT_EQ(registry.Dump(), before);
    }
    if (!c.driversAfter.empty()) {
        const RegistryValue* share = registry.Find(
            RegRoot::LocalMachine, "SOFTWARE\\Tolvane\\Shares", c.driversAfter.back());
        ASSERT_NE(share, nullptr);
        EXPECT_EQ(*share, DwordValue(1));
    }
    // Every write is made holding the writers' lock, and it is given back.
    if (!c.writes.empty()) {
        EXPECT_EQ(system.writersLockWaits.size(), 1u);
        EXPECT_EQ(Steps({"LockWriters", "RegSet", "UnlockWriters"}).front(), "LockWriters 10000");
        EXPECT_EQ(Steps({"LockWriters", "RegSet", "UnlockWriters"}).back(), "UnlockWriters");
    }
    EXPECT_FALSE(system.writersLockHeld);
    EXPECT_EQ(static_cast<int>(shell.executeExCalls.size()), c.launches);
    if (c.launches > 0) {
        EXPECT_EQ(shell.executeExCalls[0].file, "C:\\windows\\syswow64\\odbcad32.exe");
        // The administrator starts before the success message is shown.
        auto steps = Steps({"ShellExecuteExA", "Message"});
        EXPECT_EQ(steps,
                  (std::vector<std::string>{
                      "ShellExecuteExA open C:\\windows\\syswow64\\odbcad32.exe", "Message "}));
    }
    EXPECT_EQ(registry.ValueNames(RegRoot::LocalMachine, kList), c.driversAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddDriverTable,
    ::testing::Values(
        Case{"a name of spaces only", {kLong, "   ", 1}, false, 0, {kNoName}, {7}, {}, 0, {}},
        Case{"an empty name and path", {"", "", 0}, false, 0, {kNoName}, {7}, {}, 0, {}},
        Case{"a path of spaces only",
             {"  ", "TopSpeed ODBC Driver", 0},
             false,
             0,
             {kNoPath},
             {2},
             {},
             0,
             {}},
        Case{"a DLL that does not exist",
             {"C:\\Drivers\\c4otXXX.dll", "TopSpeed ODBC Driver", 1},
             false,
             0,
             {kNoFile},
             {7},
             {},
             0,
             {}},
        Case{"a folder is no DLL",
             {"C:\\Drivers", "TopSpeed ODBC Driver", 0},
             false,
             0,
             {kNoFile},
             {7},
             {},
             0,
             {}},
        Case{"success: the path as entered, not its short form",
             {kLong, "TopSpeed ODBC Driver", 0},
             false,
             0,
             {kInstalled},
             {},
             {
                 {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                  "Driver", Sz("C:\\Program Files\\Drivers\\c4otSDX.dll")},
                 {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                  "Setup", Sz("C:\\Program Files\\Drivers\\c4otSDX.dll")},
                 {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                  "APILevel", Sz("1")},
                 {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                  "ConnectFunctions", Sz("YYN")},
                 {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                  "FileExtns", Sz("*.tps")},
                 {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                  "UsageCount", RegistryValue{RegType::Dword, {1, 0, 0, 0}}},
                 {RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers",
                  "TopSpeed ODBC Driver", Sz("Installed")},
             },
             0,
             {"TopSpeed ODBC Driver"}},
        Case{"trailing spaces go, leading spaces stay",
             {"C:\\Drivers\\c4otRDX.dll   ", " Read Only   ", 0},
             false,
             0,
             {kInstalled},
             {},
             Registration(" Read Only", "C:\\Drivers\\c4otRDX.dll"),
             0,
             {" Read Only"}},
        Case{"a second name keeps the first registration",
             {"C:\\Drivers\\c4otRDX.dll", "TopSpeed ODBC Driver (Read Only)", 0},
             true,
             0,
             {kInstalled},
             {},
             Registration("TopSpeed ODBC Driver (Read Only)", "C:\\Drivers\\c4otRDX.dll"),
             0,
             {"TopSpeed ODBC Driver", "TopSpeed ODBC Driver (Read Only)"}},
        Case{"the box ticked starts the administrator, then tells",
             {"C:\\Drivers\\c4otSDX.dll", "TopSpeed ODBC Driver", 1},
             false,
             0,
             {kInstalled},
             {},
             Registration("TopSpeed ODBC Driver", "C:\\Drivers\\c4otSDX.dll"),
             1,
             {"TopSpeed ODBC Driver"}},
        Case{"a backslash in the name, the box ticked",
             {"C:\\Drivers\\c4otSDX.dll", "TopSpeed\\ODBC Driver", 1},
             false,
             0,
             {kBadName},
             {7},
             {},
             0,
             {}},
        Case{"the list of drivers, in lower case with trailing spaces",
             {"C:\\Drivers\\c4otSDX.dll", "odbc drivers  ", 0},
             false,
             0,
             {kBadName},
             {7},
             {},
             0,
             {}},
        Case{"the core key",
             {"C:\\Drivers\\c4otSDX.dll", "ODBC CORE", 0},
             false,
             0,
             {kBadName},
             {7},
             {},
             0,
             {}},
        Case{"the translators' key",
             {"C:\\Drivers\\c4otSDX.dll", "Odbc Translators", 0},
             false,
             0,
             {kBadName},
             {7},
             {},
             0,
             {}},
        Case{"an unsafe name is refused before the path is looked at",
             {"   ", "ODBC Drivers", 0},
             false,
             0,
             {kBadName},
             {7},
             {},
             0,
             {}},
        Case{"a leading space makes a key of its own",
             {"C:\\Drivers\\c4otSDX.dll", " ODBC Drivers", 0},
             false,
             0,
             {kInstalled},
             {},
             Registration(" ODBC Drivers", "C:\\Drivers\\c4otSDX.dll"),
             0,
             {" ODBC Drivers"}},
        Case{"cp1252 bytes in the name and path reach the registry as their characters",
             {kCp1252Dll, "Treiber \xC4\xE9\xFC \x80", 0},
             false,
             0,
             {kInstalled},
             {},
             Registration("Treiber \xC3\x84\xC3\xA9\xC3\xBC \xE2\x82\xAC",
                          "C:\\Drivers\\\xC3\x84rger.dll"),
             0,
             {"Treiber \xC3\x84\xC3\xA9\xC3\xBC \xE2\x82\xAC"}},
        Case{"a DLL found only through its short form, registered as entered",
             {kShortOnly, "TopSpeed ODBC Driver", 0},
             false,
             0,
             {kInstalled},
             {},
             Registration("TopSpeed ODBC Driver", kShortOnly),
             0,
             {"TopSpeed ODBC Driver"}},
        Case{"a failing write stops at once, takes back what it wrote and says so",
             {"C:\\Drivers\\c4otSDX.dll", "TopSpeed ODBC Driver", 1},
             false,
             4,  // after the plan's record, Driver and Setup
             {kNotWritten},
             {},
             First(Registration("TopSpeed ODBC Driver", "C:\\Drivers\\c4otSDX.dll"), 3),
             0,
             {}},
        Case{"a failing list entry takes the driver key back",
             {"C:\\Drivers\\c4otSDX.dll", "TopSpeed ODBC Driver", 0},
             false,
             9,  // the record, six values and the share before it
             {kNotWritten},
             {},
             Registration("TopSpeed ODBC Driver", "C:\\Drivers\\c4otSDX.dll"),
             0,
             {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

using AddDriverTest = testing::AppFixture;

// Over every machine the window meets, a failure at any write or read of
// the registration leaves the registry byte-identical and says so.
TEST_F(AddDriverTest, AFailureAtAnyStepLeavesTheRegistryAsItWas) {
    using Start = void (*)(sim::SimRegistry&);
    const Start starts[] = {
        [](sim::SimRegistry&) {},
        [](sim::SimRegistry& r) {
            for (const RegistryWrite& w : Registration("TopSpeed ODBC Driver", "D:\\old.dll")) {
                r.Set(w.root, w.path, w.name, w.value);
            }
            r.Set(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                  "UsageCount", DwordValue(3));
            r.Set(RegRoot::LocalMachine,
                  "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver\\Extra", "Kept",
                  DwordValue(7));
        },
    };
    int failures = 0;
    for (Start start : starts) {
        for (sim::SimRegOp op : {sim::SimRegOp::Set, sim::SimRegOp::DeleteValue, sim::SimRegOp::Get,
                                 sim::SimRegOp::ListValues}) {
            for (int n = 1;; ++n) {
                sim::SimRegistry fresh;
                start(fresh);
                const std::string before = fresh.Dump();
                fresh.FailNth(op, n);
                Services services = Current();
                services.registry = &fresh;
                ScopedServices scoped(services);
                dialogs.messages.clear();
                AddDriver(LocFields{"C:\\Drivers\\c4otSDX.dll", "TopSpeed ODBC Driver", 0},
                          dialogs.mainWindow);
                if (fresh.counts[op] < n) break;
                ++failures;
                SCOPED_TRACE("call " + std::to_string(n) + " of kind " +
                             std::to_string(static_cast<int>(op)));
                ASSERT_EQ(dialogs.messages.size(), 1u);
                if (dialogs.messages[0] == kInstalled) continue;  // a read it could do without
                EXPECT_EQ(dialogs.messages[0], kNotWritten);
                EXPECT_EQ(fresh.Dump(), before);
            }
        }
    }
    EXPECT_GT(failures, 20);
}

TEST_F(AddDriverTest, AnotherWriterHoldingTheLockLeavesTheRegistryUntouched) {
    const SimMessage busy{
        "Another program is registering ODBC drivers. Nothing was written; try again when it has "
        "finished.",
        "ERROR:  Driver Not Registered!", MessageIcon::Error, MessageButtons::Ok};
    // A wait that times out, and one that the system refuses.
    for (std::int32_t refusal : {258, 5}) {
        sim::SimRegistry before = registry;
        system.writersLockBusy = true;
        system.writersLockRefusal = refusal;
        dialogs.messages.clear();
        AddDriver(LocFields{"C:\\Drivers\\c4otSDX.dll", "TopSpeed ODBC Driver", 1},
                  dialogs.mainWindow);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], refusal == 258 ? busy : kNotWritten);
        EXPECT_TRUE(registry.calls.empty());
        EXPECT_EQ(registry.Dump(), before.Dump());
        EXPECT_TRUE(shell.executeExCalls.empty());
        EXPECT_TRUE(dialogs.mainWindow.focusMoves.empty());
    }
}

TEST_F(AddDriverTest, AStatusWithoutSystemTextShowsItsNumber) {
    registry.FailNth(sim::SimRegOp::Set, 1, 1234);
    AddDriver(LocFields{"C:\\Drivers\\c4otSDX.dll", "X", 0}, dialogs.mainWindow);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The driver could not be written to the registry.|Error 1234");
}

}  // namespace
}  // namespace tolvane
