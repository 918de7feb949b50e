// The doctor's walk over a driver's dependencies on a sim machine: 64-bit
// Windows (or 32-bit, where a case says) with Windows' own DLLs in System32
// (x64) and SysWOW64 (x86), KnownDLLs and a machine PATH in the registry,
// and drivers written by the test PE writer.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "console/Messages.h"
#include "odbc/Doctor.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRegistry.h"
#include "platform/sim/SimSystem.h"
#include "tests/ApiSetWriter.h"
#include "tests/PeWriter.h"

namespace tolvane {
namespace {

using testing::PeRecipe;
using testing::WritePe;

constexpr char kDriver[] = "C:\\Drivers\\c4otSDX.dll";
constexpr char kFolder[] = "C:\\Drivers\\";
constexpr char kWow[] = "C:\\Windows\\SysWOW64\\";
constexpr char kSys[] = "C:\\Windows\\System32\\";

// Counts the reads of each file, by upper-case path.
class CountingFiles : public sim::SimFileSystem {
  public:
    std::int32_t ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                           std::size_t count, std::vector<std::uint8_t>& bytes) override {
        ++reads[text::Upper(path)];
        return SimFileSystem::ReadBytes(path, view, offset, count, bytes);
    }
    SignatureFacts Signature(const std::string& path, RegView view) override {
        ++signatures[text::Upper(path)];
        return SimFileSystem::Signature(path, view);
    }
    FileIdentity Identify(const std::string& path, RegView view) override {
        ++identified[text::Upper(path)];
        return SimFileSystem::Identify(path, view);
    }
    std::map<std::string, int> identified;
    std::map<std::string, int> reads;
    std::map<std::string, int> signatures;  // the Driver and Setup DLLs' only
};

PeRecipe Dll(std::uint16_t machine = kMachineX86) {
    PeRecipe s;
    s.machine = machine;
    s.pe32Plus = machine != kMachineX86;
    return s;
}

PeRecipe WithExports(PeRecipe s, std::vector<std::string> names) {
    for (std::string& name : names) s.exports.push_back({name, 0, ""});
    return s;
}

PeRecipe WithImports(PeRecipe s, std::vector<PeRecipe::Import> imports) {
    s.imports.insert(s.imports.end(), imports.begin(), imports.end());
    return s;
}

// A driver: the ODBC entry points, and kernel32 like every real one.
PeRecipe Driver(std::vector<PeRecipe::Import> imports = {}, std::uint16_t machine = kMachineX86) {
    PeRecipe s = WithExports(Dll(machine), {"SQLDriverConnect", "SQLConnect", "ConfigDSN"});
    s.imports = {{"KERNEL32.dll", {"GetProcAddress", "HeapAlloc"}}};
    return WithImports(s, imports);
}

struct Machine {
    CountingFiles files;
    sim::SimRegistry registry;
    sim::SimSystem system;

