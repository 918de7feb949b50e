// install --view 64: an x64 DLL registered in the 64-bit view, with this
// program's share and the usage count kept in that view; the 32-bit view
// and its registration are never touched.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "console/Arguments.h"
#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;

// install's share record in the 64-bit view.
void Share64(sim::SimRegistry& r, const std::string& name) {
    r.Set(RegView::Bits64, RegRoot::LocalMachine, kShares, name, DwordValue(1));
}

void Installed64(sim::SimRegistry& r, const std::string& name, const std::string& path) {
    Register(r, RegView::Bits64, name, path);
    Share64(r, name);
}

// What install --view 64 prints for a driver it wrote where nothing was.
std::string Fresh64(const std::string& path, const std::string& verb = "Installed") {
    return verb + " \"TopSpeed ODBC Driver\" in the 64-bit registry view:\n" + "HKLM\\" + kKey +
           "\n" + "    Driver: missing -> REG_SZ \"" + path + "\"\n" +
           "    Setup: missing -> REG_SZ \"" + path + "\"\n" +
           "    APILevel: missing -> REG_SZ \"1\"\n" +
           "    ConnectFunctions: missing -> REG_SZ \"YYN\"\n" +
           "    FileExtns: missing -> REG_SZ \"*.tps\"\n" +
           "    UsageCount: missing -> REG_DWORD 0x1\n" + "HKLM\\SOFTWARE\\Tolvane\\Shares\n" +
           "    TopSpeed ODBC Driver: missing -> REG_DWORD 0x1\n" +
           "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n" +
           "    TopSpeed ODBC Driver: missing -> REG_SZ \"Installed\"\n";
}

void Nothing(sim::SimPlatform&) {}

// The 32-bit registration of TolvaneCmd's own install, which a 64-bit
// install leaves as it is.
void Installed32(sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); }

// Another installer's 64-bit registration: no share of this program's.
void Other64(sim::SimPlatform& p) { Register(p.registry, RegView::Bits64, kTopSpeed, kDll64); }

using Install64Table = CommandTable;

TEST_P(Install64Table, WritesTheSixtyFourBitViewOnly) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, Install64Table,
    ::testing::Values(
        CommandCase{"an x64 DLL goes into the 64-bit view, its share recorded there",
                    {"install", "--view", "64", "--dll", kDll64},
                    Installed32,
                    0,
                    Fresh64(kDll64),
                    "",
                    [](sim::SimRegistry& r) { Installed64(r, kTopSpeed, kDll64); }},
        CommandCase{"%ProgramFiles% is the 64-bit programs' folder",
                    {"install", "--view", "64", "--dll", "%ProgramFiles%\\c4otSDX64.dll"},
                    [](sim::SimPlatform& p) {
                        p.system.wow64 = true;
                        p.system.environment["ProgramFiles"] = "C:\\Program Files (x86)";
                        p.system.environment["ProgramW6432"] = "C:\\Drivers";
                    },
                    0,
                    Fresh64(kDll64),
                    "",
                    [](sim::SimRegistry& r) { Installed64(r, kTopSpeed, kDll64); }},
        CommandCase{"a second run changes nothing",
                    {"install", "--view", "64", "--dll", kDll64},
                    [](sim::SimPlatform& p) { Installed64(p.registry, kTopSpeed, kDll64); },
                    0,
                    "\"TopSpeed ODBC Driver\" is installed in the 64-bit registry view as asked: "
                    "unchanged.\n",
                    "",
                    nullptr},
        CommandCase{"over another installer's registration the count grows by this share",
                    {"install", "--view", "64", "--dll", kDll64},
                    Other64,
                    0,
                    "Installed \"TopSpeed ODBC Driver\" in the 64-bit registry view:\n"
                    "HKLM\\" +
                        kKey +
                        "\n"
                        "    UsageCount: REG_DWORD 0x1 -> REG_DWORD 0x2\n"
                        "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                        "    TopSpeed ODBC Driver: missing -> REG_DWORD 0x1\n",
                    "",
                    [](sim::SimRegistry& r) {
                        Share64(r, kTopSpeed);
                        r.Set(RegView::Bits64, RegRoot::LocalMachine, kKey, "UsageCount",
                              DwordValue(2));
                    }},
        CommandCase{"a 32-bit DLL is refused: 64-bit programs cannot load it",
                    {"install", "--view", "64", "--dll", kDll},
                    Nothing,
                    2,
                    "",
                    "error: C:\\Drivers\\c4otSDX.dll is built for x86, not x64: the 64-bit "
                    "driver manager cannot load it.\n",
                    nullptr},
        CommandCase{"a Windows with one registry view has no 64-bit view to write",
                    {"install", "--view", "64", "--dll", kDll64},
                    [](sim::SimPlatform& p) { p.registry.bits64 = false; },
                    2,
                    "",
                    "error: this Windows has one registry view, so there is no 64-bit view to "
                    "install in; install without --view writes the one view; nothing was "
                    "written\n",
                    nullptr},
        CommandCase{"--view takes 64 only",
                    {"install", "--view", "32", "--dll", kDll},
                    Nothing,
                    2,
                    "",
                    "error: --view takes 64 only: install without it works in the 32-bit view\n" +
                        std::string(console::kUsageLine) + "\n",
                    nullptr}));

