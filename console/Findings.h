// What check finds about a driver, for the commands that say what check
// would say: codes and facts, names as stored, in words only when printed.
#pragma once

#include <string>
#include <vector>

#include "console/Commands.h"
#include "console/Json.h"
#include "odbc/ProblemCodes.h"

namespace tolvane::console {

// One problem or warning: its code, and the facts that its message puts in
// words, names as stored. Whether install repairs it, and whether it is a
// warning, are the code's, in the table of problem codes.
struct Problem {
    std::string code;
    std::string message;
    std::vector<std::string> chain;  // from the driver's DLL down to the culprit
    std::string function;            // the function a dependency lacks
    // Who can replace what is loaded: the file or folder at fault, the
    // group and its right, the icacls command that mends it; or the place
    // endpoint security flags.
    std::string object;
    std::string group;
    std::string sid;
    std::string right;
    std::string fix;
    std::string location;
};

// What a verdict found, problems and warnings each in the order found.
struct Findings {
    std::vector<Problem> problems;
    std::vector<Problem> warnings;

    void Add(const std::string& code, const std::string& message,
             const std::vector<std::string>& chain = {}, const std::string& function = {}) {
        Problem p;
        p.code = code;
        p.message = message;
        p.chain = chain;
        p.function = function;
        Add(std::move(p));
    }
    void Add(Problem p) {
        (FindProblemCode(p.code).warning ? warnings : problems).push_back(std::move(p));
    }
    void Add(const Findings& other) {
        problems.insert(problems.end(), other.problems.begin(), other.problems.end());
        warnings.insert(warnings.end(), other.warnings.begin(), other.warnings.end());
    }
};

// check's exit code for what it found: 1 when install repairs a problem,
// else 4 for any problem, else 0.
int Verdict(const Findings& found);

// [{"code", "message", "installRepairs", "chain"?, "function"?, "object"?, "group"?,
// "sid"?, "right"?, "fix"?, "location"?}], as check prints them.
json ProblemsJson(const std::vector<Problem>& problems);

// What `check --name NAME` finds, by the same detection: 0, or the exit
// code of a refusal, said on standard error. With `planned`, that is taken
// as the driver's registration in the 32-bit view instead of what the
// registry holds: what check would find after a write not made yet.
int CheckDriver(Context& c, const std::string& name, const Registration* planned, Findings& found);

}  // namespace tolvane::console
