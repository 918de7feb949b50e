// check and list with the doctor wired in: what the DLLs import, the
// program's bitness (--for) and the data source's view (--dsn).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

using nlohmann::json;

// The helper's path sits in the same folder as kDll, so a file added here is the "dependency
// beside it" that the import walk finds next to the driver.
const char kHelper[] = "C:\\Drivers\\c4otHLP.dll";
// The program handed to --for; each case that uses it first writes an image to this path with
// Program().
const char kApp[] = "C:\\App\\app.exe";

// A driver DLL that imports `imports` (and delay-loads `delayed`).
std::vector<std::uint8_t> Importing(std::vector<PeRecipe::Import> imports,
                                    std::vector<PeRecipe::Import> delayed = {}) {
    PeRecipe recipe;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
    recipe.imports = std::move(imports);
    recipe.delayImports = std::move(delayed);
    recipe.version = true;
    recipe.fileVersion = {3, 1, 0, 5};
    recipe.company = "SoftVelocity";
    return WritePe(recipe);
}

// The image exports only the given names, so HelperWith({"HelperOld"}) yields a helper that is
// found but lacks the imported HelperNew.
std::vector<std::uint8_t> HelperWith(std::vector<std::string> functions) {
    PeRecipe recipe;
    for (const std::string& f : functions) recipe.exports.push_back({f, 0, ""});
    return WritePe(recipe);
}

// Builds an executable image rather than a DLL; PE32+ is chosen only for machine 0x8664, and clr
// with clrFlags marks it as a .NET image whose flags decide the bitness it runs at.
std::vector<std::uint8_t> Program(std::uint16_t machine, bool clr, std::uint32_t flags) {
    PeRecipe recipe;
    recipe.machine = machine;
    recipe.pe32Plus = machine == 0x8664;
    recipe.dll = false;
    recipe.clr = clr;
    recipe.clrFlags = flags;
    return WritePe(recipe);
}

// Writes the driver's registration for kDll through Installed; deleting the Bits32 Drivers value
// afterwards makes check report not-listed, so this registration is the one in the 32-bit view.
void Installed32(sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); }

// The driver's Setup value in `view`.
void SetupValue(sim::SimPlatform& p, RegView view, const std::string& path) {
    // Writes Setup under kOdbcInst\kTopSpeed in the given view, pointing the driver's setup entry
    // at a path that may differ from the driver DLL or may not exist.
    p.registry.Set(view, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\" + kTopSpeed, "Setup",
                   Sz(path));
}

// A path of 333 characters in the driver's folder.
const std::string kLongDll = "C:\\Drivers\\" + std::string(333 - 11 - 12, 'v') + "\\c4otSDX.dll";

// One table row: a setup run on the simulated machine, the arguments for the console, and the exit
// code, problem codes, warning codes and chain expected from the JSON report.
struct DoctorCase {
    // Short label, printed by PrintTo so a failing instance names its case.
    const char* what;
    std::vector<std::string> args;
    // Called with the fixture before Run to put files and registry values in place.
    Setup before;
    int exit;
    // Compared as a whole vector, so both the order and the count of problem codes must match the
    // report exactly.
    std::vector<std::string> codes;     // problems
    std::vector<std::string> warnings;  // warning codes
    // Empty when no problem carries a chain; one link prints with no arrow, as in "c4otSDX.dll".
    std::string chain;                  // the first doctor problem's, joined with " -> "
};
// gtest calls this to print a parameter, so failure output shows the label rather than a byte dump
// of the struct.
void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.what; }

// Parameterized fixture: each DoctorCase runs on a fresh ConsoleFixture, so no registry or file
// state carries over between rows.
class DoctorWiring : public ConsoleFixture, public ::testing::WithParamInterface<DoctorCase> {};

