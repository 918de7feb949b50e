// export and install --template: drivers' registrations written as an
// odbcinst.ini-style template, and a template installed as one plan.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;
const std::string kOtherKey = std::string(kOdbcInst) + "\\Other";
constexpr char kFile[] = "C:\\Work\\drivers.ini";

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// TopSpeed as install --set CPTimeout=60 --set FileExtns= leaves it.
void WithAttributes(sim::SimPlatform& p) {
    Installed(p.registry, kTopSpeed, kDll);
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "CPTimeout", Sz("60"));
    p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kKey, "FileExtns");
}

// A template of two drivers, the second with a Setup DLL of its own.
void TwoDrivers(sim::SimPlatform& p) {
    p.files.AddFile(kFile, Bytes("[TopSpeed ODBC Driver]\r\n"
                                 "Driver = %DRIVERS%\\c4otSDX.dll\r\n"
                                 "APILevel = 2\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "Driver = C:\\Drivers\\c4otSDX.dll\r\n"
                                 "Setup = C:\\Drivers\\c4otSDX.dll\r\n"
                                 "FileExtns =\r\n"));
    p.system.environment["DRIVERS"] = "C:\\Drivers";
}

void BothInstalled(sim::SimRegistry& r) {
    Installed(r, kTopSpeed, kDll);
    r.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "APILevel", Sz("2"));
    Installed(r, "Other", kDll);
    r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kOtherKey, "FileExtns");
}

using DriverExportTable = CommandTable;

TEST_P(DriverExportTable, WritesTheTemplate) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, DriverExportTable,
    ::testing::Values(
        CommandCase{"every value but UsageCount; a default the driver lacks as KEY =",
                    {"export", "--name", kTopSpeed},
                    WithAttributes,
                    0,
                    "[TopSpeed ODBC Driver]\n"
                    "Driver = C:\\Drivers\\c4otSDX.dll\n"
                    "Setup = C:\\Drivers\\c4otSDX.dll\n"
                    "APILevel = 1\n"
                    "ConnectFunctions = YYN\n"
                    "CPTimeout = 60\n"
                    "FileExtns =\n",
                    "",
                    nullptr},
        CommandCase{"a REG_EXPAND_SZ path keeps its variables; a value no line carries is left "
                    "out",
                    {"export", "--name", "topspeed odbc driver  "},
                    [](sim::SimPlatform& p) {
                        Installed(p.registry, kTopSpeed, kDll);
                        p.registry.Set(
                            RegView::Bits32, RegRoot::LocalMachine, kKey, "Driver",
                            StringValue("%DRIVERS%\\c4otSDX.dll", RegType::ExpandString));
                        p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "Flags",
                                       DwordValue(3));
                    },
                    0,
                    "[topspeed odbc driver]\n"
                    "Driver = %DRIVERS%\\c4otSDX.dll\n"
                    "Setup = C:\\Drivers\\c4otSDX.dll\n"
                    "APILevel = 1\n"
                    "ConnectFunctions = YYN\n"
                    "FileExtns = *.tps\n",
                    "warning: driver \"topspeed odbc driver\": the value \"Flags\" (REG_DWORD "
                    "0x3) is left out: it is not REG_SZ text\n",
                    nullptr},
        CommandCase{"the 64-bit view's registration",
                    {"export", "--view", "64", "--name", kTopSpeed},
                    [](sim::SimPlatform& p) {
                        Installed(p.registry, kTopSpeed, kDll);
                        Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                    },
                    0,
                    "[TopSpeed ODBC Driver]\n"
                    "Driver = C:\\Drivers\\c4otSDX64.dll\n"
                    "Setup = C:\\Drivers\\c4otSDX64.dll\n"
                    "APILevel = 1\n"
                    "ConnectFunctions = YYN\n"
                    "FileExtns = *.tps\n",
                    "",
                    nullptr},
        CommandCase{"a driver that is not registered",
                    {"export", "--name", kTopSpeed, "--name", "Gone"},
                    [](sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); },
                    2,
                    "",
                    "error: there is no driver \"Gone\" in the 32-bit registry view\n",
                    nullptr}));

using DriverTemplateTable = CommandTable;