    Machine() {
        files.wow64 = true;
        registry.bits64 = true;
        system.wow64 = true;
        files.AddFolder("C:\\Drivers");
        files.AddFolder("C:\\Windows");
        Windows(kWow, kMachineX86);
        Windows(kSys, kMachineX64);
        for (RegView view : {RegView::Bits32, RegView::Bits64}) {
            registry.Set(view, RegRoot::LocalMachine, kKnownDllsKey, "kernel32",
                         StringValue("kernel32.dll"));
            registry.Set(view, RegRoot::LocalMachine, kKnownDllsKey, "DllDirectory",
                         StringValue("%SystemRoot%\\system32", RegType::ExpandString));
        }
    }
    // Windows' own DLLs of one machine, the way they use each other.
    void Windows(const std::string& folder, std::uint16_t machine) {
        Put(folder + "ntdll.dll", WithExports(Dll(machine), {"RtlAllocateHeap", "NtClose"}));
        PeRecipe kernel32 = WithExports(Dll(machine), {"GetProcAddress", "LoadLibraryA"});
        kernel32.exports.push_back({"HeapAlloc", 0, "NTDLL.RtlAllocateHeap"});
        kernel32.imports = {{"ntdll.dll", {"NtClose"}},
                            {"api-ms-win-core-synch-l1-2-0.dll", {"Sleep"}}};
        Put(folder + "kernel32.dll", kernel32);
        Put(folder + "msvcrt.dll", WithImports(WithExports(Dll(machine), {"malloc", "free"}),
                                               {{"KERNEL32.dll", {"LoadLibraryA"}}}));
        Put(folder + "ucrtbase.dll", WithExports(Dll(machine), {"malloc"}));
        // Windows' own DLLs delay-load parts that a machine may lack.
        PeRecipe user32 = WithExports(Dll(machine), {"MessageBoxA"});
        user32.delayImports = {{"notonthismachine.dll", {"X"}}};
        Put(folder + "user32.dll", user32);
    }
    void Put(const std::string& path, const PeRecipe& recipe) {
        files.AddFile(path, WritePe(recipe));
    }
    // Windows 10's way: an API set schema in each system folder, with the
    // sets Windows' own DLLs here use, kernelbase.dll hosting them, and `more`.
    void Schema(std::vector<testing::ApiSetRecipe::Set> more = {}, std::uint32_t version = 6) {
        testing::ApiSetRecipe recipe;
        recipe.version = version;
        recipe.sets = {{"api-ms-win-core-synch-l1-2-0", {{"", "kernelbase.dll"}}},
                       {"api-ms-win-crt-runtime-l1-1-0", {{"", "ucrtbase.dll"}}},
                       {"api-ms-win-crt-math-l1-1-0", {{"", "ucrtbase.dll"}}},
                       {"api-ms-win-crt-heap-l1-1-0", {{"", "ucrtbase.dll"}}}};
        recipe.sets.insert(recipe.sets.end(), more.begin(), more.end());
        for (const auto& [folder, machine] :
             {std::pair<std::string, std::uint16_t>{kWow, kMachineX86}, {kSys, kMachineX64}}) {
            PeRecipe schema = Dll(machine);
            schema.sections = {{".apiset", testing::WriteApiSetSchema(recipe)}};
            Put(folder + "apisetschema.dll", schema);
            Put(folder + "kernelbase.dll", WithExports(Dll(machine), {"Sleep"}));
        }
    }
    void UserPath(const std::string& value) {
        for (RegView view : {RegView::Bits32, RegView::Bits64}) {
            registry.Set(view, RegRoot::CurrentUser, kUserEnvironmentKey, "Path",
                         StringValue(value, RegType::ExpandString));
        }
    }
    void Path(const std::string& value, RegType type = RegType::String) {
        for (RegView view : {RegView::Bits32, RegView::Bits64}) {
            registry.Set(view, RegRoot::LocalMachine, kMachineEnvironmentKey, "Path",
                         StringValue(value, type));
        }
    }
};

std::vector<std::string> Lines(const std::vector<DoctorFinding>& findings) {
    std::vector<std::string> lines;
    for (const DoctorFinding& f : findings) {
        lines.push_back(f.code + ": " + f.ChainText() +
                        (f.function.empty() ? "" : " " + f.function));
    }
    return lines;
}

struct WalkCase {
    WalkCase(const char* what, void (*setup)(Machine&), std::vector<std::string> problems,
             std::vector<std::string> warnings, RegView view = RegView::Bits32,
             std::string setupPath = "", std::string driver = kDriver)
        : what(what),
          setup(setup),
          problems(std::move(problems)),
          warnings(std::move(warnings)),
          view(view),
          setupPath(std::move(setupPath)),
          driver(std::move(driver)) {}
    const char* what;
    void (*setup)(Machine&);
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    RegView view;
    std::string setupPath;
    std::string driver;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class DoctorWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DoctorWalk, FindsWhatTheLoaderWouldMeet) {
    const WalkCase& c = GetParam();
    Machine m;
    c.setup(m);
    Doctor doctor(m.files, m.registry, m.system);
    const DriverDiagnosis d = doctor.Diagnose(c.driver, c.setupPath, c.view);
    EXPECT_TRUE(d.judged) << d.notJudged;
    EXPECT_EQ(Lines(d.problems), c.problems);
    EXPECT_EQ(Lines(d.warnings), c.warnings);
    for (const DoctorFinding& f : d.problems) {
        EXPECT_FALSE(FindProblemCode(f.code).installRepairs);
        const std::string message = console::FindingMessage(f);
        EXPECT_EQ(
            message.find(f.chain.size() > 1 ? f.ChainText() : f.chain.back()) != std::string::npos,
            true)
            << message;
    }
}

// A path in the driver's folder of `length` characters, ending in `file`.
std::string LongPath(const std::string& file, std::size_t length = 333) {
    const std::string folder = std::string(kFolder) + "Vendor\\";
    return folder + std::string(length - folder.size() - file.size() - 1, 'd') + "\\" + file;
}

const PeRecipe::Import kHelper = {"helper.dll", {"HelperNew"}};
PeRecipe Helper(std::vector<PeRecipe::Import> imports = {}) {
    return WithImports(WithExports(Dll(), {"HelperNew", "HelperFree"}), imports);
}

INSTANTIATE_TEST_SUITE_P(
    Problems, DoctorWalk,
    ::testing::Values(
        WalkCase{"healthy, with a chain two deep and Windows' own DLLs",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({kHelper, {"msvcrt.dll", {"malloc"}}}));
                     m.Put(std::string(kFolder) + "helper.dll", Helper({{"deep.dll", {"Deep"}}}));
                     m.Put(std::string(kFolder) + "deep.dll",
                           WithImports(WithExports(Dll(), {"Deep"}),
                                       {{"user32.dll", {"MessageBoxA"}}}));
                 },
                 {},
                 {}},
        WalkCase{"an imported DLL that is nowhere",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"absent.dll", {"F"}}}));
                 },
                 {"dependency-missing: c4otSDX.dll -> absent.dll"},
                 {}},
        WalkCase{
            "a missing Visual C++ run time under a dependency",
            [](Machine& m) {
                m.Put(kDriver, Driver({kHelper}));
                m.Put(std::string(kFolder) + "helper.dll", Helper({{"MSVCP140.dll", {"?x@@"}}}));
            },
            {"dependency-missing: c4otSDX.dll -> helper.dll -> MSVCP140.dll"},
            {}},
        WalkCase{"an x64 dependency in the driver's folder",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({kHelper}));
                     m.Put(std::string(kFolder) + "helper.dll",
                           WithExports(Dll(kMachineX64), {"HelperNew"}));
                 },
                 {"dependency-not-x86: c4otSDX.dll -> helper.dll"},
                 {}},
        WalkCase{"a text file where a dependency should be",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({kHelper}));
                     m.files.AddFile(std::string(kFolder) + "helper.dll",
                                     std::vector<std::uint8_t>{'M', 'Z', ' ', 'n', 'o'});
                 },
                 {"dependency-not-x86: c4otSDX.dll -> helper.dll"},
                 {}},
        WalkCase{"a function the dependency lacks, by name and by ordinal",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"helper.dll", {"HelperNew", "HelperOld", "#40"}}}));
                     m.Put(std::string(kFolder) + "helper.dll", Helper());
                 },
                 {"dependency-missing-function: c4otSDX.dll -> helper.dll HelperOld",
                  "dependency-missing-function: c4otSDX.dll -> helper.dll #40"},
                 {}},
        WalkCase{
            "a function reached through a forwarder",
            [](Machine& m) {
                m.Put(kDriver, Driver({{"fwd.dll", {"Thing", "Other"}}}));
                PeRecipe fwd = Dll();
                fwd.exports = {{"Thing", 0, "target.Thing"}, {"Other", 0, "target.#2"}};
                m.Put(std::string(kFolder) + "fwd.dll", fwd);
                m.Put(std::string(kFolder) + "target.dll", WithExports(Dll(), {"Thing", "Two"}));
            },
            {},
            {}},
        WalkCase{"Windows' own DLL reached through a forwarder: its delay-loads judged as when "
                 "imported directly",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"fwd.dll", {"Box"}}}));
                     PeRecipe fwd = Dll();
                     fwd.exports = {{"Box", 0, "user32.MessageBoxA"}};
                     m.Put(std::string(kFolder) + "fwd.dll", fwd);
                 },
                 {},
                 {}},
        WalkCase{"a forwarder to a DLL that is missing",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"fwd.dll", {"Thing"}}}));
                     PeRecipe fwd = Dll();
                     fwd.exports = {{"Thing", 0, "target.Thing"}};
                     m.Put(std::string(kFolder) + "fwd.dll", fwd);
                 },
                 {"dependency-missing: c4otSDX.dll -> fwd.dll -> target.dll"},
                 {}},
        WalkCase{"a forwarder to a DLL without the function",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"fwd.dll", {"Thing"}}}));
                     PeRecipe fwd = Dll();
                     fwd.exports = {{"Thing", 0, "target.Renamed"}};
                     m.Put(std::string(kFolder) + "fwd.dll", fwd);
                     m.Put(std::string(kFolder) + "target.dll", WithExports(Dll(), {"Thing"}));
                 },
                 {"dependency-missing-function: c4otSDX.dll -> fwd.dll -> target.dll Renamed"},
                 {}},
        WalkCase{
            "forwarders that loop",
            [](Machine& m) {
                m.Put(kDriver, Driver({{"fwd.dll", {"Thing"}}}));
                PeRecipe fwd = Dll();
                fwd.exports = {{"Thing", 0, "loop.Thing"}};
                m.Put(std::string(kFolder) + "fwd.dll", fwd);
                PeRecipe loop = Dll();
                loop.exports = {{"Thing", 0, "fwd.Thing"}};
                m.Put(std::string(kFolder) + "loop.dll", loop);
            },
            {"dependency-missing-function: c4otSDX.dll -> fwd.dll -> loop.dll -> fwd.dll Thing"},
            {}},
        WalkCase{"a forwarder that is not DLL.Function",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"fwd.dll", {"Thing"}}}));
                     PeRecipe fwd = Dll();
                     fwd.exports = {{"Thing", 0, "nodot"}};
                     m.Put(std::string(kFolder) + "fwd.dll", fwd);
                 },
                 {"dependency-missing-function: c4otSDX.dll -> fwd.dll Thing"},
                 {}},
        WalkCase{"no ODBC entry points",
                 [](Machine& m) {
                     m.Put(kDriver, WithExports(Dll(), {"ConfigDSN", "DllMain"}));
                 },
                 {"not-an-odbc-driver: c4otSDX.dll"},
                 {}},
        WalkCase{"only the wide SQLConnectW is enough",
                 [](Machine& m) {
                     m.Put(kDriver, WithExports(Dll(), {"SQLConnectW", "ConfigDSNW"}));
                 },
                 {},
                 {}},
        WalkCase{"no Setup value: no setup routines are looked for",
                 [](Machine& m) { m.Put(kDriver, WithExports(Dll(), {"SQLDriverConnectW"})); },
                 {},
                 {}},
        WalkCase{"the driver is its own Setup without ConfigDSN",
                 [](Machine& m) { m.Put(kDriver, WithExports(Dll(), {"SQLDriverConnectW"})); },
                 {"setup-not-odbc: c4otSDX.dll"},
                 {},
                 RegView::Bits32,
                 kDriver},
        WalkCase{"a Setup DLL without ConfigDSN, and one of its own dependencies missing",
                 [](Machine& m) {
                     m.Put(kDriver, Driver());
                     m.Put(
                         "C:\\Drivers\\setup.dll",
                         WithImports(WithExports(Dll(), {"ConfigDriver"}), {{"gone.dll", {"G"}}}));
                 },
                 {"setup-dependency-missing: setup.dll -> gone.dll", "setup-not-odbc: setup.dll"},
                 {},
                 RegView::Bits32,
                 "C:\\Drivers\\setup.dll"},
        WalkCase{"a Setup DLL whose dependency the Driver DLL lacks too: said once, of the driver",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"gone.dll", {"G"}}}));
                     m.Put("C:\\Drivers\\setup.dll",
                           WithImports(WithExports(Dll(), {"ConfigDSN"}), {{"gone.dll", {"G"}}}));
                 },
                 {"dependency-missing: c4otSDX.dll -> gone.dll"},
                 {},
                 RegView::Bits32,
                 "C:\\Drivers\\setup.dll"},
        WalkCase{"a Driver and a Setup path past the plain form's limit, read all the same",
                 [](Machine& m) {
                     m.Put(LongPath("c4otSDX.dll"), Driver());
                     m.Put(LongPath("setup.dll"), WithExports(Dll(), {"ConfigDSN"}));
                 },
                 {"dll-path-too-long: c4otSDX.dll", "dll-path-too-long: setup.dll"},
                 {},
                 RegView::Bits32,
                 LongPath("setup.dll"),
                 LongPath("c4otSDX.dll")},
        WalkCase{"a path of 259 characters is within the plain form's limit",
                 [](Machine& m) { m.Put(LongPath("c4otSDX.dll", 259), Driver()); },
                 {},
                 {},
                 RegView::Bits32,
                 "",
                 LongPath("c4otSDX.dll", 259)},
        WalkCase{"a Setup DLL cut short: the Setup DLL's own fault, for no program",
                 [](Machine& m) {
                     m.Put(kDriver, Driver());
                     testing::PeLayout l;
                     std::vector<std::uint8_t> b = WritePe(WithExports(Dll(), {"ConfigDSN"}), &l);
                     testing::Poke(b, l.sectionHeader + 16, b.size() - l.sectionStart + 0x800, 4);
                     m.files.AddFile("C:\\Drivers\\setup.dll", b);
                 },
                 {"setup-not-odbc: setup.dll"},
                 {},
                 RegView::Bits32,
                 "C:\\Drivers\\setup.dll"},
        WalkCase{"a Setup DLL that does not exist",
                 [](Machine& m) { m.Put(kDriver, Driver()); },
                 {"setup-not-odbc: setup.dll"},
                 {},
                 RegView::Bits32,
                 "C:\\Drivers\\setup.dll"},
        WalkCase{"a dependency whose section runs past the end of the file",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({kHelper}));
                     testing::PeLayout l;
                     std::vector<std::uint8_t> b = WritePe(Helper(), &l);
                     // Its last 2 KB cut off: the tables all precede them.
                     testing::Poke(b, l.sectionHeader + 16, b.size() - l.sectionStart + 0x800, 4);
                     m.files.AddFile(std::string(kFolder) + "helper.dll", b);
                 },
                 {"dependency-unreadable: c4otSDX.dll -> helper.dll"},
                 {}},
        WalkCase{"a dependency that cannot be read",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({kHelper}));
                     m.Put(std::string(kFolder) + "helper.dll", Helper());
                     m.files.MarkUnreadable(std::string(kFolder) + "helper.dll");
                 },
                 {"dependency-unreadable: c4otSDX.dll -> helper.dll"},
                 {}},
        WalkCase{"a dependency whose import table is broken",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({kHelper}));
                     testing::PeLayout layout;
                     auto bytes = WritePe(Helper({{"x.dll", {"X"}}}), &layout);
                     testing::Poke(bytes, layout.optionalHeader + 96 + 8, 0x7FFFFFF0u, 4);
                     m.files.AddFile(std::string(kFolder) + "helper.dll", bytes);
                 },
                 {"dependency-unreadable: c4otSDX.dll -> helper.dll"},
                 {}},
        WalkCase{"a missing delay-loaded DLL is a warning",
                 [](Machine& m) {
                     PeRecipe driver = Driver();
                     driver.delayImports = {{"later.dll", {"L"}}, {"helper.dll", {"Gone"}}};
                     m.Put(kDriver, driver);
                     m.Put(std::string(kFolder) + "helper.dll", Helper());
                 },
                 {},
                 {"delay-dependency-missing: c4otSDX.dll -> later.dll",
                  "delay-dependency-missing-function: c4otSDX.dll -> helper.dll Gone"}},
        WalkCase{"a KnownDLL comes from the system folder, not the driver's",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"version.dll", {"V"}}}));
                     m.Put(std::string(kFolder) + "kernel32.dll", Dll(kMachineX64));
                     // Not a KnownDLL: the driver's folder comes first.
                     m.Put(std::string(kFolder) + "version.dll", Dll(kMachineX64));
                     m.Put(std::string(kWow) + "version.dll", WithExports(Dll(), {"V"}));
                 },
                 {"dependency-not-x86: c4otSDX.dll -> version.dll"},
                 {}},
        WalkCase{"API sets are the system's own, and the C run time's needs ucrtbase",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"api-ms-win-core-heap-l1-1-0.dll", {"HeapFree"}},
                                            {"ext-ms-win-gdi-draw-l1-1-0.dll", {"D"}},
                                            {"api-ms-win-crt-runtime-l1-1-0.dll", {"_initterm"}}}));
                 },
                 {},
                 {}},
        WalkCase{"the C run time's API sets without ucrtbase: one problem",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"api-ms-win-crt-runtime-l1-1-0.dll", {"_initterm"}},
                                            {"api-ms-win-crt-math-l1-1-0.dll", {"powf"}}}));
                     m.files.FailPath(std::string(kWow) + "ucrtbase.dll", 2);
                 },
                 {"dependency-missing: c4otSDX.dll -> ucrtbase.dll"},
                 {}},
        WalkCase{"with a schema: an API set's function that its host has",
                 [](Machine& m) {
                     m.Schema();
                     m.Put(std::string(kWow) + "ucrtbase.dll", WithExports(Dll(), {"powf"}));
                     m.Put(kDriver, Driver({{"api-ms-win-crt-math-l1-1-0.dll", {"powf"}}}));
                 },
                 {},
                 {}},
        WalkCase{"with a schema: an API set's function that its host lacks",
                 [](Machine& m) {
                     m.Schema();
                     m.Put(kDriver, Driver({{"api-ms-win-crt-math-l1-1-0.dll", {"powf"}}}));
                 },
                 {"dependency-missing-function: c4otSDX.dll -> api-ms-win-crt-math-l1-1-0.dll -> "
                  "ucrtbase.dll powf"},
                 {}},
        WalkCase{"with an older schema's layout (Windows 8): the sets count as present",
                 [](Machine& m) {
                     m.Schema({}, 4);
                     m.Put(kDriver, Driver({{"api-ms-win-crt-math-l1-1-0.dll", {"powf"}}}));
                 },
                 {},
                 {}},
        WalkCase{"with a schema: a later version of a set is its entry's",
                 [](Machine& m) {
                     m.Schema();
                     m.Put(kDriver, Driver({{"API-MS-WIN-CRT-MATH-L1-1-1.dll", {"sqrtf"}}}));
                 },
                 {"dependency-missing-function: c4otSDX.dll -> API-MS-WIN-CRT-MATH-L1-1-1.dll -> "
                  "ucrtbase.dll sqrtf"},
                 {}},
        WalkCase{"with a schema: a missing host, a set without one, a set it lacks",
                 [](Machine& m) {
                     m.Schema({{"api-ms-win-core-gone-l1-1-0", {{"", "gonehost.dll"}}},
                               {"ext-ms-win-nohost-l1-1-0", {{"", ""}}}});
                     m.Put(kDriver, Driver({{"api-ms-win-core-gone-l1-1-0.dll", {"G"}},
                                            {"ext-ms-win-nohost-l1-1-0.dll", {"N"}},
                                            {"api-ms-win-core-unknown-l1-1-0.dll", {"U"}}}));
                 },
                 {"dependency-missing: c4otSDX.dll -> api-ms-win-core-gone-l1-1-0.dll -> "
                  "gonehost.dll",
                  "dependency-missing: c4otSDX.dll -> ext-ms-win-nohost-l1-1-0.dll",
                  "dependency-missing: c4otSDX.dll -> api-ms-win-core-unknown-l1-1-0.dll"},
                 {}},
        WalkCase{"with a schema: the value for the importer wins over the default",
                 [](Machine& m) {
                     m.Schema({{"api-ms-win-core-fibers-l1-1-0",
                                {{"", "kernelbase.dll"}, {"c4otsdx.dll", "fibers.dll"}}}});
                     m.Put(std::string(kWow) + "kernelbase.dll",
                           WithExports(Dll(), {"Sleep", "FlsAlloc"}));
                     m.Put(std::string(kWow) + "fibers.dll", WithExports(Dll(), {"FlsFree"}));
                     m.Put(kDriver,
                           Driver({{"api-ms-win-core-fibers-l1-1-0.dll", {"FlsAlloc"}}, kHelper}));
                     // Another importer gets the default.
                     m.Put(std::string(kFolder) + "helper.dll",
                           Helper({{"api-ms-win-core-fibers-l1-1-0.dll", {"FlsAlloc"}}}));
                 },
                 {"dependency-missing-function: c4otSDX.dll -> api-ms-win-core-fibers-l1-1-0.dll "
                  "-> fibers.dll FlsAlloc"},
                 {}},
        WalkCase{"with a schema: the C run time's API sets without ucrtbase: one problem",
                 [](Machine& m) {
                     m.Schema();
                     m.files.FailPath(std::string(kWow) + "ucrtbase.dll", 2);
                     m.Put(kDriver, Driver({{"api-ms-win-crt-runtime-l1-1-0.dll", {"_initterm"}},
                                            {"api-ms-win-crt-math-l1-1-0.dll", {"powf"}},
                                            kHelper}));
                     m.Put(std::string(kFolder) + "helper.dll",
                           Helper({{"api-ms-win-crt-heap-l1-1-0.dll", {"malloc"}}}));
                 },
                 {"dependency-missing: c4otSDX.dll -> ucrtbase.dll"},
                 {}},
        WalkCase{"the machine PATH, in its order, after the system and Windows folders",
                 [](Machine& m) {
                     m.Path("C:\\First;%SystemRoot%\\Tools;;\"C:\\Quoted\"", RegType::ExpandString);
                     m.Put(kDriver, Driver({{"onpath.dll", {"P"}},
                                            {"quoted.dll", {"Q"}},
                                            {"shadowed.dll", {"S"}}}));
                     // The first PATH folder holds the wrong one: it wins.
                     m.Put("C:\\First\\onpath.dll", Dll(kMachineX64));
                     m.Put("C:\\Windows\\Tools\\onpath.dll", WithExports(Dll(), {"P"}));
                     m.Put("C:\\Quoted\\quoted.dll", WithExports(Dll(), {"Q"}));
                     // The Windows folder comes before PATH.
                     m.Put("C:\\Windows\\shadowed.dll", WithExports(Dll(), {"S"}));
                     m.Put("C:\\First\\shadowed.dll", Dll(kMachineX64));
                 },
                 {"dependency-not-x86: c4otSDX.dll -> onpath.dll"},
                 {}},
        WalkCase{"the 16-bit system folder, after the system folder, before the Windows folder",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"old16.dll", {"O"}}, {"shadow.dll", {"S"}}}));
                     m.Put("C:\\Windows\\System\\old16.dll", WithExports(Dll(), {"O"}));
                     m.Put("C:\\Windows\\System\\shadow.dll", Dll(kMachineX64));
                     m.Put("C:\\Windows\\shadow.dll", WithExports(Dll(), {"S"}));
                 },
                 {"dependency-not-x86: c4otSDX.dll -> shadow.dll"},
                 {}},
        WalkCase{"the user's PATH, expanded, after the machine's",
                 [](Machine& m) {
                     m.system.environment["USERPROFILE"] = "C:\\Users\\ann";
                     m.Path("C:\\Machine");
                     m.UserPath("%USERPROFILE%\\bin;C:\\Other");
                     m.Put(kDriver, Driver({{"mine.dll", {"M"}}, {"both.dll", {"B"}}}));
                     m.Put("C:\\Users\\ann\\bin\\mine.dll", WithExports(Dll(), {"M"}));
                     m.Put("C:\\Machine\\both.dll", WithExports(Dll(), {"B"}));
                     m.Put("C:\\Other\\both.dll", Dll(kMachineX64));
                 },
                 {},
                 {"dependency-on-user-path: c4otSDX.dll -> mine.dll"}},
        WalkCase{"a Visual C++ 2008 DLL in its WinSxS assembly, one in a private assembly",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"MSVCR90.dll", {"malloc"}}, {"mfc80u.dll", {"#1"}}}));
                     m.Put(
                         "C:\\Windows\\WinSxS\\x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_9.0."
                         "30729.9625_none_508ef7e4bcbbe589\\msvcr90.dll",
                         WithExports(Dll(), {"malloc"}));
                     // The 64-bit one is no help to a 32-bit driver.
                     m.Put(
                         "C:\\Windows\\WinSxS\\amd64_microsoft.vc80.mfc_1fc8b3b9a1e18e3b_8.0."
                         "50727.6195_none_8448b2bd328df189\\mfc80u.dll",
                         Dll(kMachineX64));
                     m.Put("C:\\Drivers\\Microsoft.VC80.MFC\\mfc80u.dll", Dll());
                 },
                 {},
                 {}},
        WalkCase{"a Visual C++ 2008 DLL missing from WinSxS",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"MSVCP90.dll", {"x"}}, {"atl90.dll", {"#30"}}}));
                     // Another assembly's folder, and this one's without the DLL.
                     m.Put(
                         "C:\\Windows\\WinSxS\\x86_microsoft.vc90.atl_1fc8b3b9a1e18e3b_9.0."
                         "30729.6161_none_51cd0a7abbe4e19b\\atl90.dll",
                         WithExports(Dll(), {"AtlThing"}));
                     m.files.AddFolder(
                         "C:\\Windows\\WinSxS\\x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_"
                         "9.0.30729.9625_none_508ef7e4bcbbe589");
                 },
                 {"dependency-missing: c4otSDX.dll -> MSVCP90.dll"},
                 {}},
        WalkCase{"a cycle of imports ends",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({{"a.dll", {"A"}}}));
                     m.Put(std::string(kFolder) + "a.dll",
                           WithImports(WithExports(Dll(), {"A"}), {{"b.dll", {"B"}}}));
                     m.Put(std::string(kFolder) + "b.dll",
                           WithImports(WithExports(Dll(), {"B"}),
                                       {{"a.dll", {"A"}}, {"c4otSDX.dll", {"SQLConnect"}}}));
                 },
                 {},
                 {}},
        WalkCase{"one missing DLL imported twice is one problem",
                 [](Machine& m) {
                     m.Put(kDriver, Driver({kHelper, {"absent.dll", {"X"}}}));
                     m.Put(std::string(kFolder) + "helper.dll", Helper({{"ABSENT.dll", {"X"}}}));
                 },
                 {"dependency-missing: c4otSDX.dll -> absent.dll"},
                 {}},
        WalkCase{"the 64-bit view reads System32 as it is",
                 [](Machine& m) {
                     m.Put("C:\\Drivers64\\c4otSDX.dll",
                           Driver({{"msvcrt.dll", {"malloc"}}}, kMachineX64));
                 },
                 {},
                 {},
                 RegView::Bits64,
                 "",
                 "C:\\Drivers64\\c4otSDX.dll"},
        WalkCase{"the 64-bit view: an x86 dependency, and the x64 run time missing",
                 [](Machine& m) {
                     m.Put("C:\\Drivers64\\c4otSDX.dll",
                           Driver({{"helper.dll", {"HelperNew"}}, {"VCRUNTIME140.dll", {"memset"}}},
                                  kMachineX64));
                     m.Put("C:\\Drivers64\\helper.dll", Helper());
                     m.Put(std::string(kWow) + "VCRUNTIME140.dll", WithExports(Dll(), {"memset"}));
                 },
                 {"dependency-not-x64: c4otSDX.dll -> helper.dll",
                  "dependency-missing: c4otSDX.dll -> VCRUNTIME140.dll"},
                 {},
                 RegView::Bits64,
                 "",
                 "C:\\Drivers64\\c4otSDX.dll"},
        WalkCase{"a 32-bit driver registered in System32 is read from SysWOW64",
                 [](Machine& m) {
                     m.Put(std::string(kWow) + "c4otSDX.dll", Driver({{"msvcrt.dll", {"free"}}}));
                 },
                 {},
                 {},
                 RegView::Bits32,
                 "",
                 std::string(kSys) + "c4otSDX.dll"},
        WalkCase{"32-bit Windows: System32 holds the x86 DLLs",
                 [](Machine& m) {
                     m.files.wow64 = false;
                     m.registry.bits64 = false;
                     m.Windows(kSys, kMachineX86);
                     m.files.FailPath(std::string(kWow) + "msvcrt.dll", 3);
                     m.Put(kDriver, Driver({{"msvcrt.dll", {"free"}}}));
                 },
                 {},
                 {}}));

