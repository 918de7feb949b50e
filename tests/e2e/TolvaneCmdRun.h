// TolvaneCmd.exe run as a script runs it: started with its arguments in a
// folder, its standard output and error captured in files, its exit code read.
#pragma once

#include <windows.h>

#include <string>

#include "tests/WinTestSupport.h"

#ifndef TOLVANECMD_EXE_FROM_TEST
#error "TOLVANECMD_EXE_FROM_TEST: the path of TolvaneCmd.exe relative to this test program"
#endif

namespace tolvane::testing {

// What one run printed and returned.
struct CmdResult {
    DWORD code = 0xFFFFFFFFu;
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(f);
    return bytes;
}

// A file the child writes into; inherited, so that it becomes its handle.
inline HANDLE InheritedOutputFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program `exe` with `arguments` in `folder` and waits for it.
inline CmdResult RunProgramIn(const std::string& exe, const std::string& arguments,
                              const std::string& folder) {
    CmdResult result;
    const std::string outPath = folder + "\\stdout.txt";
    const std::string errPath = folder + "\\stderr.txt";
    HANDLE out = InheritedOutputFile(outPath);
    HANDLE err = InheritedOutputFile(errPath);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return result;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = err;
    std::string command = "\"" + exe + "\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, folder.c_str(), &si, &process) != 0;
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) return result;
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &result.code);
    } else {
        ::TerminateProcess(process.hProcess, 99);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

// Runs TolvaneCmd.exe with `arguments` in `folder` and waits for it.
inline CmdResult RunTolvaneCmd(const std::string& arguments, const std::string& folder) {
    return RunProgramIn(BesideThisProgram(TOLVANECMD_EXE_FROM_TEST), arguments, folder);
}

}  // namespace tolvane::testing