TEST_P(DriverTemplateTable, InstallsEveryDriverOrNone) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, DriverTemplateTable,
    ::testing::Values(
        CommandCase{"two drivers, each with its share, %VARIABLES% expanded",
                    {"install", "--template", kFile},
                    TwoDrivers,
                    0,
                    "Installed \"TopSpeed ODBC Driver\" in the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver\n"
                    "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"\n"
                    "    Setup: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"\n"
                    "    APILevel: missing -> REG_SZ \"2\"\n"
                    "    ConnectFunctions: missing -> REG_SZ \"YYN\"\n"
                    "    FileExtns: missing -> REG_SZ \"*.tps\"\n"
                    "    UsageCount: missing -> REG_DWORD 0x1\n"
                    "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                    "    TopSpeed ODBC Driver: missing -> REG_DWORD 0x1\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    TopSpeed ODBC Driver: missing -> REG_SZ \"Installed\"\n"
                    "Installed \"Other\" in the 32-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Other\n"
                    "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"\n"
                    "    Setup: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"\n"
                    "    APILevel: missing -> REG_SZ \"1\"\n"
                    "    ConnectFunctions: missing -> REG_SZ \"YYN\"\n"
                    "    UsageCount: missing -> REG_DWORD 0x1\n"
                    "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                    "    Other: missing -> REG_DWORD 0x1\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    Other: missing -> REG_SZ \"Installed\"\n",
                    "",
                    BothInstalled},
        CommandCase{"one driver that install refuses: nothing is written",
                    {"install", "--template", kFile},
                    [](sim::SimPlatform& p) {
                        p.files.AddFile(kFile, Bytes("[TopSpeed ODBC Driver]\n"
                                                     "Driver = C:\\Drivers\\c4otSDX.dll\n"
                                                     "[Other]\n"
                                                     "Driver = C:\\Drivers\\c4otSDX64.dll\n"));
                    },
                    2,
                    "",
                    "error: C:\\Drivers\\c4otSDX64.dll is built for x64, not x86: the 32-bit "
                    "driver manager cannot load it.\n"
                    "Nothing was written: the driver [Other] of C:\\Work\\drivers.ini cannot be "
                    "installed.\n",
                    nullptr},
        CommandCase{"a file install cannot read names the line",
                    {"install", "--template", kFile},
                    [](sim::SimPlatform& p) {
                        p.files.AddFile(kFile, Bytes("[Other]\nDriver = C:\\Drivers\\c4otSDX.dll\n"
                                                     "UsageCount = 2\n"));
                    },
                    2,
                    "",
                    "error: C:\\Work\\drivers.ini: line 3: \"UsageCount\" is not an attribute "
                    "--set writes: install keeps it\n",
                    nullptr},
        CommandCase{"the 64-bit view, %ProgramFiles% as 64-bit programs see it",
                    {"install", "--template", kFile, "--view", "64"},
                    [](sim::SimPlatform& p) {
                        p.system.wow64 = true;
                        p.system.environment["ProgramFiles"] = "C:\\Program Files (x86)";
                        p.system.environment["ProgramW6432"] = "C:\\Drivers";
                        p.files.AddFile(kFile, Bytes("[Other]\n"
                                                     "Driver = %ProgramFiles%\\c4otSDX64.dll\n"));
                    },
                    0,
                    "Installed \"Other\" in the 64-bit registry view:\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Other\n"
                    "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX64.dll\"\n"
                    "    Setup: missing -> REG_SZ \"C:\\Drivers\\c4otSDX64.dll\"\n"
                    "    APILevel: missing -> REG_SZ \"1\"\n"
                    "    ConnectFunctions: missing -> REG_SZ \"YYN\"\n"
                    "    FileExtns: missing -> REG_SZ \"*.tps\"\n"
                    "    UsageCount: missing -> REG_DWORD 0x1\n"
                    "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                    "    Other: missing -> REG_DWORD 0x1\n"
                    "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                    "    Other: missing -> REG_SZ \"Installed\"\n",
                    "",
                    [](sim::SimRegistry& r) {
                        Register(r, RegView::Bits64, "Other", kDll64);
                        r.Set(RegView::Bits64, RegRoot::LocalMachine, kShares, "Other",
                              DwordValue(1));
                    }}));

