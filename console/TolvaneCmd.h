// TolvaneCmd: installs, removes, lists and checks ODBC drivers from the
// command line, over the installed platform services.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tolvane::console {

// What the program prints: lines for people and JSON on `out`, errors on `err`.
// Text is UTF-8; `json` says that `out` is one JSON document, which goes out
// as UTF-8 bytes wherever it is written, where plain lines are shown in the
// console as they are and written to a file or pipe in the ANSI code page.
//
// With `write` set, a command that prints many lines (list) hands them over
// as it goes, whole lines with their CR LF, so that nothing waits for the
// end; what is left in `out` when the command ends follows them. Without
// it, all of the output stays in `out`.
struct Output {
    std::string out;
    std::string err;
    bool json = false;
    std::function<void(const std::string& piece, bool json)> write;
};

// Runs one command line (the arguments after the program's name) against the
// installed services, and returns the exit code: 0 done or healthy, 1 `check`
// found what install repairs, 2 bad usage or bad input, 3 the system
// refused, 4 `check` found what needs an administrator. A fault inside the
// program never returns here: it ends the program with 5 (base/Fault.h).
// Every line of both outputs ends in CR LF.
int Run(const std::vector<std::string>& args, Output& output);

}  // namespace tolvane::console
