#include <gtest/gtest.h>

#include <string>

#include "tests/TempDir.h"
#include "tests/e2e/TolvaneCmdRun.h"

namespace tolvane::testing {
namespace {

// Each fault ends the program with exit code 5 and one line on standard
// error, after the cleanup ran: never abort's 3, the code of a refusal.
TEST(FaultE2E, ALibraryThrowAnAllocationFailureOrAnAbortExitsFive) {
    struct Case {
        const char* fault;
        const char* message;
    };
    const Case cases[] = {
        {"at", "basic_string::at: __n"},  {"length", "vector::reserve"},
        {"memory", "out of memory"},      {"json", "JSON: "},
        {"abort", "the program aborted"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const CmdResult r = RunTolvaneCmd(c.fault, dir.Path());
        EXPECT_EQ(r.code, 5u) << c.fault;
        EXPECT_EQ(r.out, "undone\r\n") << c.fault;
        const std::string start = std::string("TolvaneCmd: internal error: ") + c.message;
        EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    }
}

}  // namespace
}  // namespace tolvane::testing