// What the messages are made of: each finding carries the facts that its
// words need, as read.
TEST(Doctor, FindingsCarryTheFactsOfTheirSituation) {
    Machine m;
    PeRecipe fwd = Dll();
    fwd.exports = {{"Thing", 0, "target.#7"}};
    m.Put(std::string(kFolder) + "fwd.dll", fwd);
    m.Put(std::string(kFolder) + "target.dll", Dll());
    m.Put(std::string(kFolder) + "helper.dll", Helper());
    m.Put(kDriver,
          Driver({{"helper.dll", {"#40"}}, {"fwd.dll", {"Thing"}}, {"absent.dll", {"x"}}}));
    m.Put(std::string(kFolder) + "setup.dll", Dll(kMachineX64));
    Doctor doctor(m.files, m.registry, m.system);
    const DriverDiagnosis d = doctor.Diagnose(kDriver, "C:\\Drivers\\setup.dll", RegView::Bits32);
    ASSERT_EQ(d.problems.size(), 4u) << ::testing::PrintToString(Lines(d.problems));

    const DoctorFinding& ordinal = d.problems[0];
    EXPECT_EQ(ordinal.kind, FindingKind::FunctionAbsent);
    EXPECT_TRUE(ordinal.byOrdinal);
    EXPECT_EQ(ordinal.function, "#40");
    EXPECT_EQ(ordinal.importer, "c4otSDX.dll");
    EXPECT_EQ(ordinal.path, "C:\\Drivers\\helper.dll");

    const DoctorFinding& forwarded = d.problems[1];
    EXPECT_EQ(forwarded.kind, FindingKind::FunctionAbsent);
    EXPECT_TRUE(forwarded.byOrdinal);  // the forwarder's "#7", not Thing as imported
    EXPECT_EQ(forwarded.function, "#7");
    EXPECT_EQ(forwarded.path, "C:\\Drivers\\target.dll");
    EXPECT_EQ(forwarded.forwardedBy, "fwd.dll");
    EXPECT_EQ(forwarded.forwardedName, "Thing");

    const DoctorFinding& missing = d.problems[2];
    EXPECT_EQ(missing.kind, FindingKind::Missing);
    EXPECT_EQ(missing.ownFolder, "C:\\Drivers");
    EXPECT_EQ(missing.systemFolder, "C:\\Windows\\SysWOW64");
    EXPECT_EQ(missing.windowsFolder, "C:\\Windows");
    EXPECT_EQ(missing.viewMachine, kMachineX86);

    const DoctorFinding& setup = d.problems[3];
    EXPECT_EQ(setup.code, kSetupNotOdbc);
    EXPECT_EQ(setup.kind, FindingKind::SetupNotOfMachine);
    EXPECT_EQ(setup.shape.machine, kMachineX64);
    EXPECT_TRUE(setup.shape.dll);
}

