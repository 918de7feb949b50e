#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

using nlohmann::json;

const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;
const char kCafe[] = "Pilote Caf\xC3\xA9";
const char kSystemDll[] = "C:\\Windows\\System32\\SQLSRV32.dll";

json Parse(const std::string& text) { return json::parse(text, nullptr, false); }

// Drivers of every kind in both views of a 64-bit machine.
void Mixed(sim::SimPlatform& p) {
    sim::SimRegistry& r = p.registry;
    Register(r, RegView::Bits32, kTopSpeed, kDll);
    Register(r, RegView::Bits32, kCafe, kDll64);
    r.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers, "Listed Only", Sz("Installed"));
    r.Set(RegView::Bits32, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\Unlisted", "Driver",
          Sz("C:\\Gone\\x.dll"));
    // Neither listed nor holding "Driver": not a driver.
    r.Set(RegView::Bits32, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\Junk", "Setup",
          Sz("C:\\Gone\\x.dll"));
    r.Set(RegView::Bits32, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\ODBC Core", "Driver",
          Sz("C:\\Gone\\core.dll"));
    // A listed name that cannot be a key of its own: its nested key is not read.
    r.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers, "Bad\\Name", Sz("Installed"));
    r.Set(RegView::Bits32, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\Bad\\Name", "Driver",
          Sz(kDll));
    Register(r, RegView::Bits64, "SQL Server", kText);
}

class ListTest : public ConsoleFixture {};

TEST_F(ListTest, PlainLinesForBothViews) {
    Mixed(*this);
    EXPECT_EQ(Run({"list"}), 0);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(isJson);
    EXPECT_EQ(out,
              "32-bit view: 5 drivers\n"
              "  Bad\\Name: listed yes, key no\n"
              "    Driver (none) (missing)\n"
              "    Setup  (none)\n"
              "  Listed Only: listed yes, key no\n"
              "    Driver (none) (missing)\n"
              "    Setup  (none)\n"
              "    key-missing: Its key HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\Listed Only does not "
              "exist.\n"
              "  Pilote Caf\xC3\xA9: listed yes, key yes\n"
              "    Driver C:\\Drivers\\c4otSDX64.dll (x64)\n"
              "    Setup  C:\\Drivers\\c4otSDX64.dll\n"
              "    dll-not-x86: C:\\Drivers\\c4otSDX64.dll is built for x64, not x86: the 32-bit "
              "driver manager cannot load it.\n"
              "  TopSpeed ODBC Driver: listed yes, key yes\n"
              "    Driver C:\\Drivers\\c4otSDX.dll (x86)\n"
              "    Setup  C:\\Drivers\\c4otSDX.dll\n"
              "  Unlisted: listed no, key yes\n"
              "    Driver C:\\Gone\\x.dll (missing)\n"
              "    Setup  (none)\n"
              "    not-listed: \"ODBC Drivers\" does not list it.\n"
              "    value-mismatch: Setup is missing; install writes REG_SZ \"C:\\Gone\\x.dll\".\n"
              "    value-mismatch: UsageCount is missing; the installations that use a driver are "
              "counted in a REG_DWORD of 1 or more.\n"
              "    dll-missing: The DLL C:\\Gone\\x.dll does not exist.\n"
              "64-bit view: 1 driver\n"
              "  SQL Server: listed yes, key yes\n"
              "    Driver C:\\Drivers\\readme.txt (other)\n"
              "    Setup  C:\\Drivers\\readme.txt\n"
              "    dll-not-x64: C:\\Drivers\\readme.txt is not a Windows DLL.\n");
}

json Row(const char* name, const char* view, const char* driver, const char* setup, bool exists,
         const char* machine, json problem, json count, bool listed, bool key,
         json problems = nullptr) {
    return json{{"name", name},
                {"view", view},
                {"driver", driver},
                {"setup", setup},
                {"dllExists", exists},
                {"dllMachine", machine},
                {"dllProblem", problem},
                {"usageCount", count},
                {"listed", listed},
                {"keyExists", key},
                {"version", nullptr},
                {"company", nullptr},
                {"signature", exists ? json("none") : json(nullptr)},
                {"signer", nullptr},
                {"setupSignature", nullptr},
                {"setupSigner", nullptr},
                {"problems", !problems.is_null() ? problems
                             : problem.is_null() ? json::array()
                                                 : json::array({problem})},
                {"warnings", json::array()}};
}

// Each row's problems by their codes alone.
json Codes(json doc) {
    for (json& row : doc["drivers"]) {
        json codes = json::array();
        for (const json& p : row["problems"]) codes.push_back(p["code"]);
        row["problems"] = codes;
    }
    return doc;
}

