// Linked into each program, which is built without exceptions. The standard
// library's throw helpers and its verbose terminate handler would otherwise
// bring in the exception run-time, the unwinder and the name demangler; these
// end the program at once instead, as a fault inside it: exit code 5 and one
// line on standard error, after the registered cleanups have run.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/Fault.h"

using tolvane::fault::Fail;

namespace std {

void __throw_bad_exception() { Fail("bad_exception"); }
void __throw_bad_alloc() { Fail("out of memory"); }
void __throw_bad_array_new_length() { Fail("bad_array_new_length"); }
void __throw_bad_cast() { Fail("bad_cast"); }
void __throw_bad_typeid() { Fail("bad_typeid"); }
void __throw_logic_error(const char* what) { Fail(what); }
void __throw_domain_error(const char* what) { Fail(what); }
void __throw_invalid_argument(const char* what) { Fail(what); }
void __throw_length_error(const char* what) { Fail(what); }
void __throw_out_of_range(const char* what) { Fail(what); }
// The message up to its first argument: "basic_string::at: __n".
void __throw_out_of_range_fmt(const char* format, ...) {
    static char what[128];
    std::size_t n = 0;
    while (n + 1 < sizeof what && format[n] != '\0' && format[n] != '%' &&
           !(format[n] == ' ' && format[n + 1] == '(')) {
        what[n] = format[n];
        ++n;
    }
    what[n] = '\0';
    Fail(what);
}
void __throw_runtime_error(const char* what) { Fail(what); }
void __throw_range_error(const char* what) { Fail(what); }
void __throw_overflow_error(const char* what) { Fail(what); }
void __throw_underflow_error(const char* what) { Fail(what); }
void __throw_system_error(int) { Fail("system_error"); }
void __throw_bad_function_call() { Fail("bad_function_call"); }

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() { Fail("terminate called"); }

}  // namespace __gnu_cxx

// Allocation that fails is a fault too, with no bad_alloc to throw.
void* operator new(std::size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) Fail("out of memory");
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The library's own std::string and std::wstring (the wide calls' text)
// are built with exceptions and would bring their run-time back; these
// copies of them are built without.
template class std::basic_string<char>;
template class std::basic_string<wchar_t>;

// make_shared's control block asks the library whether a type is its tag; the
// library's answer lives beside code that throws. Without RTTI the tag is
// known by its address alone.
bool std::_Sp_make_shared_tag::_S_eq(const std::type_info& type) noexcept {
    return &type == &_S_ti();
}
