#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "base/Fault.h"

namespace tolvane::fault {
namespace {

void Say(void* word) { std::fputs(static_cast<const char*>(word), stderr); }

void FaultAgain(void*) { Fail("inside a cleanup"); }

using ::testing::ExitedWithCode;

TEST(FaultDeathTest, EndsWithFiveAfterTheCleanupsLastAddedFirst) {
    EXPECT_EXIT(
        {
            SetProgram("TolvaneCmd");
            char first[] = "undo-first ";
            char second[] = "undo-second ";
            char dropped[] = "never ";
            AddCleanup(Say, first);
            const int token = AddCleanup(Say, dropped);
            AddCleanup(Say, second);
            RemoveCleanup(token);
            Fail("broken here");
        },
        ExitedWithCode(5), "^undo-second undo-first TolvaneCmd: internal error: broken here\r?\n$");
}

TEST(FaultDeathTest, AFaultInACleanupSkipsTheOthers) {
    EXPECT_EXIT(
        {
            char skipped[] = "skipped ";
            AddCleanup(Say, skipped);
            AddCleanup(FaultAgain, nullptr);
            Fail("first");
        },
        ExitedWithCode(5), "^TolvaneCmd: internal error: inside a cleanup\r?\n$");
}

TEST(FaultDeathTest, AbortIsAFault) {
    EXPECT_EXIT(
        {
            SetProgram("Tolvane");
            CatchAbort();
            std::abort();
        },
        ExitedWithCode(5), "Tolvane: internal error: the program aborted");
}

}  // namespace
}  // namespace tolvane::fault