TEST_F(ListTest, JsonInUtf8) {
    Mixed(*this);
    EXPECT_EQ(Run({"list", "--json"}), 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(isJson);
    json expected = {
        {"drivers",
         {Row("Bad\\Name", "32-bit", "", "", false, "missing", nullptr, nullptr, true, false),
          Row("Listed Only", "32-bit", "", "", false, "missing", nullptr, nullptr, true, false,
              {"key-missing"}),
          Row(kCafe, "32-bit", kDll64, kDll64, true, "x64", "dll-not-x86", 1, true, true),
          Row(kTopSpeed, "32-bit", kDll, kDll, true, "x86", nullptr, 1, true, true),
          Row("Unlisted", "32-bit", "C:\\Gone\\x.dll", "", false, "missing", "dll-missing", nullptr,
              false, true, {"not-listed", "value-mismatch", "value-mismatch", "dll-missing"}),
          Row("SQL Server", "64-bit", kText, kText, true, "other", "dll-not-x64", 1, true, true)}}};
    EXPECT_EQ(Codes(Parse(out)), expected) << out;
}

// list gives each driver of the 32-bit view exactly what check gives it:
// one verdict, two callers.
TEST_F(ListTest, EachDriverHasWhatCheckGivesIt) {
    Mixed(*this);
    // A Setup DLL that is another file and exports no ConfigDSN.
    PeRecipe setup;
    setup.exports = {{"SQLConnect", 0, ""}};
    files.AddFile("C:\\Drivers\\nosetup.dll", WritePe(setup));
    Register(registry, RegView::Bits32, "Other Setup", kDll);
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\Other Setup",
                 "Setup", Sz("C:\\Drivers\\nosetup.dll"));
    registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales64", Sz(kTopSpeed));
    ASSERT_EQ(Run({"list", "--json"}), 0);
    const json rows = Parse(out)["drivers"];
    std::map<std::string, std::vector<std::string>> codes;
    for (const json& row : rows) {
        if (row["view"] != "32-bit") continue;
        const std::string name = row["name"];
        for (const json& p : row["problems"]) codes[name].push_back(p["code"]);
        if (Run({"check", "--name", name, "--json"}) == 2) continue;  // no driver's name
        const json doc = Parse(out);
        EXPECT_EQ(row["problems"], doc["problems"]) << name;
        EXPECT_EQ(row["warnings"], doc["warnings"]) << name;
    }
    EXPECT_EQ(codes["Other Setup"], (std::vector<std::string>{"setup-not-odbc"}));
    EXPECT_EQ(codes[kTopSpeed], (std::vector<std::string>{"dsn-in-64-bit-view"}));
}

// One run judges every driver: a helper.dll beside each of two drivers is
// two files, found from each driver's own folder, and two verdicts.
TEST_F(ListTest, SameNamedHelpersBesideTwoDriversAreJudgedEach) {
    for (const char* folder : {"C:\\Good", "C:\\Bad"}) {
        PeRecipe driver;
        driver.exports = {{"ConfigDSN", 0, ""}, {"SQLConnect", 0, ""}};
        driver.imports = {{"helper.dll", {"HelperNew"}}};
        files.AddFile(std::string(folder) + "\\c4otSDX.dll", WritePe(driver));
        PeRecipe helper;
        helper.exports = {{std::string(folder) == "C:\\Good" ? "HelperNew" : "HelperOld", 0, ""}};
        files.AddFile(std::string(folder) + "\\helper.dll", WritePe(helper));
        Register(registry, RegView::Bits32, folder + 3, std::string(folder) + "\\c4otSDX.dll");
    }
    ASSERT_EQ(Run({"list", "--json"}), 0);
    const json doc = Parse(out);
    std::map<std::string, std::vector<std::string>> codes;
    for (const json& row : doc["drivers"]) {
        for (const json& p : row["problems"]) codes[row["name"]].push_back(p["code"]);
    }
    EXPECT_EQ(codes["Good"], std::vector<std::string>{});
    EXPECT_EQ(codes["Bad"], std::vector<std::string>{"dependency-missing-function"});
}

TEST_F(ListTest, EachViewsFilesAsItsDriverManagerSeesThem) {
    // A 32-bit process on 64-bit Windows: System32 is SysWOW64 to it, but
    // the 64-bit driver manager loads from the real System32.
    files.wow64 = true;
    files.AddFile("C:\\Windows\\System32\\both.dll", PeFile(0x8664, true));
    files.AddFile("C:\\Windows\\SysWOW64\\both.dll", PeFile(0x014C, true));
    files.AddFile("C:\\Windows\\System32\\only64.dll", PeFile(0x8664, true));
    files.AddFolder("C:\\Windows\\System32\\folder.dll");
    for (RegView view : {RegView::Bits32, RegView::Bits64}) {
        Register(registry, view, "Both", "C:\\Windows\\System32\\both.dll");
        Register(registry, view, "Only64", "C:\\Windows\\System32\\only64.dll");
    }
    Register(registry, RegView::Bits64, "Folder", "C:\\Windows\\System32\\folder.dll");
    registry.Set(RegView::Bits64, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\Expanded",
                 "Driver", StringValue("%SystemRoot%\\System32\\both.dll", RegType::ExpandString));
    ASSERT_EQ(Run({"list", "--json"}), 0);
    std::vector<std::string> seen;
    const json doc = Parse(out);
    for (const json& d : doc["drivers"]) {
        seen.push_back(d["view"].get<std::string>() + " " + d["name"].get<std::string>() + " " +
                       d["dllMachine"].get<std::string>() + " " +
                       (d["dllExists"].get<bool>() ? "exists" : "absent"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "32-bit Both x86 exists", "32-bit Only64 missing absent",
                        "64-bit Both x64 exists", "64-bit Expanded x64 exists",
                        "64-bit Folder missing absent", "64-bit Only64 x64 exists"}));
}