TEST_P(DoctorWiring, ExitCodeProblemsAndChain) {
    const DoctorCase& c = GetParam();
    // The fixture is passed as the platform the setup lambda writes into, and it must run before
    // Run so the doctor sees the prepared state.
    c.before(*this);
    std::vector<std::string> args = c.args;
    // --json is appended to every row, so the checks below read codes from parsed JSON rather than
    // from plain text.
    args.push_back("--json");
    // Exit codes in the table: 0 when there are no problems (warnings alone are allowed), 4 when
    // problems remain, 1 when a not-listed registration is among them, even next to
    // dependency-missing; later tests expect 2 for bad input.
    EXPECT_EQ(Run(args), c.exit) << out << err;
    // The non-throwing parse returns a discarded value on malformed output, and the ASSERT stops
    // the test there, so the loops below never walk an invalid document.
    const json doc = json::parse(out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << out << err;
    std::vector<std::string> codes;
    std::string chain;
    for (const json& p : doc["problems"]) {
        codes.push_back(p["code"]);
        // Only the first problem that has a chain is recorded; later chains are ignored, so a
        // row's chain describes that one problem.
        if (chain.empty() && p.contains("chain")) {
            for (const json& link : p["chain"]) {
                // Links are joined with " -> ": ["c4otSDX.dll", "c4otHLP.dll"] becomes
                // "c4otSDX.dll -> c4otHLP.dll".
                chain += (chain.empty() ? "" : " -> ") + link.get<std::string>();
            }
        }
    }
    std::vector<std::string> warnings;
    // Warnings are read from their own array, so they never affect codes or the exit code compared
    // above.
    for (const json& w : doc["warnings"]) warnings.push_back(w["code"]);
    EXPECT_EQ(codes, c.codes) << out;
    EXPECT_EQ(warnings, c.warnings) << out;
    EXPECT_EQ(chain, c.chain) << out;
}

// Each DoctorCase below becomes one instance of ExitCodeProblemsAndChain, labelled by its what
// field.
INSTANTIATE_TEST_SUITE_P(
    Table, DoctorWiring,
    ::testing::Values(
        DoctorCase{"a dependency that is nowhere: exit 4, with its chain",
                   {"check"},
                   [](sim::SimPlatform& p) {
                       // The helper is imported but no file exists at kHelper, so the walk reports
                       // dependency-missing with a two-link chain.
                       p.files.AddFile(kDll, Importing({{"c4otHLP.dll", {"HelperNew"}}}));
                       Installed32(p);
                   },
                   4,
                   {"dependency-missing"},
                   {},
                   "c4otSDX.dll -> c4otHLP.dll"},
        DoctorCase{"with a registration that install repairs, 1 wins",
                   {"check"},
                   [](sim::SimPlatform& p) {
                       p.files.AddFile(kDll, Importing({{"c4otHLP.dll", {"HelperNew"}}}));
                       Installed32(p);
                       // Removing only the Drivers-list value leaves the DLL in place; install can
                       // restore that registration, so the exit code drops to 1 even though the
                       // missing dependency stays in the codes.
                       p.registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers,
                                              kTopSpeed);
                   },
                   1,
                   {"not-listed", "dependency-missing"},
                   {},
                   "c4otSDX.dll -> c4otHLP.dll"},
        DoctorCase{"a dependency beside it without the function",
                   {"check"},
                   [](sim::SimPlatform& p) {
                       p.files.AddFile(kDll, Importing({{"c4otHLP.dll", {"HelperNew"}}}));
                       // The helper is present but exports HelperOld, not the imported HelperNew,
                       // so the problem names the function rather than the file.
                       p.files.AddFile(kHelper, HelperWith({"HelperOld"}));
                       Installed32(p);
                   },
                   4,
                   {"dependency-missing-function"},
                   {},
                   "c4otSDX.dll -> c4otHLP.dll"},
        DoctorCase{"a dependency beside it that is x64",
                   {"check"},
                   [](sim::SimPlatform& p) {
                       p.files.AddFile(kDll, Importing({{"c4otHLP.dll", {"HelperNew"}}}));
                       // A helper built for machine 0x8664 beside a 32-bit driver is reported as
                       // dependency-not-x86, not as missing.
                       p.files.AddFile(kHelper, DriverFile(0x8664));
                       Installed32(p);
                   },
                   4,
                   {"dependency-not-x86"},
                   {},
                   "c4otSDX.dll -> c4otHLP.dll"},
        DoctorCase{"a delay-loaded DLL that is missing is a warning alone",
                   {"check"},
                   [](sim::SimPlatform& p) {
                       // The helper appears only among the delayed imports, so its absence yields
                       // the warning and exit 0 with no problem.
                       p.files.AddFile(kDll, Importing({}, {{"c4otHLP.dll", {"HelperNew"}}}));
                       Installed32(p);
                   },
                   0,
                   {},
                   {"delay-dependency-missing"},
                   ""},
        DoctorCase{"the DLL's own fault stays the report: no walk",
                   {"check"},
                   [](sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll64); },
                   4,
                   {"dll-not-x86"},
                   {},
                   ""},
        DoctorCase{"a driver cut inside its section: unreadable, and no walk",
                   {"check"},
                   [](sim::SimPlatform& p) {
                       // A driver file that cannot be parsed stops the check at dll-unreadable; no
                       // dependency walk runs, so the chain stays empty.
                       p.files.AddFile(kDll, CutDriverFile());
                       Installed32(p);
                   },
                   4,
                   {"dll-unreadable"},
                   {},
                   ""},
        DoctorCase{"a separate Setup DLL's missing dependency: the program still connects",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // A 32-bit, non-.NET program, so the doctor judges the 32-bit view.
                       p.files.AddFile(kApp, Program(0x014C, false, 0));
                       p.files.AddFile("C:\\Drivers\\c4otSTP.dll",
                                       Importing({{"c4otHLP.dll", {"HelperNew"}}}));
                       Installed32(p);
                       // The driver DLL itself is healthy; only the separate Setup DLL lacks its
                       // helper, so the problem is setup-dependency-missing and its chain starts
                       // at c4otSTP.dll.
                       SetupValue(p, RegView::Bits32, "C:\\Drivers\\c4otSTP.dll");
                   },
                   4,
                   {"setup-dependency-missing"},
                   {},
                   "c4otSTP.dll -> c4otHLP.dll"},
        DoctorCase{"a Driver path of 333 characters: programs get 206",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       p.files.AddFile(kApp, Program(0x014C, false, 0));
                       // The DLL file exists and is well formed, so the only faults are the path
                       // length of 333 and what that means for the program.
                       p.files.AddFile(kLongDll, DriverFile(0x014C));
                       // Installed registers the 333-character path; the expected chain is the
                       // single link "c4otSDX.dll", taken from the first problem,
                       // dll-path-too-long.
                       Installed(p.registry, kTopSpeed, kLongDll);
                   },
                   4,
                   {"dll-path-too-long", "program-cannot-connect"},
                   {},
                   "c4otSDX.dll"},
        DoctorCase{"a finding both views make in the same words is said once",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // A 64-bit program, with the driver registered in both views, so both views
                       // are checked.
                       p.files.AddFile(kApp, Program(0x8664, false, 0));
                       Installed32(p);
                       Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                       for (RegView view : {RegView::Bits32, RegView::Bits64}) {
                           // Both views get the same missing Setup path; the identical findings
                           // are merged, so codes holds setup-not-odbc once.
                           SetupValue(p, view, "C:\\Drivers\\gone.dll");
                       }
                   },
                   4,
                   {"setup-not-odbc"},
                   {},
                   "gone.dll"},
        DoctorCase{"--for a 32-bit program: the 32-bit view, healthy",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // A 32-bit program with the driver in the 32-bit view is the healthy
                       // baseline: exit 0, no codes.
                       p.files.AddFile(kApp, Program(0x014C, false, 0));
                       Installed32(p);
                   },
                   0,
                   {},
                   {},
                   ""},
        DoctorCase{"--for a 64-bit program: the driver is not in its view",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // The same setup as the healthy case but with a 0x8664 program, which looks
                       // in the 64-bit view, where nothing is registered.
                       p.files.AddFile(kApp, Program(0x8664, false, 0));
                       Installed32(p);
                   },
                   4,
                   {"program-cannot-connect"},
                   {},
                   ""},
        DoctorCase{"--for .NET Any CPU runs 64-bit",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // Machine 0x014C with clr and flag 0x1 is the Any CPU case: it runs 64-bit
                       // here and so cannot reach the 32-bit-only driver.
                       p.files.AddFile(kApp, Program(0x014C, true, 0x1));
                       Installed32(p);
                   },
                   4,
                   {"program-cannot-connect"},
                   {},
                   ""},
        DoctorCase{"--for .NET 32-bit preferred runs 32-bit",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // Same machine and clr bit, but flags 0x20003 add bits beyond 0x1, and this
                       // case expects the program to run 32-bit and connect.
                       p.files.AddFile(kApp, Program(0x014C, true, 0x20003));
                       Installed32(p);
                   },
                   0,
                   {},
                   {},
                   ""},
        DoctorCase{"--for a 64-bit program whose 64-bit driver is in place",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       p.files.AddFile(kApp, Program(0x8664, false, 0));
                       Installed32(p);
                       // Registering kDll64 in the 64-bit view gives the 64-bit program a driver
                       // it can load: exit 0.
                       Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                   },
                   0,
                   {},
                   {},
                   ""},
        DoctorCase{"--for a 64-bit program on 32-bit Windows: it cannot run",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // Clearing bits64 simulates a 32-bit system, so a 64-bit program is
                       // reported as unable to run at all, not as unable to connect.
                       p.registry.bits64 = false;
                       p.files.AddFile(kApp, Program(0x8664, false, 0));
                       Installed32(p);
                   },
                   4,
                   {"program-cannot-run"},
                   {},
                   ""},
        DoctorCase{"--dsn a system data source of the 32-bit view",
                   {"check", "--dsn", "Sales"},
                   [](sim::SimPlatform& p) {
                       Installed32(p);
                       // A system data source in the 32-bit view, read by 32-bit programs, where
                       // the driver is registered: exit 0.
                       p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Sales",
                                      Sz(kTopSpeed));
                   },
                   0,
                   {},
                   {},
                   ""},
        DoctorCase{"--dsn a system data source of the 64-bit view: IM014",
                   {"check", "--dsn", "Sales"},
                   [](sim::SimPlatform& p) {
                       Installed32(p);
                       // The same data source placed in the 64-bit view while the driver exists
                       // only in the 32-bit view yields two problems, the placement and the failed
                       // connection.
                       p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales",
                                      Sz(kTopSpeed));
                   },
                   4,
                   {"dsn-in-64-bit-view", "dsn-cannot-connect"},
                   {},
                   ""},
        DoctorCase{"--dsn judges its own data source, not another that names the driver",
                   {"check", "--dsn", "Sales"},
                   [](sim::SimPlatform& p) {
                       Installed32(p);
                       p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Sales",
                                      Sz(kTopSpeed));
                       // "Other" names the same driver in the 64-bit view but is not the data
                       // source given to --dsn, so it must add nothing to the report.
                       p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Other",
                                      Sz(kTopSpeed));
                   },
                   0,
                   {},
                   {},
                   ""},
        DoctorCase{"a data source of the 64-bit view whose driver's 64-bit registration loads",
                   {"check", "--dsn", "Sales"},
                   [](sim::SimPlatform& p) {
                       Installed32(p);
                       // With the driver also registered in the 64-bit view, the 64-bit data
                       // source loads and the case is healthy.
                       Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                       p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales",
                                      Sz(kTopSpeed));
                   },
                   0,
                   {},
                   {},
                   ""},
        DoctorCase{"a data source of the 64-bit view whose driver's 64-bit DLL is gone",
                   {"check"},
                   [](sim::SimPlatform& p) {
                       Installed32(p);
                       // The 64-bit registration points at a file that does not exist; without
                       // --dsn, the report still flags the 64-bit data source as
                       // dsn-in-64-bit-view but adds no dsn-cannot-connect.
                       Register(p.registry, RegView::Bits64, kTopSpeed, "C:\\Drivers\\gone.dll");
                       p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales",
                                      Sz(kTopSpeed));
                   },
                   4,
                   {"dsn-in-64-bit-view"},
                   {},
                   ""},
        DoctorCase{"--for a 64-bit program: the 64-bit DLL's problems, with their chain",
                   {"check", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       p.files.AddFile(kApp, Program(0x8664, false, 0));
                       Installed32(p);
                       // Builds a 64-bit driver image that imports c4otHLP64.dll, which is never
                       // added, so the 64-bit DLL has its own missing dependency.
                       PeRecipe recipe;
                       recipe.machine = 0x8664;
                       recipe.pe32Plus = true;
                       recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
                       recipe.imports = {{"c4otHLP64.dll", {"HelperNew"}}};
                       p.files.AddFile(kDll64, WritePe(recipe));
                       // The 64-bit program reads this registration, so the 64-bit DLL's
                       // dependency-missing comes first, then program-cannot-connect, with the
                       // chain starting at c4otSDX64.dll.
                       Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                   },
                   4,
                   {"dependency-missing", "program-cannot-connect"},
                   {},
                   "c4otSDX64.dll -> c4otHLP64.dll"},
        DoctorCase{"--dsn a user data source --for an Any CPU program, the driver 32-bit only",
                   {"check", "--dsn", "Mine", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       // An Any CPU .NET program runs 64-bit, so of the user data source's readers
                       // only the 64-bit one counts, and it has no driver: dsn-cannot-connect with
                       // no warning.
                       p.files.AddFile(kApp, Program(0x014C, true, 0x1));
                       Installed32(p);
                       p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine",
                                      Sz(kTopSpeed));
                   },
                   4,
                   {"dsn-cannot-connect"},
                   {},
                   ""},
        DoctorCase{"--dsn of the 64-bit view is judged there, not in the 32-bit view",
                   {"check", "--dsn", "Sales"},
                   [](sim::SimPlatform& p) {
                       // The 32-bit registration points at a missing DLL, yet with a healthy
                       // 64-bit registration the expected result is exit 0 with no codes, because
                       // the data source lives in the 64-bit view.
                       Installed(p.registry, kTopSpeed, "C:\\Drivers\\gone.dll");
                       Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                       p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Sales",
                                      Sz(kTopSpeed));
                   },
                   0,
                   {},
                   {},
                   ""},
        DoctorCase{"--dsn a user data source: the 64-bit DLL's faults are its 64-bit readers'",
                   {"check", "--dsn", "Mine"},
                   [](sim::SimPlatform& p) {
                       Installed32(p);
                       PeRecipe recipe;
                       recipe.machine = 0x8664;
                       recipe.pe32Plus = true;
                       recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
                       recipe.imports = {{"c4otHLP64.dll", {"HelperNew"}}};
                       p.files.AddFile(kDll64, WritePe(recipe));
                       Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
                       // A user data source is read by both bitnesses, so the 64-bit reader's
                       // failure through kDll64 shows up as that DLL's dependency-missing plus
                       // dsn-cannot-connect.
                       p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine",
                                      Sz(kTopSpeed));
                   },
                   4,
                   {"dependency-missing", "dsn-cannot-connect"},
                   {},
                   "c4otSDX64.dll -> c4otHLP64.dll"},
        DoctorCase{"--dsn a user data source whose driver is in one view: a warning",
                   {"check", "--dsn", "Mine"},
                   [](sim::SimPlatform& p) {
                       Installed32(p);
                       // Without --for, both readers of the user data source are weighed; only the
                       // 64-bit one fails, so the result is the warning dsn-driver-one-view and
                       // exit 0.
                       p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine",
                                      Sz(kTopSpeed));
                   },
                   0,
                   {},
                   {"dsn-driver-one-view"},
                   ""},
        DoctorCase{
            "--dsn with --for a 32-bit program reads the user one in its view",
            {"check", "--dsn", "Mine", "--for", kApp},
            [](sim::SimPlatform& p) {
                // Giving --for a 32-bit program limits the judgement to its view, so the one-view
                // warning from the case above is not expected here.
                p.files.AddFile(kApp, Program(0x014C, false, 0));
                Installed32(p);
                p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine",
                               Sz(kTopSpeed));
            },
            0,
            {},
            {},
            "",
        },
        DoctorCase{"--dsn with --for a 64-bit program that does not see the data source",
                   {"check", "--dsn", "Sales", "--for", kApp},
                   [](sim::SimPlatform& p) {
                       p.files.AddFile(kApp, Program(0x8664, false, 0));
                       Installed32(p);
                       // The data source is a system one in the 32-bit view; the 64-bit program
                       // does not see it, hence dsn-cannot-connect.
                       p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kSources, "Sales",
                                      Sz(kTopSpeed));
                   },
                   4,
                   {"dsn-cannot-connect"},
                   {},
                   ""}));

