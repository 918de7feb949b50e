// A fault inside the program (a library's throw, an allocation that fails,
// a broken invariant) ends it with an exit code of its own, so that a script
// tells a bug from the system's refusal (3).
#pragma once

namespace tolvane::fault {

inline constexpr int kExitCode = 5;

// The program's name at the start of the message: "TolvaneCmd".
void SetProgram(const char* name);

// Work that must run before a fault ends the program: the undo of the
// registry changes made so far. Cleanups run last-added first, each at most
// once; a fault inside one skips those left. Add returns a token for Remove,
// or -1 when every slot is taken. Nothing here allocates: the fault may be
// that memory ran out.
using Cleanup = void (*)(void* context);
int AddCleanup(Cleanup cleanup, void* context);
void RemoveCleanup(int token);

// Registers a cleanup for the lifetime of a scope.
class ScopedCleanup {
  public:
    ScopedCleanup(Cleanup cleanup, void* context) : token_(AddCleanup(cleanup, context)) {}
    ~ScopedCleanup() { RemoveCleanup(token_); }
    ScopedCleanup(const ScopedCleanup&) = delete;
    ScopedCleanup& operator=(const ScopedCleanup&) = delete;

  private:
    int token_;
};

// Ends the program: runs the cleanups, writes "PROGRAM: internal error:
// WHAT" as one line on standard error, and exits with kExitCode.
[[noreturn]] void Fail(const char* what);

// Sends abort(), the C run-time's and any library's, to Fail.
void CatchAbort();

}  // namespace tolvane::fault