TEST_F(ListTest, RealNamesOfAnyLengthWithControlCharactersEscaped) {
    const std::string longName(240, 'L');
    Register(registry, RegView::Bits32, longName, kDll);
    Register(registry, RegView::Bits32, "Evil\n  Forged: listed yes\x1B[2J", "C:\\a\tb.dll");
    ASSERT_EQ(Run({"list"}), 0);
    EXPECT_EQ(out,
              "32-bit view: 2 drivers\n"
              "  Evil\\n  Forged: listed yes\\x1B[2J: listed yes, key yes\n"
              "    Driver C:\\a\\tb.dll (missing)\n"
              "    Setup  C:\\a\\tb.dll\n"
              "    dll-missing: The DLL C:\\a\\tb.dll does not exist.\n"
              "  " +
                  longName +
                  ": listed yes, key yes\n"
                  "    Driver C:\\Drivers\\c4otSDX.dll (x86)\n"
                  "    Setup  C:\\Drivers\\c4otSDX.dll\n"
                  "64-bit view: no drivers\n");
    // JSON gives the path in the message as stored.
    ASSERT_EQ(Run({"list", "--json"}), 0);
    EXPECT_EQ(Parse(out)["drivers"][0]["problems"][0]["message"],
              "The DLL C:\\a\tb.dll does not exist.");
}

TEST_F(ListTest, OneViewOnA32BitMachine) {
    registry.bits64 = false;
    EXPECT_EQ(Run({"list"}), 0);
    EXPECT_EQ(out, "32-bit view: no drivers\n");
    Register(registry, RegView::Bits64, kTopSpeed, kDll);
    EXPECT_EQ(Run({"list", "--json"}), 0);
    ASSERT_EQ(Parse(out)["drivers"].size(), 1u);
    EXPECT_EQ(Parse(out)["drivers"][0]["view"], "32-bit");
}

TEST_F(ListTest, ARefusalIsExitThree) {
    Mixed(*this);
    registry.FailKey(sim::SimRegOp::ListSubkeys, kOdbcInst);
    EXPECT_EQ(Run({"list", "--json"}), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "error: reading the drivers of the 32-bit view: Access is denied.\n");
}

// A run whose output is handed over as it goes: the pieces in order, then
// what was left when the command ended.
struct Streamed {
    int exit = 0;
    std::vector<std::string> pieces;
    std::string rest;
    std::string err;
};
Streamed RunStreamed(const std::vector<std::string>& args,
                     const std::function<void(std::size_t)>& after = nullptr) {
    Streamed s;
    console::Output output;
    output.write = [&](const std::string& piece, bool isJson) {
        EXPECT_EQ(isJson, args.back() == "--json");
        s.pieces.push_back(piece);
        if (after) after(s.pieces.size());
    };
    s.exit = console::Run(args, output);
    s.rest = output.out;
    s.err = output.err;
    return s;
}

// Printed a driver at a time, the output is byte for byte the whole one,
// and goes out in more than one piece, each of whole CR LF lines.
TEST_F(ListTest, PrintedAsItGoesTheOutputIsTheSame) {
    Mixed(*this);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"list", "--json"}}) {
        console::Output whole;
        ASSERT_EQ(console::Run(args, whole), 0);
        const Streamed s = RunStreamed(args);
        EXPECT_EQ(s.exit, 0);
        EXPECT_GT(s.pieces.size(), 4u) << args.back();
        std::string joined;
        for (const std::string& piece : s.pieces) {
            EXPECT_EQ(piece.substr(piece.size() - 2), "\r\n") << piece;
            joined += piece;
        }
        EXPECT_EQ(joined + s.rest, whole.out) << args.back();
    }
}

