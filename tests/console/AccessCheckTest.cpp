// check and list on who can replace a driver's files or plant what it
// loads, and on the places endpoint security flags: the codes, the object,
// group and command each names, and one descriptor read per path a run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "base/Text.h"
#include "odbc/Doctor.h"
#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

using nlohmann::json;

const char kHelperFile[] = "c4otHLP.dll";
const char kTools[] = "C:\\Tools";
const char kLib[] = "C:\\Lib";

// What Wine reports for a file or folder with the others' write bit.
AccessList Open(const std::string& sid = "S-1-1-0", std::uint32_t mask = 0x1301FF) {
    AccessList a = sim::SimFileSystem::SafeAccess();
    a.entries.push_back({AccessEntry::Type::Allow, 0, mask, sid});
    return a;
}

std::vector<std::uint8_t> Importing(const std::string& dll) {
    PeRecipe recipe;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
    recipe.imports = {{dll, {"HelperNew"}}};
    return WritePe(recipe);
}

std::vector<std::uint8_t> Helper() {
    PeRecipe recipe;
    recipe.exports = {{"HelperNew", 0, ""}};
    return WritePe(recipe);
}

// The driver importing c4otHLP.dll, registered as install writes it, and
// the machine PATH `path`.
void DriverOnPath(sim::SimPlatform& p, const std::string& path) {
    p.files.AddFile(kDll, Importing(kHelperFile));
    p.registry.Set(RegView::Bits32, RegRoot::LocalMachine, kMachineEnvironmentKey, "Path",
                   Sz(path));
    Installed(p.registry, kTopSpeed, kDll);
}

struct AccessCase {
    const char* what;
    Setup before;
    int exit;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    // The first finding of this task's codes: its object, group and chain.
    std::string object;
    std::string group;
    std::string chain;
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.what; }

bool Ours(const std::string& code) {
    return code == "dll-writable-by-users" || code == "setup-writable-by-users" ||
           code == "dependency-writable-by-users" || code == "dependency-plantable" ||
           code == "dll-location-flagged";
}