// A dry run prints exactly what the real run does, but its verbs and its
// last line, and writes nothing.
TEST_F(ConsoleFixture, ADryRunOfATemplateSaysWhatTheRunDoes) {
    TwoDrivers(*this);
    const std::string before = registry.Dump();
    ASSERT_EQ(Run({"install", "--template", kFile, "--dry-run"}), 0) << err;
    EXPECT_EQ(registry.Dump(), before);
    std::string dry = out;
    ASSERT_EQ(Run({"install", "--template", kFile}), 0) << err;
    const std::string last = "Dry run: nothing was written.\n";
    ASSERT_GE(dry.size(), last.size());
    EXPECT_EQ(dry.substr(dry.size() - last.size()), last);
    dry.resize(dry.size() - last.size());
    for (std::size_t at = 0; (at = dry.find("Would install", at)) != std::string::npos;) {
        dry.replace(at, 13, "Installed");
    }
    EXPECT_EQ(dry, out);
}

// A failure at any write, deletion or read-back of the one plan leaves the
// registry as the run found it: no driver of the template half there.
TEST_F(ConsoleFixture, AFailureAtAnyStepOfATemplateLeavesNothing) {
    int failures = 0;
    for (sim::SimRegOp op : {sim::SimRegOp::Set, sim::SimRegOp::DeleteValue, sim::SimRegOp::Get}) {
        std::string done;  // the registry after a run without a failure
        for (int n = 0;; ++n) {
            sim::SimPlatform fresh;
            ScopedServices installed(fresh.AsServices());
            fresh.files.AddFolder("C:\\Drivers");
            fresh.files.AddFolder("C:\\Work");
            fresh.files.AddFile(kDll, DriverFile(0x014C));
            fresh.registry.AddKey(RegView::Bits32, RegRoot::LocalMachine, kDrivers);
            TwoDrivers(fresh);
            // Another installer's registration of TopSpeed: its values change.
            Register(fresh.registry, RegView::Bits32, kTopSpeed, "D:\\Old\\c4otSDX.dll");
            const std::string before = fresh.registry.Dump();
            if (n > 0) fresh.registry.FailNth(op, n);
            console::Output output;
            const int code = console::Run({"install", "--template", kFile}, output);
            if (n == 0) {
                ASSERT_EQ(code, 0) << output.err;
                done = fresh.registry.Dump();
                continue;
            }
            if (fresh.registry.counts[op] < n) break;
            SCOPED_TRACE(std::string("call ") + std::to_string(n) + " of kind " +
                         std::to_string(static_cast<int>(op)));
            if (code == 0) {  // a read the DLL's judge does without
                EXPECT_EQ(fresh.registry.Dump(), done);
                continue;
            }
            ++failures;
            EXPECT_EQ(code, 3);
            EXPECT_EQ(output.out, "");
            EXPECT_EQ(fresh.registry.Dump(), before);
        }
    }
    EXPECT_GT(failures, 8);
}

// install --set, export, remove, install --template of what export wrote:
// the registry is as the first install left it.
TEST_F(ConsoleFixture, AnExportedDriverInstallsBackAsItWas) {
    ASSERT_EQ(Run({"install", "--dll", kDll, "--set", "APILevel=2", "--set", "CPTimeout=60",
                   "--set", "FileExtns=", "--set", "DriverODBCVer=03.80"}),
              0)
        << err;
    const std::string installed = registry.Dump();
    console::Output exported;
    ASSERT_EQ(console::Run({"export", "--name", kTopSpeed}, exported), 0) << exported.err;
    ASSERT_EQ(Run({"remove"}), 0) << err;
    ASSERT_NE(registry.Dump(), installed);
    files.AddFile(kFile, Bytes(exported.out));
    ASSERT_EQ(Run({"install", "--template", kFile}), 0) << err;
    EXPECT_EQ(registry.Dump(), installed);
}

TEST_F(ConsoleFixture, ATemplatesJsonListsEachDriver) {
    TwoDrivers(*this);
    ASSERT_EQ(Run({"install", "--template", kFile, "--json"}), 0) << err;
    const nlohmann::json doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc["command"], "install");
    EXPECT_EQ(doc["changed"], true);
    ASSERT_EQ(doc["drivers"].size(), 2u);
    EXPECT_EQ(doc["drivers"][0]["name"], kTopSpeed);
    EXPECT_EQ(doc["drivers"][1]["name"], "Other");
    EXPECT_EQ(doc["drivers"][1]["outcome"], "installed");
}

}  // namespace
}  // namespace tolvane::testing