// Each driver's values are read when its turn comes, after the rows before
// it went out; a refusal then ends the run with what was printed kept.
TEST_F(ListTest, EachDriverIsReadInItsTurn) {
    Register(registry, RegView::Bits32, "A", kDll);
    Register(registry, RegView::Bits32, "B", kDll);
    const std::string keyB = std::string(kOdbcInst) + "\\B";
    const Streamed changed = RunStreamed({"list"}, [&](std::size_t piece) {
        if (piece == 1)
            registry.Set(RegView::Bits32, RegRoot::LocalMachine, keyB, "Setup", Sz(kText));
    });
    std::string printed;
    for (const std::string& piece : changed.pieces) printed += piece;
    EXPECT_NE(Lines(printed + changed.rest)
                  .find("  B: listed yes, key yes\n    Driver C:\\Drivers\\c4otSDX.dll "
                        "(x86)\n    Setup  C:\\Drivers\\readme.txt\n"),
              std::string::npos)
        << printed;

    registry.FailKey(sim::SimRegOp::ListValues, keyB);
    for (bool isJson : {false, true}) {
        const Streamed s = RunStreamed(isJson ? std::vector<std::string>{"list", "--json"}
                                              : std::vector<std::string>{"list"});
        printed.clear();
        for (const std::string& piece : s.pieces) printed += piece;
        printed = Lines(printed + s.rest);
        EXPECT_EQ(s.exit, 3);
        EXPECT_EQ(s.err, "error: reading the drivers of the 32-bit view: Access is denied.\r\n");
        EXPECT_NE(printed.find(isJson ? "\"name\": \"A\"" : "  A: listed yes"), std::string::npos)
            << printed;
        EXPECT_EQ(printed.find(isJson ? "\"name\": \"B\"" : "  B:"), std::string::npos) << printed;
        // No end that claims the list is whole.
        EXPECT_EQ(printed.find(isJson ? "\n  ]\n}" : "64-bit view"), std::string::npos) << printed;
    }
}

struct CheckCase {
    const char* what;
    std::vector<std::string> args;
    Setup before;
    int exit;
    std::vector<std::string> codes;
    std::vector<std::string> sources;  // "name scope view"
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

void Registered(sim::SimPlatform& p) { Register(p.registry, RegView::Bits32, kTopSpeed, kDll); }

void SetValue(sim::SimPlatform& p, const std::string& name, const RegistryValue& v) {
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kKey, name, v);
}

class CheckTable : public ConsoleFixture, public ::testing::WithParamInterface<CheckCase> {};

// Which problems install repairs: the verdict that exit codes 1 and 4 split.
const std::vector<std::string> kRepairable = {"not-registered", "not-listed", "key-missing",
                                              "value-mismatch", "only-64-bit-view"};