class AccessCheck : public ConsoleFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessCheck, CodesObjectGroupAndChain) {
    const AccessCase& c = GetParam();
    c.before(*this);
    EXPECT_EQ(Run({"check", "--json"}), c.exit) << out << err;
    const json doc = json::parse(out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << out << err;
    std::vector<std::string> problems, warnings;
    json first;
    for (const char* list : {"problems", "warnings"}) {
        for (const json& p : doc[list]) {
            (std::string(list) == "problems" ? problems : warnings).push_back(p["code"]);
            if (first.is_null() && Ours(p["code"])) first = p;
        }
    }
    EXPECT_EQ(problems, c.problems) << out;
    EXPECT_EQ(warnings, c.warnings) << out;
    if (c.object.empty()) return;
    ASSERT_FALSE(first.is_null()) << out;
    EXPECT_EQ(first.value("object", ""), c.object) << out;
    EXPECT_EQ(first.value("group", ""), c.group) << out;
    std::string chain;
    for (const json& link : first.value("chain", json::array())) {
        chain += (chain.empty() ? "" : " -> ") + link.get<std::string>();
    }
    EXPECT_EQ(chain, c.chain) << out;
    // The message names the object and the group, and mends the object.
    const std::string message = first["message"];
    EXPECT_NE(message.find(c.object), std::string::npos) << message;
    EXPECT_NE(message.find(c.group), std::string::npos) << message;
    EXPECT_EQ(first.value("fix", "").rfind("icacls \"" + c.object + "\" /inheritance:r", 0), 0u)
        << out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AccessCheck,
    ::testing::Values(
        AccessCase{"a driver no broad group can touch is healthy",
                   [](sim::SimPlatform& p) {
                       DriverOnPath(p, kTools);
                       p.files.AddFile(std::string(kTools) + "\\" + kHelperFile, Helper());
                   },
                   0,
                   {},
                   {},
                   "",
                   "",
                   ""},
        AccessCase{"the driver's folder, writable by Everyone",
                   [](sim::SimPlatform& p) {
                       Installed(p.registry, kTopSpeed, kDll);
                       p.files.SetAccess("C:\\Drivers", Open());
                   },
                   4,
                   {"dll-writable-by-users"},
                   {},
                   "C:\\Drivers",
                   "Everyone",
                   ""},
        AccessCase{"the Driver DLL itself, writable by Users",
                   [](sim::SimPlatform& p) {
                       Installed(p.registry, kTopSpeed, kDll);
                       p.files.SetAccess(kDll, Open("S-1-5-32-545", 0x1301BF));
                   },
                   4,
                   {"dll-writable-by-users"},
                   {},
                   kDll,
                   "Users",
                   ""},
        AccessCase{"a folder above the driver that Authenticated Users may delete from",
                   [](sim::SimPlatform& p) {
                       Installed(p.registry, kTopSpeed, kDll);
                       p.files.SetAccess("C:\\", Open("S-1-5-11", 0x40));
                   },
                   4,
                   {"dll-writable-by-users"},
                   {},
                   "C:\\",
                   "Authenticated Users",
                   ""},
        AccessCase{"another Setup DLL, writable by a domain's users",
                   [](sim::SimPlatform& p) {
                       Installed(p.registry, kTopSpeed, kDll);
                       const std::string setup = "C:\\Setup\\c4otSET.dll";
                       p.files.AddFile(setup, DriverFile(0x014C));
                       p.registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                                      std::string(kOdbcInst) + "\\" + kTopSpeed, "Setup",
                                      Sz(setup));
                       p.files.SetAccess(setup, Open("S-1-5-21-1-2-3-513", 0x10000000));
                   },
                   4,
                   {"setup-writable-by-users"},
                   {},
                   "C:\\Setup\\c4otSET.dll",
                   "Domain Users",
                   ""},
        AccessCase{"a dependency found in a writable folder on the machine PATH",
                   [](sim::SimPlatform& p) {
                       DriverOnPath(p, kTools);
                       p.files.AddFile(std::string(kTools) + "\\" + kHelperFile, Helper());
                       p.files.SetAccess(kTools, Open());
                   },
                   4,
                   {"dependency-writable-by-users"},
                   {},
                   kTools,
                   "Everyone",
                   "c4otSDX.dll -> c4otHLP.dll"},
        AccessCase{"a dependency found after a writable folder on the machine PATH",
                   [](sim::SimPlatform& p) {
                       DriverOnPath(p, std::string(kTools) + ";" + kLib);
                       p.files.AddFile(std::string(kLib) + "\\" + kHelperFile, Helper());
                       p.files.SetAccess(kTools, Open("S-1-5-4"));
                   },
                   4,
                   {"dependency-plantable"},
                   {},
                   kTools,
                   "INTERACTIVE",
                   "c4otSDX.dll -> c4otHLP.dll"},
        AccessCase{"a missing dependency while a writable folder is searched",
                   [](sim::SimPlatform& p) {
                       DriverOnPath(p, kTools);
                       p.files.SetAccess(kTools, Open());
                   },
                   4,
                   {"dependency-missing", "dependency-plantable"},
                   {},
                   kTools,
                   "Everyone",
                   "c4otSDX.dll -> c4otHLP.dll"},
        AccessCase{"the driver's own writable folder is said once, not per dependency",
                   [](sim::SimPlatform& p) {
                       DriverOnPath(p, kTools);
                       p.files.SetAccess("C:\\Drivers", Open());
                   },
                   4,
                   {"dependency-missing", "dll-writable-by-users"},
                   {},
                   "C:\\Drivers",
                   "Everyone",
                   ""},
        AccessCase{"the drive root's create-folders entry is no finding",
                   [](sim::SimPlatform& p) {
                       Installed(p.registry, kTopSpeed, kDll);
                       p.files.SetAccess("C:\\", Open("S-1-5-11", 0x4));
                   },
                   0,
                   {},
                   {},
                   "",
                   "",
                   ""},
        AccessCase{"a driver under ProgramData: a warning, exit 0",
                   [](sim::SimPlatform& p) {
                       const std::string dll = "C:\\ProgramData\\TopSpeed\\c4otSDX.dll";
                       p.files.AddFile(dll, DriverFile(0x014C));
                       Installed(p.registry, kTopSpeed, dll);
                   },
                   0,
                   {},
                   {"dll-location-flagged"},
                   "",
                   "",
                   ""}));

