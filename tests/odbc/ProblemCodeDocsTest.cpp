// The table of problem codes in docs/problem-codes.md and the zip's README.txt say of each
// code what the program's table says: a code cannot be added, or its
// verdict changed, in one place only.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "odbc/ProblemCodes.h"

namespace tolvane::testing {
namespace {

struct Row {
    std::string verdict;  // "yes", "no", or "warning"
    std::string meaning;
};

std::map<std::string, Row> ProgramTable() {
    std::map<std::string, Row> rows;
#define TOLVANE_ROW(id, code, repairs, warning, meaning) \
    rows[code] = {warning ? "warning" : repairs ? "yes" : "no", meaning};
    TOLVANE_PROBLEM_CODES(TOLVANE_ROW)
#undef TOLVANE_ROW
    return rows;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// | `code` | meaning | cause | yes, no or "no (a warning)" | what to do |
std::map<std::string, Row> ReadmeTable(const std::string& text) {
    std::map<std::string, Row> rows;
    const std::regex row(
        R"(^\| `([a-z0-9-]+)` \| (.*?) \| .*? \| (yes|no|no \(a warning\)) \| .* \|\r?$)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        const std::string verdict = m[3] == "yes" ? "yes" : m[3] == "no" ? "no" : "warning";
        EXPECT_TRUE(rows.emplace(m[1], Row{verdict, m[2]}).second) << "twice: " << m[1];
    }
    return rows;
}

// "    code      yes  text", or the code alone on its line and the flag on
// the next; rows after "Warning codes" are warnings.
std::map<std::string, Row> ReadmeTxtTable(const std::string& text) {
    std::map<std::string, Row> rows;
    const std::regex codeLine(R"(^    ([a-z0-9][a-z0-9-]*[a-z0-9])(?: +(yes|no) .*)?\r?$)");
    const std::regex flagLine(R"(^ {24}(yes|no) .*\r?$)");
    bool inProblems = false;
    bool warnings = false;
    std::string pending;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Problem codes of check", 0) == 0) inProblems = true;
        if (line.rfind("Warning codes", 0) == 0) warnings = true;
        if (line.rfind("Data sources", 0) == 0) inProblems = false;
        if (!inProblems) continue;
        std::smatch m;
        std::string code, flag;
        if (std::regex_match(line, m, codeLine)) {
            if (!m[2].matched) {
                pending = m[1];
                continue;
            }
            code = m[1];
            flag = m[2];
        } else if (!pending.empty() && std::regex_match(line, m, flagLine)) {
            code = pending;
            flag = m[1];
        } else {
            continue;
        }
        pending.clear();
        const std::string verdict =
            warnings ? (flag == "no" ? "warning" : "a repaired warning") : flag;
        EXPECT_TRUE(rows.emplace(code, Row{verdict, ""}).second) << "twice: " << code;
    }
    return rows;
}

TEST(ProblemCodeDocs, TheReadmeTableIsTheProgramsTable) {
    const std::map<std::string, Row> program = ProgramTable();
    const std::map<std::string, Row> readme =
        ReadmeTable(Read(TOLVANE_SOURCE_DIR "/docs/problem-codes.md"));
    for (const auto& [code, row] : program) {
        auto found = readme.find(code);
        if (found == readme.end()) {
            ADD_FAILURE() << "docs/problem-codes.md lacks " << code;
            continue;
        }
        EXPECT_EQ(found->second.verdict, row.verdict) << code;
        EXPECT_EQ(found->second.meaning, row.meaning) << code;
    }
    for (const auto& [code, row] : readme) {
        EXPECT_EQ(program.count(code), 1u)
            << "docs/problem-codes.md has " << code << ", the program's has not";
    }
}

TEST(ProblemCodeDocs, TheZipsReadmeListsEachCodeWithItsVerdict) {
    std::map<std::string, std::string> program;
    for (const auto& [code, row] : ProgramTable()) program[code] = row.verdict;
    std::map<std::string, std::string> txt;
    for (const auto& [code, row] :
         ReadmeTxtTable(Read(TOLVANE_SOURCE_DIR "/packaging/TolvaneCmd.txt"))) {
        txt[code] = row.verdict;
    }
    EXPECT_EQ(txt, program);
}

}  // namespace
}  // namespace tolvane::testing
