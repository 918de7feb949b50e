// TolvaneCmd.exe's text in and out: the command line taken as UTF-16, so a
// name in any script arrives whole; a console shows every character; a file
// gets the plain lines in the ANSI code page and a JSON document as UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

#ifndef TOLVANECMD_EXE_FROM_TEST
#error "TOLVANECMD_EXE_FROM_TEST: the path of TolvaneCmd.exe relative to this test program"
#endif

namespace tolvane {
namespace {

using testing::BesideThisProgram;

// "ドライバ ODBC Д": no code page of a western machine holds it.
const wchar_t kName[] = L"\u30C9\u30E9\u30A4\u30D0 ODBC \u0414";
const char kNameUtf8[] = "\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x90 ODBC \xD0\x94";

std::wstring Wide(const std::string& utf8) {
    const std::u16string utf16 = text::Utf8ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string Utf8(const std::wstring& wide) {
    return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// Runs TolvaneCmd.exe with `arguments` (UTF-16, as a shell passes them) and
// both output streams on `out`; its exit code, or -1.
int RunCmd(const std::wstring& arguments, HANDLE out) {
    const std::wstring exe = Wide(BesideThisProgram(TOLVANECMD_EXE_FROM_TEST));
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &si, &process)) {
        return -1;
    }
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &code);
    } else {
        ::TerminateProcess(process.hProcess, 99);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// What a run wrote to a file.
std::string RunToFile(const std::wstring& arguments, int& code) {
    testing::TempDir dir;
    const std::string path = dir.Path() + "\\out.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    code = RunCmd(arguments, file);
    ::CloseHandle(file);
    return dir.Read("out.txt");
}

TEST(ConsoleText, AFileGetsPlainLinesInTheAnsiCodePageAndJsonAsUtf8) {
    ASSERT_EQ(::GetACP(), 1252u);
    const std::wstring check = L"check --name \"" + std::wstring(kName) + L"\"";
    int code = -1;
    const std::string plain = RunToFile(check, code);
    EXPECT_EQ(code, 1);
    // The code page's default character for each one it lacks.
    EXPECT_NE(plain.find("\"???? ODBC ?\""), std::string::npos) << plain;
    EXPECT_EQ(plain.find(kNameUtf8), std::string::npos) << plain;

    const std::string json = RunToFile(check + L" --json", code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(json.find(std::string("\"") + kNameUtf8 + "\""), std::string::npos) << json;
    EXPECT_TRUE(text::IsUtf8(json)) << json;
}

TEST(ConsoleText, AConsoleShowsEveryCharacter) {
    // A console of this test's own, with a screen buffer for the run alone.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                                CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD mode = 0;
    ASSERT_TRUE(::GetConsoleMode(screen, &mode));

    EXPECT_EQ(RunCmd(L"check --name \"" + std::wstring(kName) + L"\"", screen), 1);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * (info.dwCursorPosition.Y + 1);
    std::vector<wchar_t> shown(cells);
    DWORD read = 0;
    ASSERT_TRUE(::ReadConsoleOutputCharacterW(screen, shown.data(), cells, COORD{0, 0}, &read));
    ::CloseHandle(screen);
    const std::wstring text(shown.data(), read);
    EXPECT_NE(text.find(std::wstring(L"\"") + kName + L"\""), std::wstring::npos) << Utf8(text);
}

}  // namespace
}  // namespace tolvane
