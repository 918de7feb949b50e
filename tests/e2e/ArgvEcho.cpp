// Prints each argument it was given on a line of its own, in UTF-8, split
// from its command line as TolvaneCmd.exe splits its own.
#include <windows.h>

#include <string>

#include "base/CommandLine.h"
#include "base/Text.h"

int main() {
    const std::wstring wide(::GetCommandLineW());
    const std::string line = tolvane::text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
    std::string out;
    for (const std::string& arg : tolvane::commandline::Split(line)) out += arg + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()),
                &written, nullptr);
    return 0;
}
