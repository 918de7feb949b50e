// The shell object against the real system, under Wine.
#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <chrono>
#include <fstream>
#include <string>

#include "base/Text.h"
#include "platform/win32/Win32Shell.h"
#include "shell/KWShellClass.h"
#include "tests/WinTestSupport.h"
#include "tests/foundation/Win32Services.h"
#include "tests/shell/BoxCloser.h"

namespace tolvane {
namespace {

using testing::Is64BitWindows;
using testing::SystemText;
using testing::ThisFolder;

// Returns the 8.3 short form of path, or path unchanged when GetShortPathNameA fails (0) or
// reports a length of MAX_PATH or more, which is the buffer size it would need rather than a
// written length.
std::string ShortForm(const std::string& path) {
    char buffer[MAX_PATH] = {};
    DWORD n = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? path : std::string(buffer, n);
}

class Win32Shell : public ::testing::Test {
  protected:
    void SetUp() override {
        // The helper program writes its command line and working directory, one per line, into
        // report_, but only when it is given parameters.
        helper_ = ThisFolder() + "\\shell_report.exe";
        report_ = ThisFolder() + "\\shell_report.txt";
        ::DeleteFileA(report_.c_str());
    }
    // Removing the report after each test keeps a later ReadReport from accepting a file left
    // behind by an earlier run.
    void TearDown() override { ::DeleteFileA(report_.c_str()); }

    // The helper's command line and working directory, once it has written them.
    bool ReadReport(std::string& commandLine, std::string& folder) {
        // Polls every 50 ms for up to 10 s, since the helper writes the file asynchronously; a
        // file with fewer than two lines fails a getline and the poll tries again.
        return testing::WaitFor(
            [&] {
                std::ifstream in(report_);
                return std::getline(in, commandLine) && std::getline(in, folder);
            },
            std::chrono::seconds(10), std::chrono::milliseconds(50));
    }

    testing::Win32Services services;
    std::string helper_;
    std::string report_;
};

TEST_F(Win32Shell, WaitedRunReturnsTheExitCodeAndStartsInTheProgramsFolder) {
    KWShellClass shell;
    // With the fourth argument 1 the call waits for the helper and returns its exit code, which
    // the helper sets to 3.
    const std::int32_t result = shell.KWRun(helper_, "\"" + report_ + "\" a b", "", 1, 0, 1, 0);
    EXPECT_EQ(result, 3);
    std::string commandLine;
    std::string folder;
    ASSERT_TRUE(ReadReport(commandLine, folder));
    EXPECT_NE(commandLine.find("\"" + report_ + "\" a b"), std::string::npos) << commandLine;
    // Both sides are upper-cased because path case may differ; the reported folder is expected to
    // equal the short form of the test's own folder, not the long one.
    EXPECT_EQ(text::Upper(folder), text::Upper(ShortForm(ThisFolder())));
    // A successful run leaves LASTAPIERRORCODE at 0.
    EXPECT_EQ(shell.LASTAPIERRORCODE, 0);
}

TEST_F(Win32Shell, IgnoredParametersAndAGivenDirectory) {
    KWShellClass shell;
    // The helper writes no report without parameters; its exit code shows
    // that it ran.
    EXPECT_EQ(shell.KWRun(helper_, "\"" + report_ + "\"", "", 1, 1, 1, 0), 3);
    // INVALID_FILE_ATTRIBUTES here means no report file exists, so the helper got no parameters.
    EXPECT_EQ(::GetFileAttributesA(report_.c_str()), INVALID_FILE_ATTRIBUTES);

    // A non-empty directory argument becomes the helper's working directory, as the folder line of
    // the report shows.
    EXPECT_EQ(shell.KWRun(helper_, "\"" + report_ + "\"", "C:\\windows", 1, 0, 0, 0), 3);
    std::string commandLine;
    std::string folder;
    ASSERT_TRUE(ReadReport(commandLine, folder));
    EXPECT_EQ(text::Upper(folder), "C:\\WINDOWS");
}

TEST_F(Win32Shell, RunWithoutWaitReturnsALiveProcessHandle) {
    KWShellClass shell;
    // With the fourth argument 0 the result is the started process's handle, truncated to 32 bits.
    const std::int32_t process = shell.KWRun(helper_, "\"" + report_ + "\"", "", 0, 0, 1, 0);
    ASSERT_NE(process, 0);
    // Widening through intptr_t sign-extends the value back into a pointer-sized HANDLE.
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(process));
    ASSERT_EQ(::WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 3u);
    // The handle is the caller's to close; the test closes it once it has read the exit code.
    EXPECT_TRUE(::CloseHandle(h));
}

TEST_F(Win32Shell, FailedStartRecordsWindowsOwnErrorCodeAndText) {
    // A document of a type that no program is registered for.
    const std::string document = ThisFolder() + "\\shell_report.tolvane-no-such-type";
    // The document must exist, so that the start fails over its type and not over a missing file.
    std::ofstream(document) << "x";
    const std::string files[] = {
        "C:\\windows\\no-such-program.exe",
        "C:\\no-such-folder\\program.exe",
        document,
    };
    testing::BoxCloser closer;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        KWShellClass shell;
        // A failed start returns 0 and records the failure on the object instead.
        EXPECT_EQ(shell.KWRun(file, "", "", 1, 1, 1, 0), 0);
        // Whatever the code, it is a failure's, with the system's own text.
        const DWORD code = static_cast<DWORD>(shell.LASTAPIERRORCODE);
        EXPECT_NE(code, 0u);
        const std::string message = text::TrimRight(SystemText(code));
        EXPECT_FALSE(message.empty()) << code;
        // The recorded text is the system's message for the code, trailing whitespace removed,
        // prefixed with the method's name.
        EXPECT_EQ(shell.LASTAPIERROR.Value(), "KWShellClass.KWRun: " + message);
    }
    ::DeleteFileA(document.c_str());
}

