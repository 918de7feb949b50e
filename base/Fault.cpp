/*
 * Keeps a fixed table of cleanup callbacks in static storage, so registering and running them
 * allocates nothing. AddCleanup takes the first free slot, and that index is its token. Fail runs
 * the table from the last slot down, then reports and exits. The failing flag sends a Fail raised
 * inside a cleanup straight to the message.
 */
#include "base/Fault.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace tolvane::fault {

namespace {

struct Slot {
    Cleanup cleanup = nullptr;
    void* context = nullptr;
};

constexpr int kSlots = 8;
Slot slots[kSlots];
const char* program = "TolvaneCmd";
bool failing = false;

extern "C" void OnAbort(int) { Fail("the program aborted"); }

}  // namespace

void SetProgram(const char* name) { program = name; }

int AddCleanup(Cleanup cleanup, void* context) {
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].cleanup == nullptr) {
            slots[i] = Slot{cleanup, context};
            return i;
        }
    }
    return -1;
}

void RemoveCleanup(int token) {
    if (token >= 0 && token < kSlots) slots[token] = Slot{};
}

void Fail(const char* what) {
    if (!failing) {
        failing = true;
        for (int i = kSlots - 1; i >= 0; --i) {
            const Slot slot = slots[i];
            // The slot is cleared before its callback runs, so no cleanup is called twice.
            slots[i] = Slot{};
            if (slot.cleanup != nullptr) slot.cleanup(slot.context);
        }
    }
    std::fputs(program, stderr);
    std::fputs(": internal error: ", stderr);
    std::fputs(what != nullptr && *what != '\0' ? what : "unknown", stderr);
    std::fputs("\n", stderr);  // the C run-time writes CR LF on Windows
    std::fflush(stderr);
    // At once: no static destructor runs in a program that is known broken.
    std::_Exit(kExitCode);
}

void CatchAbort() { std::signal(SIGABRT, OnAbort); }

}  // namespace tolvane::fault
