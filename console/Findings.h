// What check finds about a driver, for the commands that say what check
// would say: codes and facts, names as stored, in words only when printed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/Commands.h"
#include "console/Json.h"
#include "odbc/Access.h"
#include "odbc/Doctor.h"
#include "odbc/ProblemCodes.h"

namespace tolvane::console {

// A program that reads a data source, and what its driver manager tells it.
struct Reader {
    bool sees = true;  // false: the program's driver manager does not see the data source
    DataSource where;  // the definition it reads, when it sees one
    RegView readBy = kDriverView;
    Outlook outlook;
};

// What a problem is about; each kind says which of a problem's facts its
// sentence uses.
enum class ProblemKind {
    NotRegistered,         // no key and no entry in either view
    Only64BitView,         // driver: registered in the 64-bit view only
    KeyIsTranslator,       // driver: its key is a translator's
    NotListed,             // the key is there, the list entry is not
    KeyMissing,            // driver: the list entry is there, the key is not
    DriverValue,           // found: Driver is missing or names no path
    SetupValue,            // found, expected: Setup names another path
    InstallValue,          // value, found, expected: a value install writes differs
    UsageCount,            // found: no usage count of 1 or more
    ListEntry,             // found, expected: the entry in "ODBC Drivers" differs
    DsnIn64BitView,        // source: a 64-bit system data source names a 32-bit driver
    Dll,                   // dll: the Driver DLL itself is wrong for its view
    Doctor,                // finding: what the doctor finds in the DLLs
    Access,                // access: who can replace what is loaded, or where it lies
    SignatureInvalid,      // signature: a Driver or Setup DLL changed after it was signed
    ProgramCannotRun,      // program
    ProgramCannotConnect,  // reader.outlook: connecting with DRIVER={...} fails
    DsnCannotConnect,      // reader: a program that reads the data source fails
    DsnDriverOneView,      // reader, driver: one bitness of a user data source fails
};

// One problem or warning: its code, and the facts that its message puts in
// words, names and values as stored. Whether install repairs it, and whether
// it is a warning, are the code's, in the table of problem codes.
struct Problem {
    std::string code;
    ProblemKind kind = ProblemKind::NotRegistered;
    std::string driver;                     // the driver's name
    std::string value;                      // the registry value's name
    std::optional<RegistryValue> found;     // as read; none when missing
    std::optional<RegistryValue> expected;  // what install writes
    DataSource source;
    DllVerdict dll;
    DoctorFinding finding;
    AccessFinding access;
    struct Signed {
        std::string path;  // the Driver or Setup DLL
        SignatureFacts facts;
        bool setup = false;
    } signature;
    ProgramFacts program;
    Reader reader;

    // The files from the driver's DLL down to the culprit, and the function
    // a dependency lacks: the doctor's findings and the dependencies' access.
    const std::vector<std::string>& Chain() const {
        return kind == ProblemKind::Access ? access.chain : finding.chain;
    }
    const std::string& Function() const { return finding.function; }
    RegView view = kDriverView;  // the registry view whose registration or files it is of
};

// What a verdict found, problems and warnings each in the order found, each
// once: what both views find in the same words is said once, of the first.
struct Findings {
    std::vector<Problem> problems;
    std::vector<Problem> warnings;
    RegView view = kDriverView;  // the view of what Add(problem) adds

    // One of `view`.
    void Add(Problem p) {
        p.view = view;
        Keep(std::move(p));
    }
    // One of another view's than `view`.
    void AddOf(RegView of, Problem p) {
        p.view = of;
        Keep(std::move(p));
    }
    void Add(const Findings& other) {
        for (const Problem& p : other.problems) Keep(p);
        for (const Problem& p : other.warnings) Keep(p);
    }

  private:
    // Adds `p` unless one in the same words is there already.
    void Keep(Problem p);
};

// check's exit code for what it found: 1 when install repairs a problem,
// else 4 for any problem, else 0.
int Verdict(const Findings& found);

// [{"code", "message", "installRepairs", "view", "chain"?, "function"?, "object"?, "group"?,
// "sid"?, "right"?, "fix"?, "location"?}], as check prints them.
json ProblemsJson(const std::vector<Problem>& problems);

// What `check --name NAME` finds, by the same detection: 0, or the exit
// code of a refusal, said on standard error. With `planned`, that is taken
// as the driver's registration in the 32-bit view instead of what the
// registry holds: what check would find after a write not made yet.
int CheckDriver(Context& c, const std::string& name, const Registration* planned, Findings& found);

// What the doctor finds in a registration of the 64-bit view, as 64-bit
// programs load its DLLs: for install --view 64, before its writes.
void JudgeIn64BitView(Context& c, const Registration& planned, Findings& found);

}  // namespace tolvane::console