TEST_P(CheckTable, NamesEachProblem) {
    const CheckCase& c = GetParam();
    c.before(*this);
    const std::string before = registry.Dump();
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    EXPECT_EQ(Run(args), c.exit);
    EXPECT_EQ(err, "");
    json doc = Parse(out);
    ASSERT_FALSE(doc.is_discarded()) << out;
    std::vector<std::string> codes;
    for (const json& p : doc["problems"]) {
        codes.push_back(p["code"]);
        EXPECT_FALSE(p["message"].get<std::string>().empty());
        const bool repairable =
            std::find(kRepairable.begin(), kRepairable.end(), p["code"]) != kRepairable.end();
        EXPECT_EQ(p["installRepairs"], repairable) << p["code"];
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(doc["healthy"], c.codes.empty());
    std::vector<std::string> sources;
    for (const json& s : doc["dataSources"]) {
        sources.push_back(s["name"].get<std::string>() + " " + s["scope"].get<std::string>() + " " +
                          s["view"].get<std::string>());
    }
    EXPECT_EQ(sources, c.sources);
    EXPECT_EQ(registry.Dump(), before);  // check only reads
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckTable,
    ::testing::Values(CheckCase{"healthy", {"check"}, Registered, 0, {}, {}},
                      CheckCase{"healthy on a 32-bit machine",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    p.registry.bits64 = false;
                                    Registered(p);
                                },
                                0,
                                {},
                                {}},
                      CheckCase{"a count that another installer shares is healthy",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    SetValue(p, "UsageCount", DwordValue(2));
                                },
                                0,
                                {},
                                {}},
                      CheckCase{
                          "Windows' own form: REG_EXPAND_SZ with %WINDIR% whose file is there",
                          {"check", "--name", "SQL Server"},
                          [](sim::SimPlatform& p) {
                              p.files.AddFile(kSystemDll, DriverFile(0x014C));
                              Register(p.registry, RegView::Bits32, "SQL Server", kSystemDll);
                              const std::string key = std::string(kOdbcInst) + "\\SQL Server";
                              p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, key, "Driver",
                                             StringValue("%WINDIR%\\system32\\SQLSRV32.dll",
                                                         RegType::ExpandString));
                          },
                          0,
                          {},
                          {}},
                      CheckCase{"nothing anywhere",
                                {"check"},
                                [](sim::SimPlatform&) {},
                                1,
                                {"not-registered"},
                                {}},
                      CheckCase{"another name",
                                {"check", "--name", kCafe},
                                Registered,
                                1,
                                {"not-registered"},
                                {}},
                      CheckCase{"the 64-bit view only",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits64, kTopSpeed, kDll);
                                },
                                1,
                                {"only-64-bit-view"},
                                {}},
                      CheckCase{"a key in the 64-bit view only",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kKey,
                                                   "Driver", Sz(kDll));
                                },
                                1,
                                {"only-64-bit-view"},
                                {}},
                      CheckCase{"an entry in the 64-bit view only",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kDrivers,
                                                   kTopSpeed, Sz("Installed"));
                                },
                                1,
                                {"only-64-bit-view"},
                                {}},
                      CheckCase{"a list entry without its key",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers,
                                                   kTopSpeed, Sz("Installed"));
                                },
                                1,
                                {"key-missing"},
                                {}},
                      CheckCase{
                          "a key that nothing lists, with a missing DLL: install's problem wins",
                          {"check"},
                          [](sim::SimPlatform& p) {
                              Register(p.registry, RegView::Bits32, kTopSpeed,
                                       "C:\\Gone\\c4otSDX.dll");
                              p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine,
                                                     kDrivers, kTopSpeed);
                          },
                          1,
                          {"not-listed", "dll-missing"},
                          {}},
                      CheckCase{"Setup holds another path",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    SetValue(p, "Setup", Sz("C:\\Other\\c4otSDX.dll"));
                                },
                                4,
                                {"setup-not-odbc"},
                                {}},
                      CheckCase{"no Driver value: one mismatch, and no DLL to judge",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine,
                                                           kKey, "Driver");
                                },
                                1,
                                {"value-mismatch"},
                                {}},
                      CheckCase{"a malformed APILevel, a text for the count, a wrong list entry",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    SetValue(p, "APILevel", Sz("3"));
                                    SetValue(p, "UsageCount", Sz("1"));
                                    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kDrivers,
                                                   kTopSpeed, Sz("Yes"));
                                },
                                1,
                                {"value-mismatch", "value-mismatch", "value-mismatch"},
                                {}},
                      CheckCase{"other attributes in their forms, or left out, are healthy",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    SetValue(p, "APILevel", Sz("2"));
                                    SetValue(p, "ConnectFunctions", Sz("NNN"));
                                    SetValue(p, "fileusage", Sz("0"));
                                    SetValue(p, "DriverODBCVer", Sz("03.80"));
                                    p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine,
                                                           kKey, "FileExtns");
                                },
                                0,
                                {},
                                {}},
                      CheckCase{
                          "each attribute out of its form, or no REG_SZ",
                          {"check"},
                          [](sim::SimPlatform& p) {
                              Registered(p);
                              SetValue(p, "APILevel", Sz("3"));
                              SetValue(p, "ConnectFunctions", Sz("YYYN"));
                              SetValue(p, "FileUsage", DwordValue(1));
                              SetValue(p, "DriverODBCVer", Sz("3.80"));
                              SetValue(p, "FileExtns", DwordValue(1));
                          },
                          1,
                          {"value-mismatch", "value-mismatch", "value-mismatch", "value-mismatch"},
                          {}},
                      CheckCase{"a UNC path is absolute: the file is looked for there",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits32, kTopSpeed,
                                             "\\\\server\\share\\c4otSDX.dll");
                                },
                                4,
                                {"dll-missing"},
                                {}},
                      CheckCase{
                          "%ProgramFiles% of a 64-bit registration, as 64-bit programs "
                          "expand it",
                          {"check", "--for", "C:\\App\\app64.exe"},
                          [](sim::SimPlatform& p) {
                              Registered(p);
                              p.system.wow64 = true;
                              p.system.environment["ProgramFiles"] = "C:\\Program Files (x86)";
                              p.system.environment["ProgramW6432"] = "C:\\Program Files";
                              p.files.AddFolder("C:\\Program Files");
                              p.files.AddFolder("C:\\Program Files\\V");
                              p.files.AddFolder("C:\\App");
                              p.files.AddFile("C:\\Program Files\\V\\d64.dll", DriverFile(0x8664));
                              PeRecipe app;
                              app.machine = 0x8664;
                              app.pe32Plus = true;
                              app.dll = false;
                              p.files.AddFile("C:\\App\\app64.exe", WritePe(app));
                              Register(p.registry, RegView::Bits64, kTopSpeed, "x");
                              for (const char* name : {"Driver", "Setup"}) {
                                  p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kKey, name,
                                                 StringValue("%ProgramFiles%\\V\\d64.dll",
                                                             RegType::ExpandString));
                              }
                          },
                          0,
                          {},
                          {}},
                      CheckCase{"a count of 0",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    SetValue(p, "UsageCount", DwordValue(0));
                                },
                                1,
                                {"value-mismatch"},
                                {}},
                      CheckCase{"a folder for the DLL",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits32, kTopSpeed, "C:\\Drivers");
                                },
                                4,
                                {"dll-is-folder"},
                                {}},
                      CheckCase{"a 64-bit DLL",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits32, kTopSpeed, kDll64);
                                },
                                4,
                                {"dll-not-x86"},
                                {}},
                      CheckCase{"a file that is no DLL",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits32, kTopSpeed, kText);
                                },
                                4,
                                {"dll-not-x86"},
                                {}},
                      CheckCase{"a DLL that cannot be read",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    p.files.MarkUnreadable(kDll);
                                },
                                4,
                                {"dll-unreadable"},
                                {}},
                      CheckCase{"a path the system refuses as too long",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    p.files.FailPath(kDll, 206);
                                },
                                4,
                                {"dll-unreadable"},
                                {}},
                      CheckCase{"a relative path, even where a file of that name is",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    p.files.ChangeDirectory("C:\\Drivers");
                                    Register(p.registry, RegView::Bits32, kTopSpeed, "c4otSDX.dll");
                                },
                                4,
                                {"dll-path-relative"},
                                {}},
                      CheckCase{
                          "data sources of both views and the user's",
                          {"check"},
                          [](sim::SimPlatform& p) {
                              Registered(p);
                              p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources,
                                             "Sales", Sz("TopSpeed ODBC Driver"));
                              p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources,
                                             "Other", Sz("SQL Server"));
                              p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources,
                                             "Sales64", Sz("TOPSPEED ODBC DRIVER"));
                              p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources,
                                             "Mine", Sz("TopSpeed ODBC Driver"));
                          },
                          4,
                          {"dsn-in-64-bit-view"},
                          {"Sales system 32-bit", "Sales64 system 64-bit", "Mine user 32-bit"}},
                      CheckCase{"a 64-bit data source and a missing entry: install first",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine,
                                                           kDrivers, kTopSpeed);
                                    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources,
                                                   "Sales64", Sz(kTopSpeed));
                                },
                                1,
                                {"not-listed", "dsn-in-64-bit-view"},
                                {"Sales64 system 64-bit"}},
                      CheckCase{"--view 64: a healthy x64 registration, a data source it serves",
                                {"check", "--view", "64"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                                    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources,
                                                   "Sales64", Sz(kTopSpeed));
                                },
                                0,
                                {},
                                {"Sales64 system 64-bit"}},
                      CheckCase{"--view 64: judged apart from a broken 32-bit registration",
                                {"check", "--view", "64"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits32, kTopSpeed, kDll64);
                                    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                                },
                                0,
                                {},
                                {}},
                      CheckCase{"--view 64: registered in the 32-bit view only",
                                {"check", "--view", "64"},
                                Registered,
                                1,
                                {"not-registered"},
                                {}},
                      CheckCase{"--view 64: a 32-bit DLL",
                                {"check", "--view", "64"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits64, kTopSpeed, kDll);
                                },
                                4,
                                {"dll-not-x64"},
                                {}},
                      CheckCase{"--view 64: a key that the 64-bit view's list leaves out",
                                {"check", "--view", "64", "--name", "topspeed odbc driver"},
                                [](sim::SimPlatform& p) {
                                    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                                    p.registry.DeleteValue(RegView::Bits64, RegRoot::LocalMachine,
                                                           kDrivers, kTopSpeed);
                                },
                                1,
                                {"not-listed"},
                                {}},
                      CheckCase{"a 64-bit data source whose 64-bit registration loads, unhealthy",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                                    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kKey,
                                                   "UsageCount", DwordValue(0));
                                    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources,
                                                   "Sales64", Sz(kTopSpeed));
                                },
                                4,
                                {"dsn-in-64-bit-view"},
                                {"Sales64 system 64-bit"}},
                      CheckCase{"a translator's key",
                                {"check", "--name", "MS Code Page Translator"},
                                [](sim::SimPlatform& p) {
                                    p.registry.Set(
                                        RegView::Bits32, RegRoot::LocalMachine,
                                        std::string(kOdbcInst) + "\\MS Code Page Translator",
                                        "Translator", Sz("C:\\Windows\\mscpxl32.dll"));
                                },
                                4,
                                {"key-is-translator"},
                                {}},
                      CheckCase{"a 32-bit data source alone is healthy",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    Registered(p);
                                    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources,
                                                   "Sales", Sz("TopSpeed ODBC Driver"));
                                },
                                0,
                                {},
                                {"Sales system 32-bit"}},
                      CheckCase{"one view on a 32-bit machine: its data sources count as 32-bit",
                                {"check"},
                                [](sim::SimPlatform& p) {
                                    p.registry.bits64 = false;
                                    Registered(p);
                                    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources,
                                                   "Sales", Sz("TopSpeed ODBC Driver"));
                                },
                                0,
                                {},
                                {"Sales system 32-bit"}}));

