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
    RegView view = kDriverView;      // the registry view whose registration or files it is of
};

// What a verdict found, problems and warnings each in the order found, each
// once: what both views find in the same words is said once, of the first.
struct Findings {
    std::vector<Problem> problems;
    std::vector<Problem> warnings;
    RegView view = kDriverView;  // the view of what Add(code, ...) adds

    void Add(const std::string& code, const std::string& message,
             const std::vector<std::string>& chain = {}, const std::string& function = {}) {
        Add(Problem{code, message, chain, function, view});
    }
    // One of another view's than `view`.
    void AddOf(RegView of, const std::string& code, const std::string& message) {
        Add(Problem{code, message, {}, {}, of});
    }
    void Add(const Findings& other) {
        for (const Problem& p : other.problems) Add(p);
        for (const Problem& p : other.warnings) Add(p);
    }

  private:
    void Add(const Problem& p) {
        std::vector<Problem>& list = FindProblemCode(p.code).warning ? warnings : problems;
        for (const Problem& q : list) {
            if (q.code == p.code && q.message == p.message && q.chain == p.chain &&
                q.function == p.function) {
                return;
            }
        }
        list.push_back(p);
    }
};

// check's exit code for what it found: 1 when install repairs a problem,
// else 4 for any problem, else 0.
int Verdict(const Findings& found);

// [{"code", "message", "installRepairs", "view", "chain"?, "function"?}], as check prints them.
json ProblemsJson(const std::vector<Problem>& problems);

// What `check --name NAME` finds, by the same detection: 0, or the exit
// code of a refusal, said on standard error. With `planned`, that is taken
// as the driver's registration in the 32-bit view instead of what the
// registry holds: what check would find after a write not made yet.
int CheckDriver(Context& c, const std::string& name, const Registration* planned, Findings& found);

}  // namespace tolvane::console
