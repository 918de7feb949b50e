// Why a program cannot load a driver, found by reading files and the
// registry only: no code of the driver runs. The Driver and Setup DLLs'
// imports are found as the loader finds them for a DLL loaded by full path
// with its own folder searched first (LOAD_WITH_ALTERED_SEARCH_PATH, as
// driver managers load drivers), and followed down to Windows' own DLLs:
// each one must be there, be built for the view's machine, and export what
// its importers take from it. Also: the bitness a program runs with, and
// what the driver manager then tells it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "odbc/PeImage.h"
#include "odbc/ProblemCodes.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace tolvane {

class FileSystem;
class System;

// Where the search looks, for the messages and the tests.
inline constexpr char kKnownDllsKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs";
inline constexpr char kMachineEnvironmentKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
inline constexpr char kUserEnvironmentKey[] = "Environment";  // under HKEY_CURRENT_USER

// What a file that is not a DLL of the view's machine is: no PE image
// (`notPe`: "empty", "text" or "data"), or an image of `machine` that is a
// DLL or a program.
struct FileShape {
    bool pe = false;
    std::string notPe;
    std::uint16_t machine = 0;
    bool dll = false;
};

// Which of a code's situations a finding is; with the facts below, all a
// message needs.
enum class FindingKind {
    Unreadable,           // `path`: the read failed with `systemError`
    NotOfMachine,         // `path` is `shape`, not a DLL of `viewMachine`
    Damaged,              // `path`'s tables cannot be read: `reason`
    DelayTableDamaged,    // the delay-load table of `path` cannot be read: `reason`
    FunctionAbsent,       // `path` has no `function`
    ForwardLoop,          // `path` forwards `function` in a loop
    ForwarderNoTarget,    // `path`'s `forwarder` names no DLL and function
    ForwarderNoOrdinal,   // `path`'s `forwarder` has no ordinal
    ForwardedMissing,     // the DLL `forwardedBy` forwards `forwardedName` to is missing
    Missing,              // the chain's last DLL is in none of the folders searched
    NoUcrt,               // the chain's last DLL needs the Universal C Runtime, missing
    SetupNotThere,        // the Setup DLL `path` does not exist (`systemError`)
    SetupFolder,          // the Setup DLL `path` is a folder
    SetupUnreadable,      // the Setup DLL `path` cannot be read (`systemError`)
    SetupNotOfMachine,    // the Setup DLL `path` is `shape`, not a DLL of `viewMachine`
    NoEntryPoints,        // `path` exports none of its role's entry points
    SharedSetupNoConfig,  // `path`, Driver and Setup both, exports no ConfigDSN
    PathTooLong,          // `path` is longer than programs that are not long-path aware take
    ApiSetNoHost,         // the API set that ends the chain has no host on this machine
    UserPathOnly,         // `path` was found only through the user's PATH
};

struct DoctorFinding {
    std::string code;
    FindingKind kind = FindingKind::Missing;
    // File names from the Driver (or Setup) DLL down to the culprit, as
    // found on disk or, for a missing one, as imported.
    std::vector<std::string> chain;
    std::string function;    // dependency-missing-function: the name, or "#12" for an ordinal
    bool byOrdinal = false;  // `function` is an ordinal
    std::string path;        // where the culprit was found; empty when it was not
    // What LoadLibrary fails with because of it: 126 (module not found),
    // 193 (not a valid Win32 application), 127 (procedure not found), the
    // read's own error; 0 when the DLL loads all the same.
    std::int32_t loadError = 0;
    bool delayed = false;           // found through a delay-load import
    std::int32_t systemError = 0;   // the read's error, where the read failed
    std::uint16_t viewMachine = 0;  // the machine of the view's DLLs
    FileShape shape;                // what the culprit is, when of another machine
    PeReason reason;                // why the reader could not read the tables
    std::string importer;           // the DLL that imports `function`
    std::string forwardedBy;        // the last DLL that forwarded `function` ...
    std::string forwardedName;      // ... and under which name ("#3" for an ordinal)
    std::string forwarder;          // the export's forwarder as written
    // Found walking a separate Setup DLL, which only the ODBC administrator
    // loads (for NoEntryPoints: the Setup DLL's own exports).
    bool setupRole = false;
    // Where the loader searched for a missing DLL.
    std::string ownFolder;
    std::string systemFolder;
    std::string windowsFolder;
    // The Visual C++ run time a missing DLL belongs to: "2015-2022" and the
    // like, "old", "debug", "" for none.
    std::string runtime;
    // The API sets the import went through: the one before the host that
    // ends the chain, or each set of a missing Universal C Runtime.
    std::vector<std::string> apiSets;
    // A missing Visual C++ 2005 or 2008 DLL: the WinSxS folders that hold
    // its assembly ("x86_microsoft.vc90.crt_*"), none of which has it.
    std::string assembly;
    // `path` was found through the user's PATH, which services and programs
    // run as SYSTEM do not see.
    bool userPath = false;