TEST(Doctor, MessagesNameWhatToInstall) {
    Machine m;
    m.Put(kDriver, Driver({kHelper, {"msvcp140d.dll", {"x"}}}));
    m.Put(std::string(kFolder) + "helper.dll", Helper({{"MSVCP140.dll", {"x"}}}));
    Doctor doctor(m.files, m.registry, m.system);
    DriverDiagnosis d = doctor.Diagnose(kDriver, "", RegView::Bits32);
    ASSERT_EQ(d.problems.size(), 2u);
    EXPECT_NE(console::FindingMessage(d.problems[0]).find("debug build"), std::string::npos)
        << console::FindingMessage(d.problems[0]);
    EXPECT_NE(console::FindingMessage(d.problems[1])
                  .find("Microsoft Visual C++ 2015-2022 Redistributable (x86)"),
              std::string::npos)
        << console::FindingMessage(d.problems[1]);
    EXPECT_EQ(d.problems[1].loadError, 126);

    m.Put("C:\\Drivers64\\c4otSDX.dll", Driver({{"MSVCR120.dll", {"x"}}}, kMachineX64));
    d = doctor.Diagnose("C:\\Drivers64\\c4otSDX.dll", "", RegView::Bits64);
    ASSERT_EQ(d.problems.size(), 1u);
    EXPECT_NE(console::FindingMessage(d.problems[0])
                  .find("Microsoft Visual C++ 2013 Redistributable (x64)"),
              std::string::npos)
        << console::FindingMessage(d.problems[0]);

    // What a wrong file is, in words.
    m.Put(std::string(kFolder) + "helper.dll", WithExports(Dll(kMachineArm64), {"HelperNew"}));
    Doctor again(m.files, m.registry, m.system);
    d = again.Diagnose(kDriver, "", RegView::Bits32);
    ASSERT_EQ(Lines(d.problems)[0], "dependency-not-x86: c4otSDX.dll -> helper.dll");
    EXPECT_NE(console::FindingMessage(d.problems[0]).find("is built for arm64, not an x86 DLL"),
              std::string::npos)
        << console::FindingMessage(d.problems[0]);
    EXPECT_EQ(d.problems[0].loadError, 193);
}

