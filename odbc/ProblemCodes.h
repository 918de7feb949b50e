// The one home of every code that check and list give: the code, whether
// install repairs it (check then exits 1) or an administrator must (4),
// whether it is a warning (it leaves the exit code alone), and what it
// means, in the words of the administrators' table. A new code is added
// here, and the tests hold the README's table and the zip's README.txt to
// this list.
#pragma once

#include <string>

// X(constant, code, installRepairs, warning, meaning)
#define TOLVANE_PROBLEM_CODES(X)                                                                   \
    X(kNotRegistered, "not-registered", true, false,                                               \
      "no key and no entry in \"ODBC Drivers\" in the 32-bit view (with `check --view 64`, in "    \
      "the 64-bit view)")                                                                          \
    X(kOnly64BitView, "only-64-bit-view", true, false, "registered in the 64-bit view only")       \
    X(kNotListed, "not-listed", true, false,                                                       \
      "the key is there, \"ODBC Drivers\" does not list it")                                       \
    X(kKeyMissing, "key-missing", true, false, "\"ODBC Drivers\" lists it, its key is gone")       \
    X(kValueMismatch, "value-mismatch", true, false,                                               \
      "a value differs from what install writes: `Driver` missing or not a path, `Setup` missing " \
      "or not a path, an attribute out of its form (`APILevel` or `FileUsage` not 0 to 2, "        \
      "`ConnectFunctions` not three Y or N, `DriverODBCVer` not nn.nn), the entry, or a "          \
      "`UsageCount` that is missing, 0 or not a `REG_DWORD`")                                      \
    X(kDllMissing, "dll-missing", false, false, "the DLL named by `Driver` is not there")          \
    X(kDllIsFolder, "dll-is-folder", false, false, "`Driver` names a folder")                      \
    X(kDllNotX86, "dll-not-x86", false, false,                                                     \
      "the file is not a 32-bit DLL (64-bit, a program, or no PE image)")                          \
    X(kDllNotX64, "dll-not-x64", false, false,                                                     \
      "in the 64-bit view, or for a 64-bit program: the file is not a 64-bit DLL (32-bit, a "      \
      "program, or no PE image)")                                                                  \
    X(kDllUnreadable, "dll-unreadable", false, false,                                              \
      "the file exists but cannot be read, the system refuses the path (too long, access "         \
      "denied), or its headers show that the loader cannot map it (a section past the end of the " \
      "file); the message gives its reason")                                                       \
    X(kDllPathRelative, "dll-path-relative", false, false,                                         \
      "`Driver` is a relative path, which the driver manager resolves from each program's "        \
      "folder")                                                                                    \
    X(kDsnIn64BitView, "dsn-in-64-bit-view", false, false,                                         \
      "a system data source of the 64-bit view names the driver, and no healthy 64-bit "           \
      "registration of it serves 64-bit programs: there is none, or `check --view 64` finds a "    \
      "problem with it")                                                                           \
    X(kKeyIsTranslator, "key-is-translator", false, false,                                         \
      "the name's key belongs to an ODBC translator")                                              \
    X(kDependencyMissing, "dependency-missing", false, false,                                      \
      "a DLL that the Driver or Setup DLL imports, directly or through another, is nowhere the "   \
      "loader looks (the DLL's own folder, the system folder of the view, the Windows folder's "   \
      "`System`, the Windows folder, the machine's PATH, the user's PATH); a missing Visual C++ "  \
      "run-time DLL names the redistributable to "                                                 \
      "install; programs get system error 126")                                                    \
    X(kDependencyNotX86, "dependency-not-x86", false, false,                                       \
      "a DLL in the chain is not an x86 DLL (x64, arm64, a program, text); error 193")             \
    X(kDependencyNotX64, "dependency-not-x64", false, false,                                       \
      "in the 64-bit view, or for a 64-bit program: a DLL in the chain is not an x64 DLL; error "  \
      "193")                                                                                       \
    X(kDependencyMissingFunction, "dependency-missing-function", false, false,                     \
      "a DLL in the chain lacks a function (or ordinal) that its importer takes from it; "         \
      "`function` names it; error 127")                                                            \
    X(kDependencyUnreadable, "dependency-unreadable", false, false,                                \
      "a DLL in the chain cannot be read, or its tables are damaged")                              \
    X(kNotAnOdbcDriver, "not-an-odbc-driver", false, false,                                        \
      "the Driver DLL exports neither `SQLDriverConnect` nor `SQLConnect` (nor their A or W "      \
      "forms)")                                                                                    \
    X(kSetupNotOdbc, "setup-not-odbc", false, false,                                               \
      "the Setup DLL exports neither `ConfigDSN` nor `ConfigDSNW`, or cannot be found; the ODBC "  \
      "administrator says the setup routines could not be found")                                  \
    X(kProgramCannotRun, "program-cannot-run", false, false,                                       \
      "`check --for`: the program cannot run on this Windows (a 64-bit program on 32-bit "         \
      "Windows, another machine)")                                                                 \
    X(kProgramCannotConnect, "program-cannot-connect", false, false,                               \
      "`check --for`: the program will not reach the driver; the message says what it will see "   \
      "(IM002, IM003 with error 126, 193, 127 or 206) and what to do")                             \
    X(kDsnCannotConnect, "dsn-cannot-connect", false, false,                                       \
      "`check --dsn`: a program that reads the data source will not reach its driver (IM002, "     \
      "IM014 for a 64-bit program and a 32-bit driver, IM003)")                                    \
    X(kDelayDependencyMissing, "delay-dependency-missing", false, true,                            \
      "a delay-loaded DLL is nowhere the loader looks; the driver fails only when it first calls " \
      "it")                                                                                        \
    X(kDelayDependencyNotX86, "delay-dependency-not-x86", false, true,                             \
      "a delay-loaded DLL is not an x86 DLL")                                                      \
    X(kDelayDependencyNotX64, "delay-dependency-not-x64", false, true,                             \
      "in the 64-bit view, or for a 64-bit program: a delay-loaded DLL is not an x64 DLL")         \
    X(kDelayDependencyMissingFunction, "delay-dependency-missing-function", false, true,           \
      "a delay-loaded DLL lacks a function that its importer takes from it")                       \
    X(kDelayDependencyUnreadable, "delay-dependency-unreadable", false, true,                      \
      "a delay-loaded DLL, or the delay-load table, cannot be read")                               \
    X(kDsnDriverOneView, "dsn-driver-one-view", false, true,                                       \
      "`check --dsn`: a user data source, which 32-bit and 64-bit programs both read, names a "    \
      "driver registered in one view only")                                                        \
    X(kSetupDependencyMissing, "setup-dependency-missing", false, false,                           \
      "a DLL that a separate Setup DLL imports, directly or through another, is missing or "       \
      "cannot be loaded; the ODBC administrator cannot configure the driver's data sources, "      \
      "while programs that connect, which never load the Setup DLL, are not affected")             \
    X(kDllPathTooLong, "dll-path-too-long", false, false,                                          \
      "the `Driver` or `Setup` path, expanded, is 260 characters or more; programs that are not "  \
      "long-path aware get system error 206 loading it")                                           \
    X(kDependencyOnUserPath, "dependency-on-user-path", false, true,                               \
      "a DLL in the chain is found only in a folder of the user's PATH: programs the user starts " \
      "load it, services and programs run as SYSTEM do not see that PATH and get error 126")       \
    X(kDllWritableByUsers, "dll-writable-by-users", false, false,                                  \
      "a broad group of users (Everyone, Authenticated Users, Users, INTERACTIVE, Guests, "        \
      "Anonymous, Domain Users) can replace the Driver DLL: write the file, or change its folder " \
      "or a folder above it; the message names the object, the group and the right, and the "      \
      "`icacls` command that mends it")                                                            \
    X(kSetupWritableByUsers, "setup-writable-by-users", false, false,                              \
      "a broad group of users can replace the Setup DLL, when it is another file than the "        \
      "Driver DLL")                                                                                \
    X(kDependencyWritableByUsers, "dependency-writable-by-users", false, false,                    \
      "a broad group of users can replace a DLL that the Driver or Setup DLL imports; `chain` "    \
      "leads to it")                                                                               \
    X(kDependencyPlantable, "dependency-plantable", false, false,                                  \
      "the loader looks for a DLL of the chain in a folder that a broad group of users can add "   \
      "files to before it finds it, or finds it nowhere; a DLL put there runs instead")            \
    X(kDllLocationFlagged, "dll-location-flagged", false, true,                                    \
      "the Driver or Setup DLL lies in a place that endpoint security flags for a driver "         \
      "(ProgramData, a Temp folder, the Public user's folders, PerfLogs ...): registering it "     \
      "raises an alert")                                                                           \
    X(kDllSignatureInvalid, "dll-signature-invalid", false, false,                                 \
      "the Driver or Setup DLL is signed, but its bytes no longer match the signature: it was "    \
      "changed after signing; install refuses it unless `--force` is given")

namespace tolvane {

#define TOLVANE_PROBLEM_CONSTANT(id, code, repairs, warning, meaning) \
    inline constexpr char id[] = code;
TOLVANE_PROBLEM_CODES(TOLVANE_PROBLEM_CONSTANT)
#undef TOLVANE_PROBLEM_CONSTANT

struct ProblemCode {
    const char* code;
    bool installRepairs;  // check exits 1 for it; else 4
    bool warning;         // it leaves the exit code alone
};

// The row of `code`. Every code the programs give has one.
const ProblemCode& FindProblemCode(const std::string& code);

}  // namespace tolvane