    // "c4otSDX.dll -> helper.dll -> MSVCP140.dll".
    std::string ChainText() const;
};

// What list and check show of one DLL.
struct DllFacts {
    bool read = false;  // a PE image whose tables were read
    PeVersion version;
    SignatureFacts signature;
};

struct DriverDiagnosis {
    // The Driver DLL was judged: it is a readable PE DLL of the view's
    // machine. When not, `notJudged` names it and the Driver's own problem
    // is the caller's (dll-missing, dll-not-x86 ...); no dependency is read.
    bool judged = false;
    std::string notJudged;
    std::vector<DoctorFinding> problems;
    std::vector<DoctorFinding> warnings;
    DllFacts driver;
    DllFacts setup;
    // Every DLL the walk found and read, in the order it found them; empty
    // when the same Driver and Setup were judged before in the run, whose
    // verdict is remembered without the list.
    std::vector<std::string> found;
    // Each import that the loader looks for through its search folders (no
    // KnownDLL, API set or path): where it was found, empty when nowhere,
    // and the folders it looked in before (all of them when nowhere).
    struct Lookup {
        std::vector<std::string> chain;  // from the Driver or Setup DLL down to it
        std::string path;
        std::vector<std::string> before;
        bool system = false;   // found in the view's system folder: Windows' own
        std::string importer;  // the import as written: the importer's file name ...
        std::string name;      // ... and the DLL's name
    };
    std::vector<Lookup> lookups;
};

// How a program is built and so with which bitness it runs here.
struct ProgramFacts {
    std::string path;
    bool readable = false;  // the file could be read; when not, `status` says why
    bool pe = false;        // a PE image; when not, `shape` says what it is
    // Its headers were read, so the fields from `machine` on say how it runs;
    // when a PE image's were not, `reason` says why.
    bool understood = false;
    std::int32_t status = 0;
    FileShape shape;
    PeReason reason;
    std::uint16_t machine = 0;
    bool pe32Plus = false;
    bool dll = false;
    bool dotnet = false;  // a CLR header
    bool ilOnly = false;  // COMIMAGE_FLAGS_ILONLY
    std::uint32_t clrFlags = 0;
    // How it is built: a native image of `machine` (with a CLR header when
    // `dotnet`, mixed-mode code), or one of the builds that an ILONLY PE32
    // image's 32-bit flags make.
    enum class Build {
        Native,
        DotNetAnyCpu,                // neither flag
        DotNet32BitRequired,         // 32BITREQUIRED alone
        DotNetAnyCpu32BitPreferred,  // both
        DotNetPreferredNotRequired,  // 32BITPREFERRED alone, which the runtime refuses
    };
    Build build = Build::Native;
    bool runs = false;               // it can run on this Windows
    int bits = 0;                    // 32 or 64, when it runs
    RegView view = RegView::Bits32;  // the view its driver manager reads, when it runs
    // Why it cannot run, when it cannot.
    enum class Refusal { None, PreferredNotRequired, OtherMachine, SixtyFourBitOn32 };
    Refusal refusal = Refusal::None;
};