TEST(Doctor, OneMissingUniversalCRuntimeNamesEverySet) {
    for (const bool schema : {false, true}) {
        Machine m;
        if (schema) m.Schema();
        m.files.FailPath(std::string(kWow) + "ucrtbase.dll", 2);
        m.Put(kDriver, Driver({{"api-ms-win-crt-runtime-l1-1-0.dll", {"_initterm"}},
                               {"api-ms-win-crt-math-l1-1-0.dll", {"powf"}},
                               kHelper}));
        m.Put(std::string(kFolder) + "helper.dll",
              Helper({{"api-ms-win-crt-heap-l1-1-0.dll", {"malloc"}}}));
        Doctor doctor(m.files, m.registry, m.system);
        const DriverDiagnosis d = doctor.Diagnose(kDriver, "", RegView::Bits32);
        ASSERT_EQ(d.problems.size(), 1u) << schema;
        EXPECT_EQ(d.problems[0].kind, FindingKind::NoUcrt);
        EXPECT_EQ(d.problems[0].apiSets,
                  (std::vector<std::string>{"api-ms-win-crt-runtime-l1-1-0.dll",
                                            "api-ms-win-crt-math-l1-1-0.dll",
                                            "api-ms-win-crt-heap-l1-1-0.dll"}));
        const std::string message = console::FindingMessage(d.problems[0]);
        EXPECT_NE(message.find("api-ms-win-crt-runtime-l1-1-0.dll, api-ms-win-crt-math-l1-1-0.dll "
                               "and api-ms-win-crt-heap-l1-1-0.dll need the Universal C Runtime"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("2015-2022 Redistributable (x86)"), std::string::npos) << message;
    }
}

TEST(Doctor, AFunctionBehindAnApiSetIsTheImportersAndTheHostsLacksIt) {
    Machine m;
    m.Schema();
    m.Put(kDriver, Driver({{"api-ms-win-crt-math-l1-1-0.dll", {"powf"}}}));
    Doctor doctor(m.files, m.registry, m.system);
    const DriverDiagnosis d = doctor.Diagnose(kDriver, "", RegView::Bits32);
    ASSERT_EQ(d.problems.size(), 1u);
    EXPECT_EQ(d.problems[0].importer, "c4otSDX.dll");
    EXPECT_EQ(d.problems[0].path, std::string(kWow) + "ucrtbase.dll");
    EXPECT_EQ(d.problems[0].loadError, 127);
    const std::string message = console::FindingMessage(d.problems[0]);
    EXPECT_NE(message.find("ucrtbase.dll (C:\\Windows\\SysWOW64\\ucrtbase.dll) has no powf, which "
                           "c4otSDX.dll imports through the API set "
                           "api-ms-win-crt-math-l1-1-0.dll"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("update the Universal C Runtime"), std::string::npos) << message;
}

TEST(Doctor, AMissingSideBySideRunTimeNamesItsRedistributable) {
    Machine m;
    // The x86 assembly is there: the 32-bit view finds it, the 64-bit one does not.
    m.Put(
        "C:\\Windows\\WinSxS\\x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_9.0.30729.9625_none_"
        "508ef7e4bcbbe589\\msvcr90.dll",
        WithExports(Dll(), {"malloc"}));
    m.Put(kDriver, Driver({{"msvcr90.dll", {"malloc"}}, {"msvcr80.dll", {"free"}}}));
    m.Put("C:\\Drivers64\\c4otSDX.dll", Driver({{"msvcr90.dll", {"malloc"}}}, kMachineX64));
    Doctor doctor(m.files, m.registry, m.system);
    const DriverDiagnosis d32 = doctor.Diagnose(kDriver, "", RegView::Bits32);
    ASSERT_EQ(Lines(d32.problems),
              std::vector<std::string>{"dependency-missing: c4otSDX.dll -> msvcr80.dll"});
    EXPECT_EQ(d32.problems[0].assembly, "x86_microsoft.vc80.crt_*");
    std::string message = console::FindingMessage(d32.problems[0]);
    EXPECT_NE(message.find("in no x86_microsoft.vc80.crt_* folder of C:\\Windows\\WinSxS"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Microsoft Visual C++ 2005 Redistributable (x86)"), std::string::npos)
        << message;

    const DriverDiagnosis d64 = doctor.Diagnose("C:\\Drivers64\\c4otSDX.dll", "", RegView::Bits64);
    ASSERT_EQ(Lines(d64.problems),
              std::vector<std::string>{"dependency-missing: c4otSDX.dll -> msvcr90.dll"});
    message = console::FindingMessage(d64.problems[0]);
    EXPECT_NE(message.find("Microsoft Visual C++ 2008 Redistributable (x64)"), std::string::npos)
        << message;
    EXPECT_EQ(d64.problems[0].loadError, 126);
}

TEST(Doctor, AVerdictThatRestsOnTheUsersPathSaysSo) {
    Machine m;
    m.UserPath("C:\\Tools");
    m.Put(kDriver, Driver({{"tool.dll", {"T"}}}));
    m.Put("C:\\Tools\\tool.dll", Dll(kMachineX64));
    Doctor doctor(m.files, m.registry, m.system);
    const DriverDiagnosis d = doctor.Diagnose(kDriver, "", RegView::Bits32);
    ASSERT_EQ(Lines(d.problems),
              std::vector<std::string>{"dependency-not-x86: c4otSDX.dll -> tool.dll"});
    EXPECT_TRUE(d.problems[0].userPath);
    EXPECT_NE(console::FindingMessage(d.problems[0]).find("found through the user's PATH"),
              std::string::npos)
        << console::FindingMessage(d.problems[0]);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].code, kDependencyOnUserPath);
    EXPECT_NE(console::FindingMessage(d.warnings[0]).find("services and programs run as SYSTEM"),
              std::string::npos)
        << console::FindingMessage(d.warnings[0]);
}

// list judges every driver with one doctor: same-named helpers in two
// drivers' folders are two verdicts.
TEST(Doctor, SameNamedHelpersInTwoFoldersAreJudgedEach) {
    Machine m;
    m.Put("C:\\Good\\c4otSDX.dll", Driver({kHelper}));
    m.Put("C:\\Good\\helper.dll", Helper());
    m.Put("C:\\Bad\\c4otSDX.dll", Driver({kHelper}));
    m.Put("C:\\Bad\\helper.dll", WithExports(Dll(), {"HelperFree"}));
    Doctor doctor(m.files, m.registry, m.system);
    EXPECT_TRUE(doctor.Diagnose("C:\\Good\\c4otSDX.dll", "", RegView::Bits32).problems.empty());
    EXPECT_EQ(Lines(doctor.Diagnose("C:\\Bad\\c4otSDX.dll", "", RegView::Bits32).problems),
              std::vector<std::string>{
                  "dependency-missing-function: c4otSDX.dll -> helper.dll HelperNew"});
}

TEST(Doctor, TheDriversOwnFaultIsLeftToTheCaller) {
    Machine m;
    m.Put("C:\\Drivers\\x64.dll", Driver({}, kMachineX64));
    m.files.AddFile("C:\\Drivers\\readme.dll", std::vector<std::uint8_t>{'h', 'i'});
    Doctor doctor(m.files, m.registry, m.system);
    for (const char* path :
         {"C:\\Drivers\\x64.dll", "C:\\Drivers\\readme.dll", "C:\\Drivers\\none.dll"}) {
        const DriverDiagnosis d = doctor.Diagnose(path, "", RegView::Bits32);
        EXPECT_FALSE(d.judged) << path;
        EXPECT_NE(d.notJudged, "") << path;
        EXPECT_TRUE(d.problems.empty()) << path;
    }
    // The same file in the other view is another verdict, not a remembered one.
    const DriverDiagnosis in64 = doctor.Diagnose("C:\\Drivers\\x64.dll", "", RegView::Bits64);
    EXPECT_TRUE(in64.judged) << in64.notJudged;
}

TEST(Doctor, EachFileIsReadOnceWhateverSharesIt) {
    Machine m;
    m.Put(kDriver, Driver({kHelper, {"msvcrt.dll", {"malloc"}}}));
    m.Put("C:\\Drivers\\c4otRDX.dll", Driver({kHelper, {"msvcrt.dll", {"free"}}}));
    m.Put(std::string(kFolder) + "helper.dll", Helper({{"msvcrt.dll", {"free"}}}));
    m.files.SetSignature(kDriver, SignatureKind::Valid);
    m.files.SetSignature("C:\\Drivers\\c4otRDX.dll", SignatureKind::Valid);
    Doctor doctor(m.files, m.registry, m.system);
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(doctor.Diagnose(kDriver, kDriver, RegView::Bits32).problems.empty());
        EXPECT_TRUE(
            doctor.Diagnose("C:\\Drivers\\c4otRDX.dll", "", RegView::Bits32).problems.empty());
        EXPECT_EQ(doctor.Describe(kDriver, RegView::Bits32).read, true);
    }
    const std::vector<std::string> expected = {
        "C:\\DRIVERS\\C4OTRDX.DLL",          "C:\\DRIVERS\\C4OTSDX.DLL",
        "C:\\DRIVERS\\HELPER.DLL",           "C:\\WINDOWS\\SYSWOW64\\KERNEL32.DLL",
        "C:\\WINDOWS\\SYSWOW64\\MSVCRT.DLL", "C:\\WINDOWS\\SYSWOW64\\NTDLL.DLL"};
    std::vector<std::string> read;
    for (const auto& [path, count] : m.files.reads) {
        read.push_back(path);
        EXPECT_EQ(count, 1) << path;
    }
    EXPECT_EQ(read, expected);
    const std::map<std::string, int> signatures = {{"C:\\DRIVERS\\C4OTRDX.DLL", 1},
                                                   {"C:\\DRIVERS\\C4OTSDX.DLL", 1}};
    EXPECT_EQ(m.files.signatures, signatures);
}

// Many drivers, each its own file, over the same Windows DLLs: what those
// DLLs bring is judged once and shared, with each driver's own chain, and
// a finished driver's own tables are let go.
TEST(Doctor, WindowsOwnDllsAreJudgedOnceForEveryDriver) {
    Machine m;
    m.Put(std::string(kWow) + "broken.dll",
          WithImports(WithExports(Dll(), {"B"}), {{"absent.dll", {"X"}}}));
    const PeRecipe driver = Driver(
        {{"msvcrt.dll", {"malloc"}}, {"user32.dll", {"MessageBoxA"}}, {"broken.dll", {"B"}}});
    auto path = [](int i) { return std::string(kFolder) + "d" + std::to_string(i) + ".dll"; };
    constexpr int kDrivers = 40;
    for (int i = 0; i < kDrivers; ++i) m.Put(path(i), driver);
    Doctor doctor(m.files, m.registry, m.system);
    Doctor::Work first;
    for (int i = 0; i < kDrivers; ++i) {
        const DriverDiagnosis d = doctor.Diagnose(path(i), "", RegView::Bits32);
        const std::string name = "d" + std::to_string(i) + ".dll";
        EXPECT_EQ(Lines(d.problems), std::vector<std::string>{"dependency-missing: " + name +
                                                              " -> broken.dll -> absent.dll"});
        // Every DLL the driver reaches, shared ones included.
        EXPECT_EQ(d.found.size(), 6u) << ::testing::PrintToString(d.found);
        if (i == 0) first = doctor.Done();
    }
    const Doctor::Work last = doctor.Done();
    // Each further driver walks its own DLL only and keeps none of its tables.
    EXPECT_EQ(last.walked - first.walked, std::size_t{kDrivers - 1});
    EXPECT_EQ(last.held, first.held);
    for (const auto& [file, count] : m.files.reads) EXPECT_EQ(count, 1) << file;
    // Windows' own DLLs are known by their path in the system folder.
    EXPECT_TRUE(m.files.identified.empty()) << ::testing::PrintToString(m.files.identified);
}

// A DLL that many of Windows' own DLLs import is looked up once in each
// shared subtree that reaches it, not once per importer.
TEST(Doctor, ASharedSubtreeHoldsEachNameItLooksUpOnce) {
    for (const std::size_t importers : {2, 4}) {
        Machine m;
        PeRecipe user32 = WithExports(Dll(), {"MessageBoxA"});
        for (std::size_t i = 0; i < importers; ++i) {
            const std::string name = "mid" + std::to_string(i) + ".dll";
            m.Put(kWow + name,
                  WithImports(WithExports(Dll(), {"M"}), {{"msvcrt.dll", {"malloc"}}}));
            user32.imports.push_back({name, {"M"}});
        }
        m.Put(std::string(kWow) + "user32.dll", user32);
        m.Put(kDriver, Driver({{"user32.dll", {"MessageBoxA"}}}));
        Doctor doctor(m.files, m.registry, m.system);
        const DriverDiagnosis d = doctor.Diagnose(kDriver, "", RegView::Bits32);
        EXPECT_TRUE(d.problems.empty()) << ::testing::PrintToString(Lines(d.problems));
        // kernel32's and msvcrt's subtrees look up ntdll.dll; each mid
        // DLL's msvcrt.dll and ntdll.dll; user32's each mid DLL, msvcrt.dll
        // and ntdll.dll.
        EXPECT_EQ(doctor.Done().sharedLookups, 1 + 1 + 2 * importers + importers + 2) << importers;
    }
}

// A run that lets each driver go keeps nothing per driver, and judges each
// as a run that keeps them does.
TEST(Doctor, WithoutKeptVerdictsNothingGrowsPerDriver) {
    Machine m;
    const PeRecipe driver = Driver({{"msvcrt.dll", {"malloc"}}, {"absent.dll", {"X"}}});
    auto path = [](int i) { return std::string(kFolder) + "d" + std::to_string(i) + ".dll"; };
    for (int i = 0; i < 3; ++i) m.Put(path(i), driver);
    Doctor keeping(m.files, m.registry, m.system);
    Doctor letting(m.files, m.registry, m.system);
    letting.keepVerdicts = false;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            const DriverDiagnosis kept = keeping.Diagnose(path(i), path(i), RegView::Bits32);
            const DriverDiagnosis let = letting.Diagnose(path(i), path(i), RegView::Bits32);
            EXPECT_EQ(Lines(let.problems), Lines(kept.problems));
            EXPECT_EQ(Lines(let.warnings), Lines(kept.warnings));
            EXPECT_EQ(let.driver.read, kept.driver.read);
        }
    }
    EXPECT_EQ(keeping.Done().kept, 6u);  // three verdicts, three DLLs' facts
    EXPECT_EQ(letting.Done().kept, 0u);
}

