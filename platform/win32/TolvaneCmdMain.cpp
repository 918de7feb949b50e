// TolvaneCmd.exe's entry: puts in place the Win32 services the console
// program needs, runs one command line and writes what it printed.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/Fault.h"
#include "base/Text.h"
#include "console/TolvaneCmd.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32System.h"

namespace {

// The whole command line as UTF-8: every character that was typed, in any
// script, whatever the ANSI code page.
std::string CommandLineUtf8() {
    const wchar_t* line = ::GetCommandLineW();
    if (line == nullptr) return std::string();
    const std::wstring wide(line);
    return tolvane::text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// Writes the bytes as they are, without the C run-time's line-end
// translation; nothing when the handle is missing or closed.
void WriteBytes(HANDLE handle, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 65536));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

// Writes UTF-16 text to a console, where every character shows.
void WriteConsoleText(HANDLE console, const std::string& utf8) {
    const std::u16string text = tolvane::text::Utf8ToUtf16(utf8);
    std::size_t done = 0;
    while (done < text.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 8192));
        DWORD written = 0;
        if (!::WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.data()) + done, chunk,
                             &written, nullptr) ||
            written == 0) {
            return;
        }
        done += written;
    }
}

// One of the program's streams: to a console as UTF-16; to a file or pipe
// as UTF-8 bytes when it is a JSON document, else in the ANSI code page.
void Write(DWORD which, const std::string& utf8, bool json, tolvane::System& system) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        WriteConsoleText(handle, utf8);
    } else {
        WriteBytes(handle, json ? utf8 : system.Utf8ToAnsi(utf8));
    }
}

// A test switch: with TOLVANE_STOP_BEFORE_WRITE=N in the environment, the
// process ends (exit code 99, nothing printed, the writers' lock abandoned)
// just before its N-th registry write, as a power cut would end it. The
// end-to-end tests stop runs so at every write.
class StopBeforeWrite : public tolvane::Registry {
  public:
    StopBeforeWrite(tolvane::Registry& inner, unsigned long left) : inner_(inner), left_(left) {}
    bool HasSeparateViews() override { return inner_.HasSeparateViews(); }
    std::int32_t SetValue(tolvane::RegView view, tolvane::RegRoot root, const std::string& keyPath,
                          const std::string& name, const tolvane::RegistryValue& value) override {
        Write();
        return inner_.SetValue(view, root, keyPath, name, value);
    }
    std::int32_t GetValue(tolvane::RegView view, tolvane::RegRoot root, const std::string& keyPath,
                          const std::string& name, tolvane::RegistryValue& value) override {
        return inner_.GetValue(view, root, keyPath, name, value);
    }
    std::int32_t ListSubkeys(tolvane::RegView view, tolvane::RegRoot root,
                             const std::string& keyPath, std::vector<std::string>& names) override {
        return inner_.ListSubkeys(view, root, keyPath, names);
    }
    std::int32_t ListValues(tolvane::RegView view, tolvane::RegRoot root,
                            const std::string& keyPath,
                            std::vector<tolvane::NamedValue>& values) override {
        return inner_.ListValues(view, root, keyPath, values);
    }
    std::int32_t DeleteValue(tolvane::RegView view, tolvane::RegRoot root,
                             const std::string& keyPath, const std::string& name) override {
        Write();
        return inner_.DeleteValue(view, root, keyPath, name);
    }
    std::int32_t DeleteKey(tolvane::RegView view, tolvane::RegRoot root,
                           const std::string& keyPath) override {
        Write();
        return inner_.DeleteKey(view, root, keyPath);
    }

  private:
    void Write() {
        if (--left_ == 0) ::ExitProcess(99);
    }
    tolvane::Registry& inner_;
    unsigned long left_;
};

// The write the test switch stops before, or 0 for none.
unsigned long StopAt() {
    char text[16] = {};
    const DWORD n = ::GetEnvironmentVariableA("TOLVANE_STOP_BEFORE_WRITE", text, sizeof text);
    return n > 0 && n < sizeof text ? std::strtoul(text, nullptr, 10) : 0;
}

}  // namespace

int main() {
    // No system box for a missing drive, a bad image or a crash: the program
    // runs unattended in scripts and in service sessions.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // A fault inside the program ends it with exit code 5 and one line on
    // standard error, never with abort's 3, the code of a refusal.
    tolvane::fault::SetProgram("TolvaneCmd");
    tolvane::fault::CatchAbort();

    // Only what the commands use: no dialogs, no settings file. Text is
    // UTF-8 inside, paths included.
    tolvane::win32::Win32Registry registry;
    tolvane::win32::Win32FileSystem files(tolvane::win32::TextEncoding::Utf8);
    tolvane::win32::Win32System system;
    StopBeforeWrite stopping(registry, StopAt());
    tolvane::Services services;
    services.registry = StopAt() != 0 ? static_cast<tolvane::Registry*>(&stopping) : &registry;
    services.files = &files;
    services.system = &system;
    tolvane::ScopedServices installed(services);

    // The arguments split from the raw line by the C run-time's rules, with
    // no wildcard expansion.
    const std::vector<std::string> args = tolvane::commandline::Split(CommandLineUtf8());
    tolvane::console::Output output;
    // What a command prints as it goes is written at once, each piece as
    // the whole output would be written.
    output.write = [&system](const std::string& piece, bool json) {
        Write(STD_OUTPUT_HANDLE, piece, json, system);
    };
    const int code = tolvane::console::Run(args, output);
    Write(STD_OUTPUT_HANDLE, output.out, output.json, system);
    Write(STD_ERROR_HANDLE, output.err, false, system);
    return code;
}
