// install --set and --setup: any string attribute of the driver, checked
// where the ODBC documentation fixes its form, and a Setup DLL of its own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;
constexpr char kSetup[] = "C:\\Drivers\\c4otSTP.dll";

void Nothing(sim::SimPlatform&) {}
void WithSetup(sim::SimPlatform& p) { p.files.AddFile(kSetup, DriverFile(0x014C)); }

void SetIn(sim::SimRegistry& r, const std::string& name, const RegistryValue& v) {
    r.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, name, v);
}

// A refusal: exit 2, the message, nothing written.
CommandCase Refused(const char* what, std::vector<std::string> set, const std::string& message) {
    std::vector<std::string> args = {"install", "--dll", kDll};
    for (const std::string& s : set) {
        args.push_back("--set");
        args.push_back(s);
    }
    return CommandCase{what, args, Nothing, 2, "", "error: " + message + "\n", nullptr};
}

using AttributeTable = CommandTable;

TEST_P(AttributeTable, WritesOrRefuses) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeTable,
    ::testing::Values(
        CommandCase{"each form accepted; a default replaced in any case, or left out",
                    {"install", "--dll", kDll, "--set", "APILevel=2", "--set",
                     "connectfunctions=NNY", "--set", "FileUsage=1", "--set", "DriverODBCVer=03.80",
                     "--set", "CPTimeout=60", "--set", "FileExtns="},
                    Nothing,
                    0,
                    "Installed \"TopSpeed ODBC Driver\" in the 32-bit registry view:\n"
                    "HKLM\\" +
                        kKey +
                        "\n"
                        "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"\n"
                        "    Setup: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"\n"
                        "    APILevel: missing -> REG_SZ \"2\"\n"
                        "    ConnectFunctions: missing -> REG_SZ \"NNY\"\n"
                        "    FileUsage: missing -> REG_SZ \"1\"\n"
                        "    DriverODBCVer: missing -> REG_SZ \"03.80\"\n"
                        "    CPTimeout: missing -> REG_SZ \"60\"\n"
                        "    UsageCount: missing -> REG_DWORD 0x1\n"
                        "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                        "    TopSpeed ODBC Driver: missing -> REG_DWORD 0x1\n"
                        "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                        "    TopSpeed ODBC Driver: missing -> REG_SZ \"Installed\"\n",
                    "",
                    [](sim::SimRegistry& r) {
                        Installed(r, kTopSpeed, kDll);
                        r.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kKey, "FileExtns");
                        SetIn(r, "APILevel", Sz("2"));
                        SetIn(r, "ConnectFunctions", Sz("NNY"));
                        SetIn(r, "FileUsage", Sz("1"));
                        SetIn(r, "DriverODBCVer", Sz("03.80"));
                        SetIn(r, "CPTimeout", Sz("60"));
                    }},
        CommandCase{"a Setup DLL of its own",
                    {"install", "--dll", kDll, "--setup", kSetup},
                    WithSetup,
                    0,
                    "Installed \"TopSpeed ODBC Driver\" in the 32-bit registry view:\n"
                    "HKLM\\" +
                        kKey +
                        "\n"
                        "    Driver: missing -> REG_SZ \"C:\\Drivers\\c4otSDX.dll\"\n"
                        "    Setup: missing -> REG_SZ \"C:\\Drivers\\c4otSTP.dll\"\n"
                        "    APILevel: missing -> REG_SZ \"1\"\n"
                        "    ConnectFunctions: missing -> REG_SZ \"YYN\"\n"
                        "    FileExtns: missing -> REG_SZ \"*.tps\"\n"
                        "    UsageCount: missing -> REG_DWORD 0x1\n"
                        "HKLM\\SOFTWARE\\Tolvane\\Shares\n"
                        "    TopSpeed ODBC Driver: missing -> REG_DWORD 0x1\n"
                        "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\n"
                        "    TopSpeed ODBC Driver: missing -> REG_SZ \"Installed\"\n",
                    "",
                    [](sim::SimRegistry& r) {
                        Installed(r, kTopSpeed, kDll);
                        SetIn(r, "Setup", Sz(kSetup));
                    }},
        CommandCase{"a Setup DLL already there in another case is the same",
                    {"install", "--dll", kDll, "--setup", kSetup},
                    [](sim::SimPlatform& p) {
                        WithSetup(p);
                        Installed(p.registry, kTopSpeed, kDll);
                        SetIn(p.registry, "Setup", Sz("c:\\drivers\\C4OTSTP.DLL"));
                    },
                    0,
                    "\"TopSpeed ODBC Driver\" is installed in the 32-bit registry view as asked: "
                    "unchanged.\n",
                    "",
                    nullptr},
        CommandCase{"a Setup DLL that is not there",
                    {"install", "--dll", kDll, "--setup", kSetup},
                    Nothing,
                    2,
                    "",
                    "error: --setup: The DLL C:\\Drivers\\c4otSTP.dll does not exist.\n",
                    nullptr},
        CommandCase{"a Setup DLL of another machine",
                    {"install", "--dll", kDll, "--setup", kDll64},
                    Nothing,
                    2,
                    "",
                    "error: --setup: C:\\Drivers\\c4otSDX64.dll is built for x64, not x86: the "
                    "32-bit driver manager cannot load it.\n",
                    nullptr},
        CommandCase{"a Setup DLL that is no DLL",
                    {"install", "--dll", kDll, "--setup", kText},
                    Nothing,
                    2,
                    "",
                    "error: --setup: C:\\Drivers\\readme.txt is not a Windows DLL.\n",
                    nullptr},
        CommandCase{"an empty Setup path",
                    {"install", "--dll", kDll, "--setup", " "},
                    Nothing,
                    2,
                    "",
                    "error: the Setup DLL path is empty\n",
                    nullptr},
        Refused("APILevel above 2", {"APILevel=3"},
                "APILevel takes 0, 1 or 2, not \"3\"; nothing was written"),
        Refused("APILevel of two digits", {"apilevel=01"},
                "apilevel takes 0, 1 or 2, not \"01\"; nothing was written"),
        Refused("FileUsage below 0", {"FileUsage=-1"},
                "FileUsage takes 0, 1 or 2, not \"-1\"; nothing was written"),
        Refused("ConnectFunctions in lower case", {"ConnectFunctions=YYn"},
                "ConnectFunctions takes three characters, each Y or N (such as YYN), not \"YYn\"; "
                "nothing was written"),
        Refused("ConnectFunctions of two characters", {"ConnectFunctions=YY"},
                "ConnectFunctions takes three characters, each Y or N (such as YYN), not \"YY\"; "
                "nothing was written"),
        Refused("DriverODBCVer of one digit first", {"DriverODBCVer=3.80"},
                "DriverODBCVer takes nn.nn, two digits, a dot and two digits (such as 03.80), not "
                "\"3.80\"; nothing was written"),
        Refused("DriverODBCVer with a letter", {"DriverODBCVer=03.8a"},
                "DriverODBCVer takes nn.nn, two digits, a dot and two digits (such as 03.80), not "
                "\"03.8a\"; nothing was written"),
        Refused("DriverODBCVer with a comma for the dot", {"DriverODBCVer=03,80"},
                "DriverODBCVer takes nn.nn, two digits, a dot and two digits (such as 03.80), not "
                "\"03,80\"; nothing was written"),
        Refused("UsageCount is install's", {"usagecount=5"},
                "\"UsageCount\" is not an attribute --set writes: install keeps it; nothing was "
                "written"),
        Refused("Driver is --dll's", {"Driver=C:\\x.dll"},
                "\"Driver\" is not an attribute --set writes: --dll names the driver's DLL; "
                "nothing was written"),
        Refused("Setup is --setup's", {"SETUP=C:\\x.dll"},
                "\"Setup\" is not an attribute --set writes: --setup names the Setup DLL; nothing "
                "was written"),
        Refused("the entry in ODBC Drivers", {"ODBC Drivers=Installed"},
                "\"ODBC Drivers\" is not an attribute --set writes: install keeps it; nothing was "
                "written"),
        Refused("an empty key", {"=1"}, "the attribute's name is empty; nothing was written"),
        Refused("a key with a backslash", {"A\\B=1"},
                "the attribute \"A\\B\" holds a backslash; nothing was written"),
        Refused("one attribute twice, in two cases", {"APILevel=1", "apilevel=2"},
                "the attribute \"apilevel\" is set twice; nothing was written")));