// Reads a program's headers. The rule, on x86 and x64 Windows:
// - with no CLR header, or a CLR header without ILONLY (mixed-mode code),
//   the machine decides: x86 runs 32-bit; x64 runs 64-bit, and not at all
//   on 32-bit Windows; any other machine does not run;
// - an ILONLY image that is PE32+ runs 64-bit (32-bit flags do not apply);
// - an ILONLY image that is PE32 (machine x86) is decided by its flags:
//   neither 32BITREQUIRED nor 32BITPREFERRED: Any CPU, 64-bit on 64-bit
//   Windows, 32-bit on 32-bit Windows; 32BITREQUIRED alone: 32-bit;
//   both: Any CPU with 32-bit preferred, 32-bit everywhere; 32BITPREFERRED
//   alone is an invalid image that the runtime refuses to run.
// On 64-bit Windows the path is read without WOW64's redirection of System32.
ProgramFacts ReadProgram(FileSystem& files, const std::string& path, bool windows64);

// What the driver manager tells a program that connects.
enum class ConnectBy { DriverKeyword, DataSource };
struct ConnectSituation {
    std::string driverName;
    std::string driverPath;  // the Driver value in the program's view
    ConnectBy by = ConnectBy::DriverKeyword;
    bool programRuns = true;
    int programBits = 32;
    bool registeredInView = false;       // the driver, in the view the program reads
    bool registeredInOtherView = false;  // the driver, in the other view
    bool dataSourceVisible = false;      // DataSource: the program's driver manager sees it
    // The Driver DLL as a 0 when it loads, 126 when missing, 193 when not of
    // the view's machine, or another read error.
    std::int32_t driverFileError = 0;
    const DriverDiagnosis* diagnosis = nullptr;  // the driver judged in the program's view
};
struct Outlook {
    bool connects = false;         // as far as files and the registry tell
    std::string state;             // "IM002", "IM014", "IM003"; empty otherwise
    std::int32_t systemError = 0;  // with IM003: 126, 193, 127, 206
    // What stops it, for the driver manager's message and what to do.
    enum class Stop {
        None,
        CannotRun,      // the program cannot run on this Windows
        NoDataSource,   // its driver manager does not see the data source
        NotRegistered,  // the driver is not registered in its view
        NotLoaded,      // the driver's DLL or one it needs fails to load
        NoEntryPoints,  // the driver's DLL loads but is no ODBC driver
    };
    Stop stop = Stop::None;
    std::string driverName;
    std::string driverPath;
    int programBits = 32;
    bool registeredInOtherView = false;
    // The driver's problem that stops the load, whose message says what to
    // do; its code is empty when there is none.
    DoctorFinding culprit;
};
Outlook Foresee(const ConnectSituation& situation);

// The system's text for 126, 193, 127, 206 as Windows words it; empty for others.
const char* LoadErrorText(std::int32_t error);

// The resolver and the walk, with what they read kept: each file is read
// once, however many drivers share it, and each folder probed once.
class Doctor {
  public:
    Doctor(FileSystem& files, Registry& registry, System& system);
    ~Doctor();
    Doctor(const Doctor&) = delete;
    Doctor& operator=(const Doctor&) = delete;

    // The Driver DLL and, when it is another file, the Setup DLL (empty:
    // none), as the driver manager of `view` loads them.
    DriverDiagnosis Diagnose(const std::string& driverPath, const std::string& setupPath,
                             RegView view);
    // The version resource and the signature of one DLL.
    DllFacts Describe(const std::string& path, RegView requested);
    // The parsed file, read on first use; the version resource only where
    // Describe asked for it.
    const PeTables& Tables(const std::string& path, RegView view);
    // A Driver or Setup DLL's tables, version resource included: the one
    // read of the file that its verdict, Describe and Diagnose all use.
    // LetGo drops them once the driver is judged, unless another driver's
    // walk needs them.
    // `whileOpen` as ReadPeTables takes it, when the file is read here.
    const PeTables& Read(const std::string& path, RegView requested,
                         const std::function<void(OpenedFile&)>& whileOpen = nullptr);
    void LetGo(const std::string& path, RegView requested);