TEST_F(ConsoleFixture, CheckSaysWhatIsMissingAndTheVersion) {
    // The dependency is MSVCP140.dll, which the plain report is expected to tie to the Visual C++
    // run time.
    files.AddFile(kDll, Importing({{"MSVCP140.dll", {"?_Xbad_alloc@std@@YAXXZ"}}}));
    Installed(registry, kTopSpeed, kDll);
    EXPECT_EQ(Run({"check"}), 4);
    EXPECT_EQ(err, "");
    // The version and company come from the version resource that Importing writes.
    EXPECT_NE(out.find("Driver DLL C:\\Drivers\\c4otSDX.dll, version 3.1.0.5, SoftVelocity\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  dependency-missing: c4otSDX.dll -> MSVCP140.dll: "), std::string::npos)
        << out;
    EXPECT_NE(out.find("Visual C++"), std::string::npos) << out;

    // A second Run on the same machine; out now holds the JSON report, which is parsed with
    // exceptions enabled.
    ASSERT_EQ(Run({"check", "--json"}), 4);
    const json doc = json::parse(out);
    ASSERT_EQ(doc["problems"].size(), 1u) << out;
    EXPECT_EQ(doc["version"], "3.1.0.5");
    EXPECT_EQ(doc["company"], "SoftVelocity");
    EXPECT_EQ(doc["problems"][0]["chain"], json::array({"c4otSDX.dll", "MSVCP140.dll"}));
    // installRepairs is false for a missing dependency, consistent with the exit code of 4 rather
    // than 1.
    EXPECT_EQ(doc["problems"][0]["installRepairs"], false);
}