TEST_F(ConsoleFixture, CheckNamesTheFolderTheGroupTheRightAndTheCommand) {
    Installed(registry, kTopSpeed, kDll);
    files.SetAccess("C:\\Drivers", Open());
    EXPECT_EQ(Run({"check"}), 4);
    EXPECT_NE(
        out.find("  dll-writable-by-users: Everyone (S-1-1-0) holds \"add file\" on the "
                 "folder C:\\Drivers, which holds the Driver DLL C:\\Drivers\\c4otSDX.dll: whoever "
                 "replaces it runs code in every program that connects through the driver. "
                 "Mend it: icacls \"C:\\Drivers\" /inheritance:r /remove:g *S-1-1-0 "
                 "/grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F "
                 "*S-1-5-32-545:(OI)(CI)RX\n"),
        std::string::npos)
        << out;
}

TEST_F(ConsoleFixture, PlantableNamesTheDllTheFolderAndWhereTheDllIs) {
    DriverOnPath(*this, std::string(kTools) + ";" + kLib);
    files.AddFile(std::string(kLib) + "\\" + kHelperFile, Helper());
    files.SetAccess(kTools, Open());
    EXPECT_EQ(Run({"check"}), 4);
    EXPECT_NE(out.find("  dependency-plantable: The loader looks for c4otSDX.dll -> c4otHLP.dll in "
                       "C:\\Tools, where Everyone (S-1-1-0) holds \"add file\" on the folder, "
                       "before it finds it at C:\\Lib\\c4otHLP.dll: a DLL of that name put there "
                       "runs in every program that connects through the driver."),
              std::string::npos)
        << out;
}

// A folder on the PATH that is not there, which users may make: the drive
// root lets Authenticated Users make folders.
TEST_F(ConsoleFixture, AnAbsentPathFolderThatUsersMayMakeIsPlantable) {
    DriverOnPath(*this, std::string("C:\\Python27;") + kLib);
    files.AddFile(std::string(kLib) + "\\" + kHelperFile, Helper());
    files.FailPath("C:\\Python27", 3);
    files.SetAccess("C:\\", Open("S-1-5-11", 0x4));
    EXPECT_EQ(Run({"check"}), 4);
    EXPECT_NE(out.find("  dependency-plantable: The loader looks for c4otSDX.dll -> c4otHLP.dll in "
                       "C:\\Python27, which does not exist and which Authenticated Users "
                       "(S-1-5-11) may make (\"add subfolder\" on C:\\), before it finds it at "
                       "C:\\Lib\\c4otHLP.dll: a DLL of that name put there runs in every program "
                       "that connects through the driver. Take the folder off the machine PATH.\n"),
              std::string::npos)
        << out;
    // Where only administrators may make it, nothing to say.
    files.SetAccess("C:\\", sim::SimFileSystem::SafeAccess());
    EXPECT_EQ(Run({"check"}), 0) << out;
}

