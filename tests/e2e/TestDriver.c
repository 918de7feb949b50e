/* A real 32-bit DLL with one exported function, for the end-to-end tests of
   TolvaneCmd.exe to register as a driver. */
__declspec(dllexport) int __stdcall TolvaneTestDriverVersion(void) { return 1; }