// A dry run prints exactly what the real run does, but its verb and its
// last line, and writes nothing.
TEST_F(ConsoleFixture, ADryRunOfTheSixtyFourBitViewSaysWhatTheRunDoes) {
    for (testing::Setup start : {Nothing, Installed32, Other64}) {
        start(*this);
        const std::string before = registry.Dump();
        ASSERT_EQ(Run({"install", "--view", "64", "--dll", kDll64, "--dry-run"}), 0) << err;
        EXPECT_EQ(registry.Dump(), before);
        std::string dry = out;
        ASSERT_EQ(Run({"install", "--view", "64", "--dll", kDll64}), 0) << err;
        const std::string verb = "Would install";
        ASSERT_EQ(dry.rfind(verb, 0), 0u) << dry;
        dry.replace(0, verb.size(), "Installed");
        const std::string last = "Dry run: nothing was written.\n";
        ASSERT_GE(dry.size(), last.size());
        EXPECT_EQ(dry.substr(dry.size() - last.size()), last);
        EXPECT_EQ(dry.substr(0, dry.size() - last.size()), out);
        registry.DeleteKey(RegView::Bits64, RegRoot::LocalMachine, "SOFTWARE");
        registry.DeleteKey(RegView::Bits32, RegRoot::LocalMachine, "SOFTWARE");
        registry.AddKey(RegView::Bits64, RegRoot::LocalMachine, kDrivers);
        registry.AddKey(RegView::Bits32, RegRoot::LocalMachine, kDrivers);
    }
}

// remove --view 64 takes the share that install --view 64 recorded with
// the driver: a later install over another installer's registration
// counts its share again.
TEST_F(ConsoleFixture, RemovingTheSixtyFourBitDriverTakesItsShare) {
    ASSERT_EQ(Run({"install", "--view", "64", "--dll", kDll64}), 0) << err;
    ASSERT_EQ(Run({"remove", "--view", "64"}), 0) << err;
    RegistryValue share;
    EXPECT_EQ(registry.GetValue(RegView::Bits64, RegRoot::LocalMachine, kShares, kTopSpeed, share),
              2);
    Other64(*this);
    ASSERT_EQ(Run({"install", "--view", "64", "--dll", kDll64}), 0) << err;
    RegistryValue count;
    ASSERT_EQ(registry.GetValue(RegView::Bits64, RegRoot::LocalMachine, kKey, "UsageCount", count),
              0);
    EXPECT_EQ(count, DwordValue(2));
}