TEST(Win32ShellFailure, TheThreadsCodeUnlessItIsZero) {
    struct Case {
        DWORD lastError;
        std::intptr_t shellValue;
        DWORD code;
    };
    const Case cases[] = {
        // The thread's own code stands, whatever the shell's value says.
        {ERROR_CANCELLED, SE_ERR_ACCESSDENIED, ERROR_CANCELLED},
        {740, SE_ERR_ACCESSDENIED, 740},  // ERROR_ELEVATION_REQUIRED
        {ERROR_ACCESS_DENIED, SE_ERR_FNF, ERROR_ACCESS_DENIED},
        {ERROR_FILE_NOT_FOUND, 42, ERROR_FILE_NOT_FOUND},
        // A code of 0 is derived from the shell's value.
        {0, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {0, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {0, SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {0, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {0, SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
        {0, SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
        {0, 0, ERROR_NOT_ENOUGH_MEMORY},
        // A value the shell does not document still gives a failure's code.
        {0, 42, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases) {
        // FailureReason uses the thread's last error when it is non-zero; only a last error of 0
        // is mapped from the shell's value, with 0 giving ERROR_NOT_ENOUGH_MEMORY and any
        // undocumented value ERROR_GEN_FAILURE.
        EXPECT_EQ(win32::FailureReason(c.lastError, c.shellValue), c.code)
            << c.lastError << " / " << c.shellValue;
    }
}

TEST_F(Win32Shell, Wow64AndSystemFoldersMatchThePrefix) {
    KWShellClass shell;
    const bool is64 = Is64BitWindows();
    // IsWow64 must match whether Windows itself is 64-bit, which assumes a 32-bit test program.
    EXPECT_EQ(shell.IsWow64(), is64);
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr) {
        const std::string p(prefix);
        // A WINEPREFIX path ending in "64" is expected exactly when the system is 64-bit.
        EXPECT_EQ(is64, p.size() >= 2 && p.compare(p.size() - 2, 2, "64") == 0) << p;
    }
    // Folder 37 is expected to be System32 on either system; folder 41 is checked as SysWOW64 only
    // on 64-bit Windows.
    EXPECT_EQ(text::Upper(shell.GetSpecialFolder(37)), "C:\\WINDOWS\\SYSTEM32");
    if (is64) {
        EXPECT_EQ(text::Upper(shell.GetSpecialFolder(41)), "C:\\WINDOWS\\SYSWOW64");
    }
    // Nothing is recorded.
    EXPECT_EQ(shell.LASTAPIERRORCODE, 0);
}

}  // namespace
}  // namespace tolvane
