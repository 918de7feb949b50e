#include "odbc/ProblemCodes.h"

namespace tolvane {

namespace {

// The rows without their meanings: those are for the documents, not the programs.
#define TOLVANE_PROBLEM_ROW(id, code, repairs, warning, meaning) {id, repairs, warning},
constexpr ProblemCode kRows[] = {TOLVANE_PROBLEM_CODES(TOLVANE_PROBLEM_ROW)};
#undef TOLVANE_PROBLEM_ROW

}  // namespace

const ProblemCode& FindProblemCode(const std::string& code) {
    for (const ProblemCode& row : kRows) {
        if (code == row.code) return row;
    }
    // None is given; were one, it would count as what an administrator must see to.
    static constexpr ProblemCode kUnknown = {"", false, false};
    return kUnknown;
}

}  // namespace tolvane
