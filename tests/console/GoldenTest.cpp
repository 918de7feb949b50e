// Every command's output, plain and JSON, pinned once: each case runs one
// command line against the sim and compares its exit code, standard output
// and standard error with tests/console/golden/CASE.txt. After a deliberate
// change of output, regenerate the files with
//   TOLVANE_GOLDEN_UPDATE=1 build/host/tests/console/console_golden_tests
// and read the difference in git before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

constexpr RegRoot kLM = RegRoot::LocalMachine;
constexpr RegRoot kCU = RegRoot::CurrentUser;
const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;
constexpr char kIni[] = "SOFTWARE\\ODBC\\ODBC.INI";
constexpr char kApp[] = "C:\\Work\\app.exe";

// A data source `name` in `view` and `root` that names `driver`.
void Source(sim::SimRegistry& r, RegView view, RegRoot root, const std::string& name,
            const std::string& driver, const std::string& dll) {
    const std::string key = std::string(kIni) + "\\" + name;
    r.Set(view, root, key, "Driver", Sz(dll));
    r.Set(view, root, key, "Description", Sz(name + " data"));
    r.Set(view, root, kSources, name, Sz(driver));
}

void Nothing(sim::SimPlatform&) {}

// The driver as install leaves it.
void Installed32(sim::SimPlatform& p) { Installed(p.registry, kTopSpeed, kDll); }

// The driver installed, a 32-bit and a user data source naming it, and a
// 64-bit system one that no 64-bit registration of it can serve.
void WithSources(sim::SimPlatform& p) {
    Installed32(p);
    Source(p.registry, RegView::Bits32, kLM, "Sales", kTopSpeed, kDll);
    Source(p.registry, RegView::Bits32, kCU, "Mine", kTopSpeed, kDll);
    Source(p.registry, RegView::Bits64, kLM, "Stock", kTopSpeed, kDll);
}

// Registered by another installer with values install would change, a
// control character in its description, and no share of this program.
void Foreign(sim::SimPlatform& p) {
    Register(p.registry, RegView::Bits32, kTopSpeed, "D:\\Old\\c4otSDX.dll");
    p.registry.Set(RegView::Bits32, kLM, kKey, "APILevel", Sz("2"));
    p.registry.Set(RegView::Bits32, kLM, kKey, "Setup",
                   Sz("D:\\Old\\c4otS\x1B"
                      "DX.dll"));
    p.registry.Set(RegView::Bits32, kLM, kKey, "UsageCount", DwordValue(0));
    p.registry.Set(RegView::Bits32, kLM, kDrivers, kTopSpeed, Sz("Old"));
}

// Registered in the 64-bit view only, with a 64-bit DLL.
void Only64(sim::SimPlatform& p) { Register(p.registry, RegView::Bits64, kTopSpeed, kDll64); }

// The data sources of WithSources, and another installation counted in
// the driver's usage count.
void SharedWithSources(sim::SimPlatform& p) {
    WithSources(p);
    p.registry.Set(RegView::Bits32, kLM, kKey, "UsageCount", DwordValue(2));
}

// The data sources of WithSources, and the driver registered in the 64-bit
// view too.
void BothViewsWithSources(sim::SimPlatform& p) {
    WithSources(p);
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
}

// Registered in the 64-bit view only, and a user data source naming it,
// which 32-bit programs read too.
void Only64WithUserSource(sim::SimPlatform& p) {
    Only64(p);
    Source(p.registry, RegView::Bits32, kCU, "Mine", kTopSpeed, kDll64);
}

// Both views hold the driver: the 32-bit view as installed, the 64-bit one
// with a usage count of 2.
void BothViews(sim::SimPlatform& p) {
    Installed32(p);
    Register(p.registry, RegView::Bits64, kTopSpeed, kDll64);
    p.registry.Set(RegView::Bits64, kLM, std::string(kOdbcInst) + "\\" + kTopSpeed, "UsageCount",
                   DwordValue(2));
}

// A translator's key by the driver's name, a listed name without a key,
// and a key that is not listed.
void Broken(sim::SimPlatform& p) {
    p.registry.Set(RegView::Bits32, kLM, kKey, "Translator", Sz("C:\\T\\t.dll"));
    p.registry.Set(RegView::Bits32, kLM, "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Translators",
                   kTopSpeed, Sz("Installed"));
    p.registry.Set(RegView::Bits32, kLM, kDrivers, "Listed Only", Sz("Installed"));
    p.registry.Set(RegView::Bits32, kLM, std::string(kOdbcInst) + "\\Unlisted", "Driver",
                   Sz("C:\\Gone\\x.dll"));
}

// A program for `machine` at C:\Work\app.exe.
void Program(sim::SimPlatform& p, std::uint16_t machine) {
    PeRecipe recipe;
    recipe.machine = machine;
    recipe.pe32Plus = machine != 0x014C;
    recipe.dll = false;
    recipe.subsystem = 3;
    p.files.AddFile(kApp, WritePe(recipe));
}

// A 32-bit program, and the driver in the 64-bit view only.
void Program32(sim::SimPlatform& p) {
    Only64(p);
    Program(p, 0x014C);
}