    // How much the run has done: DLLs whose imports were walked, the files
    // whose tables are held, the drivers' verdicts and DLLs' facts kept, and
    // the lookups that the shared subtrees hold, and the paths whose facts
    // (FileSystem::Inspect) are held.
    struct Work {
        std::size_t walked = 0;
        std::size_t held = 0;
        std::size_t kept = 0;
        std::size_t sharedLookups = 0;
        std::size_t inspected = 0;
    };
    Work Done() const;

    // Whether each driver's verdict (and each Driver or Setup DLL's facts)
    // is kept for the next driver that names the same files. A run that
    // prints each driver and lets it go sets it false: its memory then grows
    // with what the drivers' DLLs share below them, not with the drivers.
    bool keepVerdicts = true;

  private:
    struct Place;
    struct Walk;
    struct Subtree;
    struct Resolved {
        enum Kind { kFound, kMissing, kApiSet, kSideBySide, kNoUcrt, kNoHost } kind = kMissing;
        std::string path;       // kFound: where
        std::string file;       // the name searched for, ".dll" added when it has no extension
        std::string apiSet;     // the API set whose host `file` is, as imported
        std::string assembly;   // kMissing of a side-by-side run time: its WinSxS folders
        std::string year;       // ... and the run time's year
        bool userPath = false;  // kFound in a folder of the user's PATH only
        // Looked for through the search folders; those it looked in before
        // the one it is in, all of them when it is in none.
        bool searched = false;
        std::vector<std::string> before;
    };
    const Place& PlaceOf(RegView requested);
    Resolved Resolve(const std::string& name, const std::string& importer,
                     const std::string& ownFolder, const Place& place);
    bool InAssembly(const Resolved& r, const std::string& ownFolder, const Place& place);
    FileFacts Inspect(const std::string& path, RegView view);
    bool Usable(const std::string& path, const Place& place);
    void WalkFrom(Walk& walk, const std::string& rootPath, bool setup);
    void Visit(Walk& walk, std::size_t node);
    void Edge(Walk& walk, std::size_t node, const PeImportedDll& import, bool delayed);
    void CheckFunction(Walk& walk, std::vector<std::string> chain, std::string path, int node,
                       const PeImportedFunction& function, bool delayed);
    void Judge(Walk& walk, bool delayed, const std::vector<std::string>& chain,
               const std::string& path);
    Resolved Find(Walk& walk, const std::string& name, const std::string& importer);
    std::string IdentityOf(const std::string& path, RegView view);
    const Subtree* SubtreeOf(Walk& walk, std::size_t node);
    void Splice(Walk& walk, std::size_t node, const Subtree& subtree);
    void Forget(const std::string& path, RegView view);

    FileSystem& files_;
    Registry& registry_;
    System& system_;
    std::map<std::string, std::unique_ptr<PeTables>> tables_;  // by upper-case path and view
    std::map<std::string, FileFacts> inspected_;               // the same
    std::map<std::string, Resolved> resolved_;  // by name, importer's folder, view (and importer)
    std::map<int, std::unique_ptr<Place>> places_;      // by view
    std::map<std::string, DriverDiagnosis> diagnoses_;  // by Driver, Setup and view
    // What a DLL below a driver brings with it, judged once and shared by
    // every driver that reaches the same file: by file identity, view and
    // whether it is Windows' own.
    std::map<std::string, std::unique_ptr<Subtree>> subtrees_;
    std::set<std::string> building_;                 // subtrees being judged, the same keys
    std::map<std::string, std::string> identities_;  // by upper-case path and view
    std::map<std::string, DllFacts> described_;      // the same
    std::set<std::string> dependencies_;             // tables' keys met below a driver
    // Where the loader looks for each DLL of a shared subtree, as seen from
    // one folder and view: the folders searched before it, and what makes a
    // lookup new to the access judge. The same for every driver there.
    struct Looked {
        std::vector<std::vector<std::string>> before;
        std::vector<std::string> keys;
    };
    std::map<std::pair<const Subtree*, std::string>, Looked> looked_;
    std::size_t walked_ = 0;
};

}  // namespace tolvane