// What the doctor holds of the files it asked about is what the drivers
// share: a run over more drivers, each its own DLL, holds no more.
TEST(Doctor, TheFactsHeldDoNotGrowWithTheDrivers) {
    std::vector<std::size_t> held;
    for (const int drivers : {2, 5}) {
        Machine m;
        Doctor doctor(m.files, m.registry, m.system);
        doctor.keepVerdicts = false;
        for (int i = 0; i < drivers; ++i) {
            const std::string path = std::string(kFolder) + "d" + std::to_string(i) + ".dll";
            m.Put(path, Driver({{"msvcrt.dll", {"malloc"}}}));
            EXPECT_TRUE(doctor.Diagnose(path, path, RegView::Bits32).problems.empty()) << path;
        }
        held.push_back(doctor.Done().inspected);
    }
    EXPECT_EQ(held[0], held[1]);
}

// A shared verdict is the same file's: two DLLs of one name in two drivers'
// folders each get their own, and a Windows DLL's verdict is not reused for
// a driver whose own folder holds a DLL that Windows' one would load.
TEST(Doctor, ASharedVerdictHoldsOnlyForTheSameFileFoundTheSameWay) {
    Machine m;
    m.Put("C:\\A\\drv.dll", Driver({kHelper}));
    m.Put("C:\\A\\helper.dll", Helper({{"absent.dll", {"X"}}}));
    m.Put("C:\\B\\drv.dll", Driver({kHelper}));
    m.Put("C:\\B\\helper.dll", Helper({{"gone00.dll", {"X"}}}));
    PeRecipe lean = WithExports(Dll(), {"SQLConnect"});
    lean.imports = {{"KERNEL32.dll", {"GetProcAddress"}}};
    m.Put("C:\\C\\drv.dll", lean);
    m.Put("C:\\C\\ntdll.dll", Dll(kMachineX64));
    Doctor doctor(m.files, m.registry, m.system);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"C:\\A\\drv.dll", {"dependency-missing: drv.dll -> helper.dll -> absent.dll"}},
        {"C:\\B\\drv.dll", {"dependency-missing: drv.dll -> helper.dll -> gone00.dll"}},
        {kDriver, {}},
        {"C:\\C\\drv.dll", {"dependency-not-x86: drv.dll -> KERNEL32.dll -> ntdll.dll"}},
    };
    for (const auto& [driverPath, problems] : cases) {
        EXPECT_EQ(Lines(doctor.Diagnose(driverPath, "", RegView::Bits32).problems), problems)
            << driverPath;
    }
}