// A 64-bit program, and the driver in the 32-bit view only.
void Program64(sim::SimPlatform& p) {
    Installed32(p);
    Program(p, 0x8664);
}

// A 64-bit program, the driver in the 32-bit view only, and a data source
// of the 64-bit view.
void Program64Stock(sim::SimPlatform& p) {
    WithSources(p);
    Program(p, 0x8664);
}

// An arm64 program, which runs nowhere here.
void ProgramArm(sim::SimPlatform& p) {
    Installed32(p);
    Program(p, 0xAA64);
}

// The driver installed, its DLL importing a DLL that is nowhere.
void MissingDependency(sim::SimPlatform& p) {
    Installed32(p);
    PeRecipe recipe;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
    recipe.imports = {{"c4otGONE.dll", {"GoneNew"}}};
    p.files.AddFile(kDll, WritePe(recipe));
}

// The system refuses every write into the driver's key.
void DriverKeyRefused(sim::SimPlatform& p) { p.registry.FailKey(sim::SimRegOp::Set, kKey); }

// Data sources as WithSources, and the system refuses to delete Sales's key.
void SalesKeyRefused(sim::SimPlatform& p) {
    WithSources(p);
    p.registry.FailKey(sim::SimRegOp::DeleteKey, std::string(kIni) + "\\Sales");
}

// A listed driver whose key holds nothing.
void EmptyKey(sim::SimPlatform& p) {
    p.registry.AddKey(RegView::Bits32, kLM, kKey);
    p.registry.Set(RegView::Bits32, kLM, kDrivers, kTopSpeed, Sz("Installed"));
}

// The driver installed and a data source template to import.
void Template(sim::SimPlatform& p) {
    Installed32(p);
    const std::string text =
        "[Sales]\nDriver = TopSpeed ODBC Driver\nDescription = Sales data\n\n[Stock]\n"
        "Driver = TopSpeed ODBC Driver\n";
    p.files.AddFile("C:\\Work\\sources.ini", std::vector<std::uint8_t>(text.begin(), text.end()));
    Source(p.registry, RegView::Bits32, kLM, "Stock", kTopSpeed, kDll);
}