TEST_F(ConsoleFixture, InstallOfAWritableDriverWritesItAndExitsAsCheck) {
    files.SetAccess("C:\\Drivers", Open());
    EXPECT_EQ(Run({"install", "--dll", kDll, "--json"}), 4) << out << err;
    const json doc = json::parse(out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << out;
    ASSERT_EQ(doc["problems"].size(), 1u) << out;
    EXPECT_EQ(doc["problems"][0]["code"], "dll-writable-by-users") << out;
    // Written all the same: the folder may be mended afterwards.
    EXPECT_EQ(Run({"check"}), 4) << out;
    EXPECT_EQ(out.find("not-registered"), std::string::npos) << out;
}

TEST_F(ConsoleFixture, InstallUnderAFlaggedPlaceWarnsAndExitsZero) {
    const std::string dll = "C:\\Users\\Public\\c4otSDX.dll";
    files.AddFile(dll, DriverFile(0x014C));
    EXPECT_EQ(Run({"install", "--dll", dll}), 0) << out << err;
    EXPECT_NE(out.find("Warning: The Driver DLL " + dll + " lies under \":\\Users\\Public\\\""),
              std::string::npos)
        << out;
}

// Windows' own DLLs are as safe as the system folder: their descriptors
// are not read.
TEST_F(ConsoleFixture, WindowsOwnDllsAreNotRead) {
    const std::string system = "C:\\Windows\\SysWOW64\\" + std::string(kHelperFile);
    DriverOnPath(*this, kTools);
    files.AddFile(system, Helper());
    EXPECT_EQ(Run({"check"}), 0) << out;
    EXPECT_EQ(files.accessReads.count(text::Upper(system)), 0u);
    EXPECT_EQ(files.accessReads.count(text::Upper(kDll)), 1u);
}

// Many drivers in one folder, sharing a dependency on the PATH: each path's
// descriptor is read once in the run, the folders' included.
// A DLL that drivers share below them is judged once; each driver still
// hears of the writable folder searched before what that DLL imports.
TEST_F(ConsoleFixture, EachDriverHearsOfAFolderBelowASharedDll) {
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kMachineEnvironmentKey, "Path",
                 Sz(std::string(kTools) + ";" + kLib));
    files.AddFile(std::string(kLib) + "\\" + kHelperFile, Helper());
    files.SetAccess(kTools, Open());
    PeRecipe middle;
    middle.exports = {{"HelperNew", 0, ""}};
    middle.imports = {{kHelperFile, {"HelperNew"}}};
    files.AddFile("C:\\Drivers\\c4otMID.dll", WritePe(middle));
    for (int i = 0; i < 2; ++i) {
        const std::string dll = "C:\\Drivers\\drv" + std::to_string(i) + ".dll";
        files.AddFile(dll, Importing("c4otMID.dll"));
        Installed(registry, "Driver " + std::to_string(i), dll);
    }
    EXPECT_EQ(Run({"list"}), 0) << err;
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(out.find("dependency-plantable: The loader looks for drv" + std::to_string(i) +
                           ".dll -> c4otMID.dll -> c4otHLP.dll in C:\\Tools"),
                  std::string::npos)
            << out;
    }
}

TEST_F(ConsoleFixture, ListReadsEachDescriptorOnce) {
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, kMachineEnvironmentKey, "Path",
                 Sz(kTools));
    files.AddFile(std::string(kTools) + "\\" + kHelperFile, Helper());
    for (int i = 0; i < 5; ++i) {
        const std::string dll = "C:\\Drivers\\drv" + std::to_string(i) + ".dll";
        files.AddFile(dll, Importing(kHelperFile));
        Installed(registry, "Driver " + std::to_string(i), dll);
    }
    // And a 64-bit driver beside them, judged in the other view.
    Register(registry, RegView::Bits64, "Driver 64", kDll64);
    EXPECT_EQ(Run({"list"}), 0) << out << err;
    EXPECT_NE(
        out.find("Driver 64: listed yes, key yes\n    Driver C:\\Drivers\\c4otSDX64.dll (x64)"),
        std::string::npos)
        << out;
    EXPECT_EQ(files.accessReads["C:\\DRIVERS"], 1) << out;
    EXPECT_EQ(files.accessReads["C:\\TOOLS"], 1) << out;
    EXPECT_EQ(files.accessReads["C:\\"], 1) << out;
    for (const auto& [path, reads] : files.accessReads) EXPECT_EQ(reads, 1) << path;
}

// list opens each driver's own DLL once: its verdict, its tables, its
// version resource and its descriptor all come from that one open.
TEST_F(ConsoleFixture, ListOpensEachDriversDllOnce) {
    files.AddFile(std::string("C:\\Drivers\\") + kHelperFile, Helper());
    std::vector<std::string> dlls;
    for (int i = 0; i < 3; ++i) {
        dlls.push_back("C:\\Drivers\\drv" + std::to_string(i) + ".dll");
        files.AddFile(dlls.back(), Importing(kHelperFile));
        Installed(registry, "Driver " + std::to_string(i), dlls.back());
    }
    EXPECT_EQ(Run({"list"}), 0) << out << err;
    for (const std::string& dll : dlls) {
        EXPECT_EQ(files.opens[text::Upper(dll)], 1) << dll;
        EXPECT_EQ(files.accessReads[text::Upper(dll)], 1) << dll;
    }
}

}  // namespace
}  // namespace tolvane::testing