TEST_F(ConsoleFixture, CheckForA64BitProgramSaysWhatItWillSee) {
    files.AddFile(kApp, Program(0x8664, false, 0));
    Installed(registry, kTopSpeed, kDll);
    EXPECT_EQ(Run({"check", "--for", kApp}), 4);
    EXPECT_NE(out.find("C:\\App\\app.exe (x64) runs as a 64-bit process here"), std::string::npos)
        << out;
    // With nothing registered in the 64-bit view, the predicted outcome names IM002.
    EXPECT_NE(out.find("IM002"), std::string::npos) << out;
    // The same program, the driver in the 64-bit view but its DLL gone: IM003 with 126.
    Register(registry, RegView::Bits64, kTopSpeed, "C:\\Drivers\\gone64.dll");
    EXPECT_EQ(Run({"check", "--for", kApp, "--json"}), 4);
    const json doc = json::parse(out);
    EXPECT_EQ(doc["program"]["bits"], 64);
    EXPECT_EQ(doc["program"]["outlook"]["state"], "IM003");
    EXPECT_EQ(doc["program"]["outlook"]["systemError"], 126);
}

TEST_F(ConsoleFixture, CheckForAMissingProgramIsBadInput) {
    Installed(registry, kTopSpeed, kDll);
    // A --for path with no file on it is bad input: exit 2 rather than a report.
    EXPECT_EQ(Run({"check", "--for", "C:\\App\\none.exe"}), 2);
    EXPECT_EQ(Run({"check", "--dsn", "Nowhere"}), 2);
    // err keeps its text from this latest Run, so the message checked is the one for the unknown
    // data source.
    EXPECT_NE(err.find("no data source is named \"Nowhere\""), std::string::npos) << err;
}