TEST_F(CheckTable, PlainLinesSayWhatIsWrong) {
    Register(registry, RegView::Bits32, kTopSpeed, kDll64);
    SetValue(*this, "APILevel", Sz("9"));
    registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales64", Sz(kTopSpeed));
    registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine", Sz(kTopSpeed));
    EXPECT_EQ(Run({"check"}), 1);
    EXPECT_EQ(out,
              "\"TopSpeed ODBC Driver\" has 3 problems:\n"
              "  value-mismatch: APILevel is REG_SZ \"9\"; it takes a REG_SZ of 0, 1 or 2.\n"
              "  dll-not-x86: C:\\Drivers\\c4otSDX64.dll is built for x64, not x86: the 32-bit "
              "driver manager cannot load it.\n"
              "  dsn-in-64-bit-view: The system data source \"Sales64\" of the 64-bit view names "
              "it, but no 64-bit program can load this 32-bit driver; move it to the 32-bit view "
              "with: TolvaneCmd dsn move --name Sales64\n"
              "Running install repairs what differs from what install writes.\n"
              "Data sources that name it:\n"
              "  Sales64 (system, 64-bit view)\n"
              "  Mine (user)\n");
    EXPECT_EQ(err, "");

    SetValue(*this, "APILevel", Sz("1"));
    EXPECT_EQ(Run({"check"}), 4);
    EXPECT_NE(out.find("It is installed as install writes it, but needs an administrator to "
                       "repair the rest.\n"),
              std::string::npos)
        << out;

    Register(registry, RegView::Bits32, kTopSpeed, kDll);
    registry.DeleteKey(RegView::Bits64, RegRoot::LocalMachine, kSources);
    EXPECT_EQ(Run({"check"}), 0);
    EXPECT_EQ(out,
              "\"TopSpeed ODBC Driver\" is healthy.\nData sources that name it:\n  Mine (user)\n");
}