// check calls healthy what install wrote on request.
TEST_F(ConsoleFixture, CheckCallsARequestedRegistrationHealthy) {
    WithSetup(*this);
    ASSERT_EQ(Run({"install", "--dll", kDll, "--setup", kSetup, "--set", "APILevel=0", "--set",
                   "ConnectFunctions=NNN", "--set", "FileExtns="}),
              0)
        << out << err;
    EXPECT_EQ(Run({"check"}), 0) << out;
}

// A run without --set puts the defaults back and leaves the other
// attributes; --set KEY= writes nothing and deletes nothing.
TEST_F(ConsoleFixture, ARunWithoutSetPutsTheDefaultsBack) {
    ASSERT_EQ(Run({"install", "--dll", kDll, "--set", "APILevel=2", "--set", "CPTimeout=60"}), 0);
    ASSERT_EQ(Run({"install", "--dll", kDll, "--set", "FileExtns="}), 0) << out;
    EXPECT_EQ(*registry.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "APILevel"), Sz("1"));
    EXPECT_EQ(*registry.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "CPTimeout"), Sz("60"));
    EXPECT_EQ(*registry.Find(RegView::Bits32, RegRoot::LocalMachine, kKey, "FileExtns"),
              Sz("*.tps"));
}

// The dry run prints the lines of the real run, and JSON lists the
// attributes written.
TEST_F(ConsoleFixture, ADryRunPrintsWhatTheRealRunWrites) {
    WithSetup(*this);
    std::vector<std::string> args = {"install", "--dll",       kDll,    "--setup",   kSetup,
                                     "--set",   "FileUsage=2", "--set", "FileExtns="};
    std::vector<std::string> dry = args;
    dry.push_back("--dry-run");
    const std::string before = registry.Dump();
    ASSERT_EQ(Run(dry), 0);
    const std::string would = out;
    EXPECT_EQ(registry.Dump(), before);
    ASSERT_EQ(Run(args), 0);
    EXPECT_EQ("Would install" + out.substr(std::string("Installed").size()) +
                  "Dry run: nothing was written.\n",
              would);
    EXPECT_NE(out.find("FileUsage: missing -> REG_SZ \"2\""), std::string::npos) << out;

    registry = sim::SimRegistry();
    registry.AddKey(RegView::Bits32, RegRoot::LocalMachine, kDrivers);
    args.push_back("--json");
    ASSERT_EQ(Run(args), 0);
    std::vector<std::string> names;
    const nlohmann::json doc = nlohmann::json::parse(out);
    for (const nlohmann::json& v : doc["values"]) {
        if (v["key"] == "HKLM\\" + kKey) names.push_back(v["name"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Driver", "Setup", "APILevel", "ConnectFunctions",
                                               "FileUsage", "UsageCount"}));
}