TEST_F(ConsoleFixture, CheckForADllIsBadInput) {
    // A .NET class library: an image that runs in whatever program loads it.
    PeRecipe library;
    library.clr = true;
    // Only the IL-only flag is set and dll is left at its default, so the image is a library with
    // no bitness of its own.
    library.clrFlags = 0x1;  // IL only
    files.AddFile("C:\\App\\library.dll", WritePe(library));
    Installed(registry, kTopSpeed, kDll);
    EXPECT_EQ(Run({"check", "--for", "C:\\App\\library.dll"}), 2);
    // Bad input writes nothing to stdout; the whole explanation goes to stderr, matched here
    // exactly.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "error: C:\\App\\library.dll is a DLL (.NET Any CPU), not a program: --for takes the "
              "program that connects.\n");
}

TEST_F(ConsoleFixture, EachProblemSaysItsView) {
    files.AddFile(kApp, Program(0x8664, false, 0));
    Installed(registry, kTopSpeed, kDll);
    // Removing the 32-bit Drivers value produces not-listed in the 32-bit view, which install can
    // repair, so the run below exits with 1.
    registry.DeleteValue(RegView::Bits32, RegRoot::LocalMachine, kDrivers, kTopSpeed);
    Register(registry, RegView::Bits64, kTopSpeed, "C:\\Drivers\\gone64.dll");
    PeRecipe recipe;
    recipe.machine = 0x8664;
    recipe.pe32Plus = true;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
    recipe.imports = {{"c4otHLP64.dll", {"HelperNew"}}};
    // The 64-bit registration's path now holds a 64-bit image whose helper is missing, so the
    // 64-bit view reports dependency-missing.
    files.AddFile("C:\\Drivers\\gone64.dll", WritePe(recipe));
    ASSERT_EQ(Run({"check", "--for", kApp, "--json"}), 1) << out << err;
    std::vector<std::string> seen;
    const json doc = json::parse(out);
    for (const json& p : doc["problems"]) {
        seen.push_back(p["code"].get<std::string>() + " " + p["view"].get<std::string>());
    }
    // Each code is paired with its view, so the order and the view of all three problems are fixed
    // by this one comparison.
    EXPECT_EQ(seen, (std::vector<std::string>{"not-listed 32-bit", "dependency-missing 64-bit",
                                              "program-cannot-connect 64-bit"}));
    // list says the same of each view's driver.
    ASSERT_EQ(Run({"list", "--json"}), 0);
    const json list = json::parse(out);
    for (const json& row : list["drivers"]) {
        // Every problem that list attaches to a driver row must carry the same view as that row.
        for (const json& p : row["problems"]) EXPECT_EQ(p["view"], row["view"]) << row;
    }
}

