/* A fixture driver that takes powf through the C run time's math API set,
   so that the doctor judges the function in the set's host. */
__declspec(dllimport) float powf(float base, float exponent);

volatile float base = 2.0f;

short __stdcall SQLDriverConnect(void* connection, void* window, unsigned char* in, short inLength,
                                 unsigned char* out, short outMax, short* outLength,
                                 unsigned short completion) {
    (void)connection, (void)window, (void)in, (void)inLength, (void)out, (void)outMax,
        (void)outLength, (void)completion;
    return (short)powf(base, base);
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