// Over another installer's 64-bit registration, remove --view 64 gives back
// this program's share and leaves the driver to the other installation;
// without a share, a count of one is the stray registration it deletes.
TEST_F(ConsoleFixture, RemovingTheSixtyFourBitDriverGivesBackItsShareWhileOthersUseIt) {
    Other64(*this);
    ASSERT_EQ(Run({"install", "--view", "64", "--dll", kDll64}), 0) << err;
    ASSERT_EQ(Run({"remove", "--view", "64", "--json"}), 0) << err;
    EXPECT_EQ(nlohmann::json::parse(out)["outcome"], "share-returned") << out;
    RegistryValue value;
    ASSERT_EQ(registry.GetValue(RegView::Bits64, RegRoot::LocalMachine, kKey, "UsageCount", value),
              0);
    EXPECT_EQ(value, DwordValue(1));
    EXPECT_EQ(registry.GetValue(RegView::Bits64, RegRoot::LocalMachine, kShares, kTopSpeed, value),
              2);
    EXPECT_EQ(registry.GetValue(RegView::Bits64, RegRoot::LocalMachine, kDrivers, kTopSpeed, value),
              0);
    ASSERT_EQ(Run({"remove", "--view", "64"}), 0) << err;
    EXPECT_EQ(registry.GetValue(RegView::Bits64, RegRoot::LocalMachine, kKey, "UsageCount", value),
              2);
}

TEST_F(ConsoleFixture, TheSixtyFourBitInstallsJsonNamesItsView) {
    ASSERT_EQ(Run({"install", "--view", "64", "--dll", kDll64, "--json"}), 0) << err;
    const nlohmann::json doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc["view"], "64-bit");
    EXPECT_EQ(doc["usageCount"], 1);
    ASSERT_FALSE(doc["values"].empty());
    for (const auto& v : doc["values"]) EXPECT_EQ(v["view"], "64-bit") << v.dump();
}

// A failure at any write, deletion or read-back leaves both views as
// install found them.
TEST_F(ConsoleFixture, AFailureAtAnyStepOfTheSixtyFourBitInstallLeavesNothing) {
    int failures = 0;
    for (testing::Setup start : {Nothing, Installed32, Other64}) {
        for (sim::SimRegOp op :
             {sim::SimRegOp::Set, sim::SimRegOp::DeleteValue, sim::SimRegOp::Get}) {
            std::string done;  // the registry after a run without a failure
            for (int n = 0;; ++n) {
                sim::SimPlatform fresh;
                ScopedServices installed(fresh.AsServices());
                fresh.files.AddFolder("C:\\Drivers");
                fresh.files.AddFile(kDll, DriverFile(0x014C));
                fresh.files.AddFile(kDll64, DriverFile(0x8664));
                for (RegView view : {RegView::Bits32, RegView::Bits64}) {
                    fresh.registry.AddKey(view, RegRoot::LocalMachine, kDrivers);
                }
                start(fresh);
                const std::string before = fresh.registry.Dump();
                if (n > 0) fresh.registry.FailNth(op, n);
                console::Output output;
                const int code = console::Run({"install", "--view", "64", "--dll", kDll64}, output);
                if (n == 0) {
                    ASSERT_EQ(code, 0) << output.err;
                    done = fresh.registry.Dump();
                    continue;
                }
                if (fresh.registry.counts[op] < n) break;
                SCOPED_TRACE(std::string("call ") + std::to_string(n) + " of kind " +
                             std::to_string(static_cast<int>(op)));
                // A read the DLL's judge does without (the folders of PATH):
                // the install goes on, whole.
                if (code == 0) {
                    EXPECT_EQ(fresh.registry.Dump(), done);
                    continue;
                }
                ++failures;
                EXPECT_EQ(code, 3);
                EXPECT_EQ(output.out, "");
                EXPECT_EQ(fresh.registry.Dump(), before);
            }
        }
    }
    EXPECT_GT(failures, 8);
}

}  // namespace
}  // namespace tolvane::testing