TEST_F(CheckTable, TheSixtyFourBitViewInPlainLines) {
    Register(registry, RegView::Bits64, kTopSpeed, kDll64);
    registry.DeleteValue(RegView::Bits64, RegRoot::LocalMachine, kKey, "UsageCount");
    EXPECT_EQ(Run({"check", "--view", "64"}), 1);
    EXPECT_EQ(out,
              "\"TopSpeed ODBC Driver\" has 1 problem in the 64-bit view:\n"
              "  value-mismatch: UsageCount is missing; the installations that use a driver are "
              "counted in a REG_DWORD of 1 or more.\n"
              "Running install --view 64 repairs what differs from what install writes.\n");

    // The same registration judged for the 64-bit programs that read a data
    // source of their view.
    Registered(*this);
    registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales 64", Sz(kTopSpeed));
    EXPECT_EQ(Run({"check"}), 4);
    EXPECT_EQ(out,
              "\"TopSpeed ODBC Driver\" has 1 problem:\n"
              "  dsn-in-64-bit-view: The system data source \"Sales 64\" of the 64-bit view names "
              "it, but its 64-bit registration is not healthy (TolvaneCmd check --view 64 --name "
              "\"TopSpeed ODBC Driver\" says why); repair that, or move the data source to the "
              "32-bit view with: TolvaneCmd dsn move --name \"Sales 64\"\n"
              "It is installed as install writes it, but needs an administrator to repair the "
              "rest.\n"
              "Data sources that name it:\n"
              "  Sales 64 (system, 64-bit view)\n");

    registry.DeleteKey(RegView::Bits64, RegRoot::LocalMachine, kKey);
    registry.DeleteValue(RegView::Bits64, RegRoot::LocalMachine, kDrivers, kTopSpeed);
    EXPECT_EQ(Run({"check", "--view", "64", "--name", "TopSpeed ODBC Driver "}), 1);
    EXPECT_EQ(out,
              "\"TopSpeed ODBC Driver\" has 1 problem in the 64-bit view:\n"
              "  not-registered: It has no key and no entry in \"ODBC Drivers\" of the 64-bit "
              "view, so 64-bit programs do not see it; register its 64-bit build there with: "
              "TolvaneCmd install --view 64 --dll PATH --name \"TopSpeed ODBC Driver\"\n"
              "Running install --view 64 repairs what differs from what install writes.\n"
              "Data sources that name it:\n"
              "  Sales 64 (system, 64-bit view)\n");

    Register(registry, RegView::Bits64, kTopSpeed, kDll64);
    EXPECT_EQ(Run({"check", "--view", "64", "--json"}), 0);
    const json doc = Parse(out);
    EXPECT_EQ(doc["view"], "64-bit");
    EXPECT_EQ(doc["healthy"], true);
    EXPECT_EQ(Run({"check"}), 0) << out;

    registry.bits64 = false;
    const std::string before = registry.Dump();
    EXPECT_EQ(Run({"check", "--view", "64"}), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "error: this Windows has one registry view, so there is no 64-bit registration to "
              "check; check without --view judges the one view\n");
    EXPECT_EQ(registry.Dump(), before);
}