TEST(Doctor, VersionCompanyAndSignatureOfEachDll) {
    Machine m;
    PeRecipe driver = Driver();
    driver.version = true;
    driver.fileVersion = {6, 1, 7601, 17514};
    driver.company = "SoftVelocity";
    m.Put(kDriver, driver);
    m.Put("C:\\Drivers\\setup.dll", WithExports(Dll(), {"ConfigDSN"}));
    m.files.SetSignature(kDriver, SignatureKind::Valid, "SoftVelocity Inc");
    m.files.SetSignature("C:\\Drivers\\setup.dll", SignatureKind::Invalid, "Someone");
    Doctor doctor(m.files, m.registry, m.system);
    const DriverDiagnosis d = doctor.Diagnose(kDriver, "C:\\Drivers\\setup.dll", RegView::Bits32);
    EXPECT_TRUE(d.driver.read);
    EXPECT_TRUE(d.driver.version.present);
    EXPECT_EQ(VersionText(d.driver.version.file), "6.1.7601.17514");
    EXPECT_EQ(d.driver.version.company, "SoftVelocity");
    EXPECT_TRUE(d.setup.read);
    EXPECT_FALSE(d.setup.version.present);
    EXPECT_EQ(d.driver.signature.kind, SignatureKind::Valid);
    EXPECT_EQ(d.driver.signature.signer, "SoftVelocity Inc");
    EXPECT_EQ(d.setup.signature.kind, SignatureKind::Invalid);
    EXPECT_EQ(d.setup.signature.signer, "Someone");
}

// The verifier is asked only about a file that can carry a signature: a PE
// file with a certificate table, or a file that is no PE image at all.
TEST(Doctor, OnlyAFileWithACertificateTableGoesToTheVerifier) {
    Machine m;
    const std::string kSigned = "C:\\Drivers\\signed.dll";
    const std::string kText = "C:\\Drivers\\notes.dll";
    m.Put(kDriver, Driver());
    m.Put(kSigned, Driver());
    m.files.SetSignature(kSigned, SignatureKind::Valid, "SoftVelocity Inc");
    m.files.AddFile(kText, std::vector<std::uint8_t>{'t', 'e', 'x', 't'});
    Doctor doctor(m.files, m.registry, m.system);
    auto checks = [&](const std::string& path) { return m.files.signatures[text::Upper(path)]; };
    const SignatureFacts unsigned_ = doctor.Describe(kDriver, RegView::Bits32).signature;
    EXPECT_EQ(unsigned_.kind, SignatureKind::None);
    EXPECT_EQ(unsigned_.status, 0x800B0100u);
    EXPECT_EQ(checks(kDriver), 0);
    EXPECT_EQ(doctor.Describe(kSigned, RegView::Bits32).signature.kind, SignatureKind::Valid);
    EXPECT_EQ(checks(kSigned), 1);
    doctor.Describe(kText, RegView::Bits32);
    EXPECT_EQ(checks(kText), 1);
}

// ---------------------------------------------------------------------------