TEST_F(ConsoleFixture, ListSaysWhatCheckSaysOfADriverCutShort) {
    files.AddFile(kDll, CutDriverFile());
    Installed(registry, kTopSpeed, kDll);
    // list exits 0 even when a driver cannot be read; the fault is reported inside the row.
    ASSERT_EQ(Run({"list", "--json"}), 0);
    const json row = json::parse(out)["drivers"][0];
    EXPECT_EQ(row["dllProblem"], "dll-unreadable");
    ASSERT_EQ(row["problems"].size(), 1u) << row;
    EXPECT_EQ(row["problems"][0]["code"], "dll-unreadable");
    // An unreadable DLL produces no dependency walk, so its problem has no chain, as in check.
    EXPECT_FALSE(row["problems"][0].contains("chain"));
}

TEST_F(ConsoleFixture, ListCarriesEachDriversProblemsAndVersion) {
    files.AddFile(kDll, Importing({{"c4otHLP.dll", {"HelperNew"}}}));
    Installed(registry, kTopSpeed, kDll);
    // list exits 0 even with a missing dependency; its problems are shown under each driver.
    EXPECT_EQ(Run({"list"}), 0);
    // The plain listing prints the machine, version and company, then the Setup path, then each
    // problem indented under the driver.
    EXPECT_NE(out.find("    Driver C:\\Drivers\\c4otSDX.dll (x86, version 3.1.0.5, SoftVelocity)\n"
                       "    Setup  C:\\Drivers\\c4otSDX.dll\n"
                       "    dependency-missing: c4otSDX.dll -> c4otHLP.dll: "),
              std::string::npos)
        << out;
    EXPECT_EQ(Run({"list", "--json"}), 0);
    const json row = json::parse(out)["drivers"][0];
    ASSERT_EQ(row["problems"].size(), 1u) << out;
    EXPECT_EQ(row["problems"][0]["code"], "dependency-missing");
    EXPECT_EQ(row["version"], "3.1.0.5");
}

// Plain output holds printable text and line ends only: no C0 control but
// the line's end, no DEL, no C1 control (U+0080 to U+009F).
void ExpectOnlyPrintable(const std::string& text) {
    // Checks byte by byte; bytes of 0x80 and above pass unless they form a C1 control, so ordinary
    // UTF-8 text is allowed.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Tab and carriage return fail here too: the only control byte allowed is the line feed.
        EXPECT_TRUE(b >= 0x20 || b == '\n') << "byte " << int(b) << " at " << i << " in:\n" << text;
        EXPECT_NE(b, 0x7F) << text;
        // In UTF-8 the C1 controls U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F, so that
        // two-byte pair is what is rejected; the bound check keeps the lookahead inside the
        // string.
        EXPECT_FALSE(b == 0xC2 && i + 1 < text.size() &&
                     static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                     static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            << "a C1 control at " << i << " in:\n"
            << text;
    }
}