TEST_F(CheckTable, ValuesAreNamedWithTheirTypesNeverRawBytes) {
    struct Case {
        RegistryValue driver;
        std::string line;
    };
    const Case cases[] = {
        {DwordValue(1),
         "  value-mismatch: Driver is REG_DWORD 0x1; install writes the DLL's path as REG_SZ.\n"},
        {RegistryValue{RegType::Binary, std::vector<std::uint8_t>(23, 7)},
         "  value-mismatch: Driver is REG_BINARY, 23 bytes; install writes the DLL's path as "
         "REG_SZ.\n"},
        {RegistryValue{static_cast<RegType>(7), std::vector<std::uint8_t>(4, 0)},
         "  value-mismatch: Driver is REG_MULTI_SZ, 4 bytes; install writes the DLL's path as "
         "REG_SZ.\n"},
        {Sz("C:\\bad\x1B[2Jname.dll"),
         "  dll-missing: The DLL C:\\bad\\x1B[2Jname.dll does not exist.\n"},
    };
    for (const Case& c : cases) {
        Registered(*this);
        SetValue(*this, "Driver", c.driver);
        if (c.driver.type == RegType::String) SetValue(*this, "Setup", c.driver);
        Run({"check"});
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

TEST_F(CheckTable, NameAndTextsInUtf8) {
    Register(registry, RegView::Bits32, kCafe, "C:\\Pilotes\\caf\xC3\xA9.dll");
    EXPECT_EQ(Run({"check", "--json", "--name", kCafe}), 4);
    json doc = Parse(out);
    ASSERT_FALSE(doc.is_discarded()) << out;
    EXPECT_EQ(doc["name"], kCafe);
    EXPECT_EQ(doc["problems"][0]["code"], "dll-missing");
    EXPECT_EQ(doc["problems"][0]["message"],
              "The DLL C:\\Pilotes\\caf\xC3\xA9.dll does not exist.");
}

TEST_F(CheckTable, ADataSourceNamesItsDriverInAnyCaseOfItsAlphabet) {
    Register(registry, RegView::Bits32, "\xD0\x94\xD1\x80\xD0\xB0\xD0\xB9\xD0\xB2\xD0\xB5\xD1\x80",
             kDll);  // Драйвер
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Sales",
                 Sz("\xD0\x94\xD0\xA0\xD0\x90\xD0\x99\xD0\x92\xD0\x95\xD0\xA0"));  // ДРАЙВЕР
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Dotless",
                 Sz("\xD0\x94\xD1\x80\xD0\xB0\xD0\xB9\xD0\xB2\xC4\xB1\xD1\x80"));  // Драйвıр
    ASSERT_EQ(Run({"check", "--json", "--name",
                   "\xD0\x94\xD1\x80\xD0\xB0\xD0\xB9\xD0\xB2\xD0\xB5\xD1\x80"}),
              0)
        << out;
    EXPECT_EQ(Parse(out)["dataSources"].size(), 1u) << out;
}

// A suggested command quotes the name as stored; only the plain line
// escapes it, once, as it is written.
TEST_F(CheckTable, ASuggestedCommandNamesTheDriverItWasMadeFor) {
    Register(registry, RegView::Bits64, "A\tB", kDll64);
    ASSERT_EQ(Run({"check", "--name", "A\tB", "--json"}), 1);
    const json doc = Parse(out);
    ASSERT_EQ(doc["problems"].size(), 1u) << out;
    EXPECT_NE(doc["problems"][0]["message"].get<std::string>().find(
                  "remove the 64-bit registration with: TolvaneCmd remove --view 64 --name "
                  "\"A\tB\""),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"check", "--name", "A\tB"}), 1);
    EXPECT_NE(out.find("TolvaneCmd remove --view 64 --name \"A\\tB\"\n"), std::string::npos) << out;
}

TEST_F(CheckTable, ARefusalIsExitThree) {
    Registered(*this);
    registry.FailKey(sim::SimRegOp::ListValues, kKey);
    EXPECT_EQ(Run({"check"}), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "error: reading the registration of \"TopSpeed ODBC Driver\": Access is "
              "denied.\n");
}

// A value in a message: escaped in the plain line, as stored in JSON.
TEST_F(CheckTable, AValueInAMessageIsEscapedOnlyInPlainOutput) {
    Registered(*this);
    SetValue(*this, "APILevel", Sz("a\tb"));
    ASSERT_EQ(Run({"check"}), 1);
    EXPECT_NE(out.find("  value-mismatch: APILevel is REG_SZ \"a\\tb\"; it takes a REG_SZ of "),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"check", "--json"}), 1);
    EXPECT_EQ(Parse(out)["problems"][0]["message"],
              "APILevel is REG_SZ \"a\tb\"; it takes a REG_SZ of 0, 1 or 2.");
}

TEST_F(CheckTable, ARefusalEscapesTheNameItGives) {
    const std::string name = "Evil\x1B[2J\nForged";
    registry.FailKey(sim::SimRegOp::ListValues, std::string(kOdbcInst) + "\\" + name);
    EXPECT_EQ(Run({"check", "--name", name}), 3);
    EXPECT_EQ(err,
              "error: reading the registration of \"Evil\\x1B[2J\\nForged\": Access is "
              "denied.\n");
}

}  // namespace
}  // namespace tolvane::testing