// A failure at any write, deletion or read-back of an install with
// attributes and a Setup DLL leaves the registry byte for byte as it was.
TEST_F(ConsoleFixture, AFailureAtEachWriteOfAttributesLeavesTheRegistryAsItWas) {
    int failures = 0;
    for (sim::SimRegOp op : {sim::SimRegOp::Set, sim::SimRegOp::DeleteValue}) {
        for (int n = 1;; ++n) {
            sim::SimPlatform fresh;
            ScopedServices installed(fresh.AsServices());
            fresh.files.AddFolder("C:\\Drivers");
            fresh.files.AddFile(kDll, DriverFile(0x014C));
            WithSetup(fresh);
            Register(fresh.registry, RegView::Bits32, kTopSpeed, "D:\\Old\\c4otSDX.dll");
            fresh.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, "CPTimeout",
                               StringValue("30", RegType::ExpandString));
            const std::string before = fresh.registry.Dump();
            fresh.registry.FailNth(op, n);
            console::Output output;
            const int code = console::Run({"install", "--dll", kDll, "--setup", kSetup, "--set",
                                           "CPTimeout=60", "--set", "APILevel=2"},
                                          output);
            if (fresh.registry.counts[op] < n) {
                EXPECT_EQ(code, 0) << output.err;
                break;
            }
            SCOPED_TRACE(std::string("call ") + std::to_string(n) + " of kind " +
                         std::to_string(static_cast<int>(op)));
            ++failures;
            EXPECT_EQ(code, 3);
            EXPECT_EQ(fresh.registry.Dump(), before);
        }
    }
    EXPECT_GT(failures, 5);
}

}  // namespace
}  // namespace tolvane::testing
