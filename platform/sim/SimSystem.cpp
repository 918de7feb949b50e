/*
 * Fakes the Win32 system calls for tests. Each call answers from the public fact fields a test
 * sets, gives empty or failing results when a failure switch is on, and appends its arguments to a
 * record vector the test reads afterwards. Calls whose order matters also pass through Record into
 * the shared log, when one is attached. The two optional functions go through Open, which logs the
 * load and lookup steps in the order the real calls make them. It stops after a missing library or
 * a missing function, as the shell32 and kernel32 switches say, and logs a release only when a
 * library was loaded.
 */
#include "platform/sim/SimSystem.h"

#include "base/Text.h"
#include "platform/sim/SimLog.h"

namespace tolvane::sim {

// Does nothing without a log, so a test that attaches none sees only the per-call vectors.
void SimSystem::Record(const std::string& entry) {
    if (log != nullptr) log->Add(entry);
}

// The size is recorded before the answer is cut, so a test can check the buffer offered even when
// the path does not fit. A size of 0 gives an empty string; a size of 5 keeps the first 4
// characters.
std::string SimSystem::ModuleFileName(std::size_t bufferSize) {
    moduleBufferSizes.push_back(bufferSize);
    // Windows cuts the path to the buffer, keeping room for the zero.
    return text::Cut(moduleFileName, bufferSize == 0 ? 0 : bufferSize - 1);
}

// The name and its terminator must both fit. With "WORKSTATION" (11 characters) a buffer of 11
// fails and one of 12 succeeds. On failure the caller gets `garbage`, not an empty string.
std::string SimSystem::ComputerName(std::size_t bufferSize, bool& ok) {
    // A name that does not fit makes the call fail.
    ok = !computerNameFails && computerName.size() < bufferSize;
    return ok ? computerName : garbage;
}

// Same rule as ComputerName, with its own failure switch.
std::string SimSystem::UserName(std::size_t bufferSize, bool& ok) {
    ok = !userNameFails && userName.size() < bufferSize;
    return ok ? userName : garbage;
}

// The record size is kept whether or not the query fails; a failing query returns a default-built
// OsVersion.
OsVersion SimSystem::QueryVersion(std::uint32_t recordSize) {
    versionRecordSizes.push_back(recordSize);
    return versionFails ? OsVersion{} : version;
}

std::string SimSystem::MessageText(std::uint32_t flags, std::int32_t code, std::uint32_t languageId,
                                   std::size_t bufferSize) {
    // Every request is logged first, including those that end with no text.
    messageRequests.push_back({flags, code, languageId, bufferSize});
    // A text of 5 characters needs a buffer of 6 or more.
    auto it = messages.find(code);
    // FormatMessageA fails for a text that does not fit its buffer.
    if (it == messages.end() || it->second.size() >= bufferSize) return std::string();
    return it->second;
}

// Each input byte becomes one code point, taken from the table only for 0x80 to 0x9F and equal to
// the byte otherwise, and is then appended as UTF-8.
std::string SimSystem::AnsiToUtf8(const std::string& text) {
    // The code points of 0x80 to 0x9F; the rest of the page is Latin-1.
    static const std::uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    for (char c : text) {
        std::uint32_t b = static_cast<unsigned char>(c);
        text::AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
    }
    return out;
}

std::string SimSystem::Utf8ToAnsi(const std::string& text) {
    // The inverse of AnsiToUtf8 for the characters Windows-1252 holds; any
    // other character becomes '?', the code page's default character.
    std::string out;
    // Decodes one UTF-8 sequence at a time and tries all 256 bytes until one's AnsiToUtf8 output
    // equals that exact sequence; the lowest matching byte wins.
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t length = 0;
        text::DecodeUtf8(text, i, cp, length);
        const std::string one = text.substr(i, length);
        i += length;
        char found = '?';
        for (int b = 0; b < 256; ++b) {
            const std::string ansi(1, static_cast<char>(b));
            if (AnsiToUtf8(ansi) == one) {
                found = ansi[0];
                break;
            }
        }
        out += found;
    }
    return out;
}

