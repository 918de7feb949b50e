// Starts the programs given in turn, RUNS rounds after one round that is not
// counted, and prints for each counted start "NAME MILLISECONDS": the time
// from CreateProcess to the first visible top-level window of the new
// process. Each program is ended before the next starts.
//   StartTime RUNS PROGRAM.exe...
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

struct Search {
    DWORD process;
    HWND found;
};

static BOOL CALLBACK EachWindow(HWND window, LPARAM data) {
    struct Search* search = (struct Search*)data;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Milliseconds to the first visible window, or -1 if none came within 30 s.
static double TimeStart(const char* program) {
    char commandLine[MAX_PATH + 3];
    snprintf(commandLine, sizeof commandLine, "\"%s\"", program);
    STARTUPINFOA startup = {0};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &process)) {
        fprintf(stderr, "StartTime: cannot start %s: error %lu\n", program, GetLastError());
        return -1;
    }
    struct Search search = {process.dwProcessId, NULL};
    double ms = -1;
    for (;;) {
        EnumWindows(EachWindow, (LPARAM)&search);
        QueryPerformanceCounter(&now);
        double elapsed = (double)(now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
        if (search.found != NULL) {
            ms = elapsed;
            break;
        }
        if (elapsed > 30000 || WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Sleep(200);  // let the system settle before the next start
    return ms;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: StartTime RUNS PROGRAM.exe...\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    for (int round = 0; round <= runs; ++round) {
        for (int i = 2; i < argc; ++i) {
            double ms = TimeStart(argv[i]);
            if (ms < 0) return 1;
            if (round > 0) printf("%s %.1f\n", argv[i], ms);
            fflush(stdout);
        }
    }
    return 0;
}