// A DLL that imports a name made to clear the terminal and forge a line,
// from a company whose name holds CSI (U+009B): plain output escapes each
// line as it is written; JSON gives the names back exactly.
TEST_F(ConsoleFixture, NamesFromADllNeitherForgeALineNorReachTheTerminal) {
    // ESC [2J would clear a terminal, and the raw line feed would start a line that begins
    // "FORGED.dll".
    const std::string evil = "evil\x1B[2J\nFORGED.dll";
    PeRecipe recipe;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
    recipe.imports = {{evil, {"F"}}};
    recipe.version = true;
    recipe.fileVersion = {1, 0, 0, 0};
    // The string is split so the escape \x9B ends before "2J"; without the split, 2 would be read
    // as a further hex digit of the escape.
    recipe.company =
        "Csi\xC2\x9B"
        "2J";
    files.AddFile(kDll, WritePe(recipe));
    Installed(registry, kTopSpeed, kDll);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check"}, std::vector<std::string>{"list"}}) {
        // The exit code is not checked here; only the text of each command's output is.
        Run(args);
        ExpectOnlyPrintable(out);
        // No line may begin with FORGED, which proves the embedded line feed was escaped rather
        // than written.
        EXPECT_EQ(out.find("\nFORGED"), std::string::npos) << out;
        // The escaped form shows ESC as \x1B and the line feed as \n, so the name stays readable
        // on one line.
        EXPECT_NE(out.find("evil\\x1B[2J\\nFORGED.dll"), std::string::npos) << out;
        // The two-byte UTF-8 CSI is written as the single escape \x9B, its code point, not as two
        // byte escapes.
        EXPECT_NE(out.find("Csi\\x9B2J"), std::string::npos) << out;
    }
    ASSERT_EQ(Run({"check", "--json"}), 4);
    const json doc = json::parse(out);
    // JSON carries the import name unchanged, control bytes included, and leaves the escaping to
    // the JSON encoding.
    EXPECT_EQ(doc["problems"][0]["chain"], json::array({"c4otSDX.dll", evil}));
    EXPECT_NE(doc["problems"][0]["message"].get<std::string>().find(evil), std::string::npos);
    EXPECT_EQ(doc["company"], recipe.company);
}

// Golden outputs of check: a data source read by both bitnesses whose
// driver lacks a dependency, in plain text and JSON.
void GoldenMachine(sim::SimPlatform& p) {
    // The driver lacks MSVCP140.dll, so every reader of a data source that uses it fails with
    // IM003 and error 126.
    p.files.AddFile(kDll, Importing({{"MSVCP140.dll", {"?_Xbad_alloc@std@@YAXXZ"}}}));
    Installed(p.registry, kTopSpeed, kDll);
    // Mine is a user data source in the 32-bit view, read by both bitnesses; Other, a system one
    // in the 64-bit view, is only listed among the data sources that name the driver.
    p.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, "Mine", Sz(kTopSpeed));
    p.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, "Other", Sz(kTopSpeed));
}

TEST_F(ConsoleFixture, CheckGoldenPlain) {
    GoldenMachine(*this);
    // Exit 4: the missing dependency and the failed 32-bit connection are problems that install
    // cannot repair.
    EXPECT_EQ(Run({"check", "--dsn", "Mine"}), 4);
    // The whole plain report is compared byte for byte, so any change to the wording, the order of
    // sections or the spacing must be made here as well.
    EXPECT_EQ(
        out,
        "Data source \"Mine\" is defined in:\n"
        "  Mine (user) names \"TopSpeed ODBC Driver\"\n"
        "A 32-bit program using Mine (user) will see: IM003 [Microsoft][ODBC Driver Manager] "
        "Specified driver could not be loaded due to system error 126: The specified module could "
        "not be found. (TopSpeed ODBC Driver, C:\\Drivers\\c4otSDX.dll). What to do: c4otSDX.dll "
        "-> MSVCP140.dll: MSVCP140.dll is missing: it is in none of the folders the loader "
        "searches (the DLL's own folder C:\\Drivers, C:\\Windows\\SysWOW64, "
        "C:\\Windows\\System, C:\\Windows, the machine's PATH and the user's PATH). It is part of "
        "the Visual C++ run time: install the Microsoft Visual C++ "
        "2015-2022 Redistributable (x86).\n"
        "A 64-bit program using Mine (user) will see: IM014 [Microsoft][ODBC Driver Manager] The "
        "specified DSN contains an architecture mismatch between the Driver and Application What "
        "to do: The driver \"TopSpeed ODBC Driver\" is registered for 32-bit programs only: use a "
        "32-bit program, or install the 64-bit build of the driver.\n"
        "Driver DLL C:\\Drivers\\c4otSDX.dll, version 3.1.0.5, SoftVelocity\n"
        "\"TopSpeed ODBC Driver\" has 2 problems:\n"
        "  dependency-missing: c4otSDX.dll -> MSVCP140.dll: MSVCP140.dll is missing: it is in none "
        "of the folders the loader searches (the DLL's own folder C:\\Drivers, "
        "C:\\Windows\\SysWOW64, C:\\Windows\\System, C:\\Windows, the machine's PATH and the "
        "user's PATH). It is part of the Visual C++ "
        "run time: install the Microsoft Visual C++ 2015-2022 Redistributable (x86).\n"
        "  dsn-cannot-connect: A 32-bit program using Mine (user) will see: IM003 [Microsoft][ODBC "
        "Driver Manager] Specified driver could not be loaded due to system error 126: The "
        "specified module could not be found. (TopSpeed ODBC Driver, C:\\Drivers\\c4otSDX.dll). "
        "What to do: c4otSDX.dll -> MSVCP140.dll: MSVCP140.dll is missing: it is in none of the "
        "folders the loader searches (the DLL's own folder C:\\Drivers, C:\\Windows\\SysWOW64, "
        "C:\\Windows\\System, C:\\Windows, the machine's PATH and the user's PATH). It is part of "
        "the Visual C++ run time: install the "
        "Microsoft Visual C++ 2015-2022 Redistributable (x86).\n"
        "It is installed as install writes it, but needs an administrator to repair the rest.\n"
        "Warning: The user data source \"Mine\" is read by 32-bit and 64-bit programs, but "
        "\"TopSpeed ODBC Driver\" is registered in the 32-bit view only: A 64-bit program using "
        "Mine (user) will see: IM014 [Microsoft][ODBC Driver Manager] The specified DSN contains "
        "an architecture mismatch between the Driver and Application What to do: The driver "
        "\"TopSpeed ODBC Driver\" is registered for 32-bit programs only: use a 32-bit program, or "
        "install the 64-bit build of the driver.\n"
        "Data sources that name it:\n"
        "  Other (system, 64-bit view)\n"
        "  Mine (user)\n");
}