struct Golden {
    const char* name;  // the file's name in tests/console/golden, without ".txt"
    std::vector<std::string> args;
    Setup before;
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

const std::string kD32 = kDll;
const std::string kD64 = kDll64;

const Golden kCases[] = {
    {"install-new", {"install", "--dll", kD32, "--name", kTopSpeed}, Nothing},
    {"install-new-json", {"install", "--dll", kD32, "--name", kTopSpeed, "--json"}, Nothing},
    {"install-unchanged", {"install", "--dll", kD32, "--name", kTopSpeed}, Installed32},
    {"install-foreign-dry-run",
     {"install", "--dll", kD32, "--name", kTopSpeed, "--dry-run"},
     Foreign},
    {"install-64-bit-dll", {"install", "--dll", kD64, "--name", kTopSpeed}, Nothing},
    {"install-refused", {"install", "--dll", kD32, "--name", kTopSpeed}, DriverKeyRefused},
    {"remove", {"remove", "--name", kTopSpeed}, Installed32},
    {"remove-json", {"remove", "--name", kTopSpeed, "--json"}, Installed32},
    {"remove-named-dry-run", {"remove", "--name", kTopSpeed, "--dry-run"}, WithSources},
    {"remove-in-use", {"remove", "--name", kTopSpeed}, Foreign},
    {"remove-empty-key", {"remove", "--name", kTopSpeed}, EmptyKey},
    {"remove-not-registered", {"remove", "--name", kTopSpeed}, Nothing},
    {"remove-64", {"remove", "--view", "64", "--name", kTopSpeed, "--force"}, BothViews},
    {"remove-64-in-use", {"remove", "--view", "64", "--name", kTopSpeed}, BothViews},
    {"remove-64-json", {"remove", "--view", "64", "--name", kTopSpeed, "--json"}, Only64},
    {"dsn-add",
     {"dsn", "add", "--name", "Sales", "--driver", kTopSpeed, "--set", "Database=C:\\Data"},
     Installed32},
    {"dsn-add-user-json",
     {"dsn", "add", "--name", "Sales", "--driver", kTopSpeed, "--user", "--json"},
     Installed32},
    {"dsn-add-bad-driver", {"dsn", "add", "--name", "Sales", "--driver", kTopSpeed}, Foreign},
    {"dsn-remove", {"dsn", "remove", "--name", "Sales"}, WithSources},
    {"dsn-remove-refused", {"dsn", "remove", "--name", "Sales"}, SalesKeyRefused},
    {"dsn-remove-json", {"dsn", "remove", "--name", "Mine", "--user", "--json"}, WithSources},
    {"dsn-move", {"dsn", "move", "--name", "Stock"}, WithSources},
    {"dsn-move-dry-run-json",
     {"dsn", "move", "--name", "Stock", "--dry-run", "--json"},
     WithSources},
    {"dsn-export", {"dsn", "export"}, WithSources},
    {"dsn-export-user", {"dsn", "export", "--user"}, WithSources},
    {"dsn-import", {"dsn", "import", "sources.ini"}, Template},
    {"dsn-import-json", {"dsn", "import", "sources.ini", "--dry-run", "--json"}, Template},
    {"dsn-list", {"dsn", "list"}, WithSources},
    {"dsn-list-json", {"dsn", "list", "--json"}, WithSources},
    {"check-healthy", {"check", "--name", kTopSpeed}, WithSources},
    {"check-healthy-json", {"check", "--name", kTopSpeed, "--json"}, WithSources},
    {"check-foreign", {"check", "--name", kTopSpeed}, Foreign},
    {"check-foreign-json", {"check", "--name", kTopSpeed, "--json"}, Foreign},
    {"check-not-registered", {"check", "--name", kTopSpeed}, Nothing},
    {"check-only-64", {"check", "--name", kTopSpeed}, Only64},
    {"check-translator", {"check", "--name", kTopSpeed}, Broken},
    {"check-listed-only", {"check", "--name", "Listed Only"}, Broken},
    {"check-unlisted", {"check", "--name", "Unlisted"}, Broken},
    {"check-dsn", {"check", "--dsn", "Mine"}, Only64WithUserSource},
    {"check-dsn-json", {"check", "--dsn", "Stock", "--json"}, WithSources},
    {"check-for-program-32", {"check", "--name", kTopSpeed, "--for", kApp}, Program32},
    {"check-for-program-64", {"check", "--name", kTopSpeed, "--for", kApp}, Program64},
    {"check-for-program-json", {"check", "--name", kTopSpeed, "--for", kApp, "--json"}, Program64},
    {"check-for-arm64", {"check", "--name", kTopSpeed, "--for", kApp}, ProgramArm},
    {"check-dependency", {"check", "--name", kTopSpeed}, MissingDependency},
    {"check-dependency-json", {"check", "--name", kTopSpeed, "--json"}, MissingDependency},
    {"list-dependency", {"list"}, MissingDependency},
    {"check-for-dsn", {"check", "--dsn", "Stock", "--for", kApp}, Program64Stock},
    {"check-for-damaged", {"check", "--name", kTopSpeed, "--for", kExe}, Installed32},
    {"check-for-text", {"check", "--name", kTopSpeed, "--for", kText}, Installed32},
    {"list", {"list"}, Broken},
    {"list-both-views", {"list"}, BothViews},
    {"list-json", {"list", "--json"}, WithSources},
    {"dsn-set",
     {"dsn", "set", "--name", "Sales", "--set", "Database=C:\\Data", "--set", "Description="},
     WithSources},
    {"dsn-set-json",
     {"dsn", "set", "--name", "Stock", "--view", "64", "--set", "Description=Stock", "--json"},
     WithSources},
    {"dsn-set-missing", {"dsn", "set", "--name", "Gone", "--set", "A=1"}, WithSources},
    {"dsn-list-driver", {"dsn", "list", "--driver", kTopSpeed}, WithSources},
    {"dsn-list-driver-json", {"dsn", "list", "--driver", "Other", "--json"}, WithSources},
    {"dsn-remove-driver", {"dsn", "remove", "--driver", kTopSpeed, "--dry-run"}, WithSources},
    {"dsn-remove-driver-json",
     {"dsn", "remove", "--driver", kTopSpeed, "--user", "--json"},
     WithSources},
    {"dsn-remove-driver-none", {"dsn", "remove", "--driver", "Other"}, WithSources},
    {"remove-with-data-sources", {"remove", "--with-data-sources"}, WithSources},
    {"remove-with-data-sources-json", {"remove", "--with-data-sources", "--json"}, WithSources},
    {"remove-with-data-sources-shared", {"remove", "--with-data-sources"}, SharedWithSources},
    {"remove-64-with-data-sources",
     {"remove", "--view", "64", "--with-data-sources", "--json"},
     BothViewsWithSources},
};

// The run as its golden file holds it.
std::string Record(const std::vector<std::string>& args, int exit, const std::string& out,
                   const std::string& err) {
    std::string text = "args:";
    for (const std::string& a : args) text += " [" + a + "]";
    return text + "\nexit: " + std::to_string(exit) + "\n--- stdout\n" + out + "--- stderr\n" + err;
}

std::string GoldenPath(const char* name) {
    return std::string(TOLVANE_SOURCE_DIR) + "/tests/console/golden/" + name + ".txt";
}

class GoldenTest : public ConsoleFixture, public ::testing::WithParamInterface<Golden> {};

TEST_P(GoldenTest, OutputIsAsPinned) {
    const Golden& g = GetParam();
    g.before(*this);
    const int exit = Run(g.args);
    const std::string actual = Record(g.args, exit, out, err);
    const std::string path = GoldenPath(g.name);
    const char* update = std::getenv("TOLVANE_GOLDEN_UPDATE");
    if (update != nullptr && *update != 0) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path << " is missing; TOLVANE_GOLDEN_UPDATE=1 writes it";
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "differs from " << path;
}

INSTANTIATE_TEST_SUITE_P(Commands, GoldenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 name += *c == '-' ? '_' : *c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace tolvane::testing
