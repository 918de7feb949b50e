/* A real 32-bit DLL for the end-to-end tests of TolvaneCmd.exe to register
   as a driver: it exports the ODBC entry points that a driver manager and
   the ODBC administrator look for (never called), so that it is healthy. */
int __stdcall TolvaneTestDriverVersion(void) { return 1; }

short __stdcall SQLDriverConnect(void* connection, void* window, unsigned char* in, short inLength,
                                 unsigned char* out, short outMax, short* outLength,
                                 unsigned short completion) {
    (void)connection, (void)window, (void)in, (void)inLength, (void)out, (void)outMax,
        (void)outLength, (void)completion;
    return -1;
}

short __stdcall SQLConnect(void* connection, unsigned char* dsn, short dsnLength,
                           unsigned char* user, short userLength, unsigned char* auth,
                           short authLength) {
    (void)connection, (void)dsn, (void)dsnLength, (void)user, (void)userLength, (void)auth,
        (void)authLength;
    return -1;
}

int __stdcall ConfigDSN(void* window, unsigned short request, const char* driver,
                        const char* attributes) {
    (void)window, (void)request, (void)driver, (void)attributes;
    return 0;
}

#ifdef MARK_LOAD
/* The signature tests' copy: loading it leaves a mark in the process, so
   that a test sees whether anything ran it. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance, (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableA("TOLVANE_TEST_DLL_LOADED", "1");
    return TRUE;
}
#endif