TEST_F(ConsoleFixture, CheckGoldenJson) {
    GoldenMachine(*this);
    // Both sides are parsed before comparing, so key order and whitespace do not matter, but array
    // order and every value, the nulls included, do.
    EXPECT_EQ(Run({"check", "--dsn", "Mine", "--json"}), 4);
    EXPECT_EQ(json::parse(out), json::parse(R"json({
  "company": "SoftVelocity",
  "dataSource": {
    "definitions": [
      {
        "driver": "TopSpeed ODBC Driver",
        "scope": "user",
        "view": "32-bit"
      }
    ],
    "name": "Mine",
    "readers": [
      {
        "definedIn": "32-bit",
        "outlook": {
          "advice": "c4otSDX.dll -> MSVCP140.dll: MSVCP140.dll is missing: it is in none of the folders the loader searches (the DLL's own folder C:\\Drivers, C:\\Windows\\SysWOW64, C:\\Windows\\System, C:\\Windows, the machine's PATH and the user's PATH). It is part of the Visual C++ run time: install the Microsoft Visual C++ 2015-2022 Redistributable (x86).",
          "connects": false,
          "state": "IM003",
          "systemError": 126,
          "text": "[Microsoft][ODBC Driver Manager] Specified driver could not be loaded due to system error 126: The specified module could not be found. (TopSpeed ODBC Driver, C:\\Drivers\\c4otSDX.dll)."
        },
        "readBy": "32-bit",
        "scope": "user"
      },
      {
        "definedIn": "32-bit",
        "outlook": {
          "advice": "The driver \"TopSpeed ODBC Driver\" is registered for 32-bit programs only: use a 32-bit program, or install the 64-bit build of the driver.",
          "connects": false,
          "state": "IM014",
          "systemError": null,
          "text": "[Microsoft][ODBC Driver Manager] The specified DSN contains an architecture mismatch between the Driver and Application"
        },
        "readBy": "64-bit",
        "scope": "user"
      }
    ]
  },
  "dataSources": [
    {
      "name": "Other",
      "scope": "system",
      "view": "64-bit"
    },
    {
      "name": "Mine",
      "scope": "user",
      "view": "32-bit"
    }
  ],
  "healthy": false,
  "name": "TopSpeed ODBC Driver",
  "problems": [
    {
      "chain": [
        "c4otSDX.dll",
        "MSVCP140.dll"
      ],
      "code": "dependency-missing",
      "installRepairs": false,
      "message": "c4otSDX.dll -> MSVCP140.dll: MSVCP140.dll is missing: it is in none of the folders the loader searches (the DLL's own folder C:\\Drivers, C:\\Windows\\SysWOW64, C:\\Windows\\System, C:\\Windows, the machine's PATH and the user's PATH). It is part of the Visual C++ run time: install the Microsoft Visual C++ 2015-2022 Redistributable (x86).",
      "view": "32-bit"
    },
    {
      "code": "dsn-cannot-connect",
      "installRepairs": false,
      "message": "A 32-bit program using Mine (user) will see: IM003 [Microsoft][ODBC Driver Manager] Specified driver could not be loaded due to system error 126: The specified module could not be found. (TopSpeed ODBC Driver, C:\\Drivers\\c4otSDX.dll). What to do: c4otSDX.dll -> MSVCP140.dll: MSVCP140.dll is missing: it is in none of the folders the loader searches (the DLL's own folder C:\\Drivers, C:\\Windows\\SysWOW64, C:\\Windows\\System, C:\\Windows, the machine's PATH and the user's PATH). It is part of the Visual C++ run time: install the Microsoft Visual C++ 2015-2022 Redistributable (x86).",
      "view": "32-bit"
    }
  ],
  "setupSignature": null,
  "setupSigner": null,
  "signature": "none",
  "signer": null,
  "version": "3.1.0.5",
  "warnings": [
    {
      "code": "dsn-driver-one-view",
      "installRepairs": false,
      "message": "The user data source \"Mine\" is read by 32-bit and 64-bit programs, but \"TopSpeed ODBC Driver\" is registered in the 32-bit view only: A 64-bit program using Mine (user) will see: IM014 [Microsoft][ODBC Driver Manager] The specified DSN contains an architecture mismatch between the Driver and Application What to do: The driver \"TopSpeed ODBC Driver\" is registered for 32-bit programs only: use a 32-bit program, or install the 64-bit build of the driver.",
      "view": "64-bit"
    }
  ]
}
)json"));
}

}  // namespace
}  // namespace tolvane::testing