struct ProgramCase {
    const char* what;
    PeRecipe recipe;
    bool windows64;
    std::string build;
    int bits;  // 0: it cannot run
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.what; }

PeRecipe Program(std::uint16_t machine, bool plus, bool clr, std::uint32_t flags) {
    PeRecipe s;
    s.machine = machine;
    s.pe32Plus = plus;
    s.dll = false;
    s.subsystem = 3;
    s.clr = clr;
    s.clrFlags = flags;
    return s;
}

constexpr std::uint32_t kReq = kClr32BitRequired, kPref = kClr32BitPreferred, kIl = kClrIlOnly;

class ProgramBitness : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramBitness, FollowsTheLoadersRule) {
    const ProgramCase& c = GetParam();
    sim::SimFileSystem files;
    files.AddFile("C:\\App\\app.exe", WritePe(c.recipe));
    const ProgramFacts p = ReadProgram(files, "C:\\App\\app.exe", c.windows64);
    EXPECT_TRUE(p.pe);
    EXPECT_EQ(console::BuildText(p), c.build);
    EXPECT_EQ(p.runs, c.bits != 0);
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.refusal != ProgramFacts::Refusal::None, c.bits == 0);  // a reason to say why
    if (c.bits != 0) {
        EXPECT_EQ(p.view, c.bits == 64 ? RegView::Bits64 : RegView::Bits32);
    }
    EXPECT_NE(console::ProgramDescription(p).find(
                  c.bits != 0 ? "runs as a " + std::to_string(c.bits) + "-bit process"
                              : "cannot run here"),
              std::string::npos)
        << console::ProgramDescription(p);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramBitness,
    ::testing::Values(
        ProgramCase{"x86", Program(kMachineX86, false, false, 0), true, "x86", 32},
        ProgramCase{"x64", Program(kMachineX64, true, false, 0), true, "x64", 64},
        ProgramCase{"x64 on 32-bit Windows", Program(kMachineX64, true, false, 0), false, "x64", 0},
        ProgramCase{"ARM64", Program(kMachineArm64, true, false, 0), true, "arm64", 0},
        ProgramCase{"Any CPU", Program(kMachineX86, false, true, kIl), true, ".NET Any CPU", 64},
        ProgramCase{"Any CPU on 32-bit Windows", Program(kMachineX86, false, true, kIl), false,
                    ".NET Any CPU", 32},
        ProgramCase{"32-bit required", Program(kMachineX86, false, true, kIl | kReq), true,
                    ".NET 32-bit required", 32},
        ProgramCase{"Any CPU, 32-bit preferred",
                    Program(kMachineX86, false, true, kIl | kReq | kPref), true,
                    ".NET Any CPU, 32-bit preferred", 32},
        ProgramCase{"32-bit preferred without required",
                    Program(kMachineX86, false, true, kIl | kPref), true,
                    ".NET with 32-bit preferred but not required", 0},
        ProgramCase{".NET x64: PE32+ ignores the 32-bit flags",
                    Program(kMachineX64, true, true, kIl | kReq | kPref), true, ".NET x64", 64},
        ProgramCase{"mixed mode (no ILONLY): the machine decides",
                    Program(kMachineX86, false, true, kReq | kPref), true, ".NET x86", 32}));

TEST(ProgramBitness, AProgramInSystem32IsTheOneThereNotSysWow64s) {
    sim::SimFileSystem files;
    files.wow64 = true;
    files.AddFile("C:\\Windows\\System32\\tool.exe", WritePe(Program(kMachineX64, true, false, 0)));
    files.AddFile("C:\\Windows\\SysWOW64\\tool.exe",
                  WritePe(Program(kMachineX86, false, false, 0)));
    EXPECT_EQ(ReadProgram(files, "C:\\Windows\\System32\\tool.exe", true).bits, 64);
    EXPECT_EQ(ReadProgram(files, "C:\\Windows\\SysWOW64\\tool.exe", true).bits, 32);
    EXPECT_FALSE(ReadProgram(files, "C:\\Windows\\none.exe", true).readable);
}

TEST(Foresee, WhatTheProgramSees) {
    DriverDiagnosis missing;
    missing.judged = true;
    DoctorFinding f;
    f.code = kDependencyMissing;
    f.chain = {"c4otSDX.dll", "MSVCP140.dll"};
    f.loadError = 126;
    missing.problems.push_back(f);
    DriverDiagnosis wrong = missing;
    wrong.problems[0].code = kDependencyNotX86;
    wrong.problems[0].loadError = 193;
    DriverDiagnosis function = missing;
    function.problems[0].code = kDependencyMissingFunction;
    function.problems[0].loadError = 127;
    DriverDiagnosis healthy;
    healthy.judged = true;

    ConnectSituation s;
    s.driverName = "TopSpeed ODBC Driver";
    s.driverPath = kDriver;
    s.registeredInView = true;
    s.diagnosis = &healthy;
    EXPECT_TRUE(Foresee(s).connects);

    struct Row {
        const char* what;
        ConnectSituation s;
        std::string state;
        std::int32_t error;
        std::string text;
    };
    auto with = [&](auto change) {
        ConnectSituation c = s;
        change(c);
        return c;
    };
    const Row rows[] = {
        {"DRIVER= in a view without the driver", with([](ConnectSituation& c) {
             c.registeredInView = false;
             c.registeredInOtherView = true;
         }),
         "IM002", 0, "Data source name not found and no default driver specified"},
        {"a DSN the program's view does not hold",
         with([](ConnectSituation& c) { c.by = ConnectBy::DataSource; }), "IM002", 0,
         "Data source name not found"},
        {"a user DSN whose driver is in the other view", with([](ConnectSituation& c) {
             c.by = ConnectBy::DataSource;
             c.dataSourceVisible = true;
             c.registeredInView = false;
             c.registeredInOtherView = true;
         }),
         "IM014", 0, "architecture mismatch between the Driver and Application"},
        {"a missing dependency", with([&](ConnectSituation& c) { c.diagnosis = &missing; }),
         "IM003", 126,
         "Specified driver could not be loaded due to system error 126: The specified module could "
         "not be found. (TopSpeed ODBC Driver, C:\\Drivers\\c4otSDX.dll)."},
        {"a dependency of the other machine",
         with([&](ConnectSituation& c) { c.diagnosis = &wrong; }), "IM003", 193,
         "system error 193: %1 is not a valid Win32 application."},
        {"a missing function", with([&](ConnectSituation& c) { c.diagnosis = &function; }), "IM003",
         127, "system error 127: The specified procedure could not be found."},
        {"the driver DLL itself missing",
         with([](ConnectSituation& c) { c.driverFileError = 126; }), "IM003", 126,
         "system error 126"},
    };
    for (const Row& row : rows) {
        const Outlook o = Foresee(row.s);
        EXPECT_FALSE(o.connects) << row.what;
        EXPECT_EQ(o.state, row.state) << row.what;
        EXPECT_EQ(o.systemError, row.error) << row.what;
        const std::string text = console::OutlookText(o);
        EXPECT_NE(text.find(row.text), std::string::npos) << row.what << ": " << text;
        EXPECT_NE(console::OutlookAdvice(o), "") << row.what;
    }
    // A missing DLL fails the load before a missing function is looked for.
    DriverDiagnosis both = function;
    both.problems.push_back(missing.problems[0]);
    ConnectSituation first = s;
    first.diagnosis = &both;
    EXPECT_EQ(Foresee(first).systemError, 126);
    ConnectSituation cannot = s;
    cannot.programRuns = false;
    EXPECT_FALSE(Foresee(cannot).connects);
    EXPECT_EQ(Foresee(cannot).state, "");
    // A DLL that loads but is no driver: its finding says what to do.
    DriverDiagnosis noEntries = healthy;
    noEntries.problems.push_back(missing.problems[0]);
    noEntries.problems[0].code = kNotAnOdbcDriver;
    noEntries.problems[0].loadError = 0;
    ConnectSituation loads = s;
    loads.diagnosis = &noEntries;
    const Outlook o = Foresee(loads);
    EXPECT_FALSE(o.connects);
    EXPECT_EQ(o.stop, Outlook::Stop::NoEntryPoints);
    EXPECT_EQ(o.culprit.code, kNotAnOdbcDriver);
}

}  // namespace
}  // namespace tolvane