std::string SimSystem::ExpandEnvironment(const std::string& text, RegView view) {
    // The 64-bit view's renaming happens before the match, and names on both sides are compared
    // upper-cased, so "%systemroot%" finds "SystemRoot".
    auto lookup = [&](std::string name, std::string& value) {
        const std::string upper = text::Upper(name);
        if (view == RegView::Bits64 && wow64) {
            if (upper == "PROGRAMFILES") name = "ProgramW6432";
            if (upper == "COMMONPROGRAMFILES") name = "CommonProgramW6432";
        }
        for (const auto& e : environment) {
            if (text::Upper(e.first) == text::Upper(name)) {
                value = e.second;
                return true;
            }
        }
        return false;
    };
    std::string out;
    std::size_t at = 0;
    // Example: "50%x%SystemRoot%" with x unknown keeps "%x", reopens at the second %, and ends as
    // "50%xC:\Windows".
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        // A % with no partner ends the scan; the final return appends the rest unchanged.
        if (close == std::string::npos) break;
        std::string value;
        out += text.substr(at, open - at);
        if (lookup(text.substr(open + 1, close - open - 1), value)) {
            out += value;
            at = close + 1;
        } else {
            // An unknown name stays, and its closing % may open the next one.
            out += text.substr(open, close - open);
            at = close;
        }
    }
    return out + text.substr(at);
}

// Every wait is recorded and logged, busy or not. A busy lock returns the configured refusal and
// leaves writersLockHeld as it was; otherwise the lock is taken and 0 returned.
std::int32_t SimSystem::LockWriters(std::uint32_t timeoutMs) {
    writersLockWaits.push_back(timeoutMs);
    Record("LockWriters " + text::Decimal(timeoutMs));
    if (writersLockBusy) return writersLockRefusal;
    writersLockHeld = true;
    return 0;
}

// Clears the flag even if no LockWriters call succeeded.
void SimSystem::UnlockWriters() {
    Record("UnlockWriters");
    writersLockHeld = false;
}

void SimSystem::DebugString(const std::string& text) {
    debugLines.push_back(text);
    Record("OutputDebugStringA " + text);
}

bool SimSystem::Open(Lookup availability, const std::string& library, const std::string& function) {
    Record("LoadLibraryA " + library);
    // NoLibrary ends after the LoadLibraryA entry. Any value other than Called ends after the
    // GetProcAddress entry.
    if (availability == Lookup::NoLibrary) return false;
    Record("GetProcAddress " + function);
    return availability == Lookup::Called;
}

Lookup SimSystem::SpecialFolderPath(Handle owner, std::int32_t csidl, std::string& path) {
    specialFolderOwners.push_back(owner);
    path.clear();
    if (!Open(shell32, "shell32.dll", "SHGetSpecialFolderPathA")) {
        // A release is logged only for NoFunction, where the library had loaded; after NoLibrary
        // there is nothing to free.
        if (shell32 == Lookup::NoFunction) {
            Record("FreeLibrary shell32.dll");
        }
        return shell32;
    }
    Record("SHGetSpecialFolderPathA " + text::Decimal(csidl));
    auto it = specialFolders.find(csidl);
    // The path is cut to 259 characters. A CSIDL with no entry leaves path empty, yet Called is
    // still returned.
    if (it != specialFolders.end()) path = text::Cut(it->second, 259);
    Record("FreeLibrary shell32.dll");
    return Lookup::Called;
}

Lookup SimSystem::IsWow64(bool& result) {
    if (!Open(kernel32, "Kernel32.dll", "IsWow64Process")) {
        if (kernel32 == Lookup::NoFunction) {
            Record("FreeLibrary Kernel32.dll");
        }
        return kernel32;
    }
    Record("IsWow64Process");
    // A failing call leaves `result` as the caller passed it, but still returns Called.
    if (!wow64CallFails) result = wow64;
    Record("FreeLibrary Kernel32.dll");
    return Lookup::Called;
}

}  // namespace tolvane::sim
