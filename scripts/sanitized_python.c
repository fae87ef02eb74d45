/* The interpreter's own entry point, linked with the ASan and UBSan runtimes so that they come first
 * in the process without LD_PRELOAD: child interpreters started through sys.executable get them too,
 * whatever environment they are given, and programs that are not Python never see them.
 * scripts/test.sh builds it for the sanitizer pass. */
#include <Python.h>

/* The interpreter keeps its own allocations until exit on purpose: leak reports from it are noise. */
const char* __asan_default_options(void) { return "detect_leaks=0"; }
const char* __ubsan_default_options(void) { return "print_stacktrace=1:halt_on_error=1"; }

int main(int argc, char** argv) { return Py_BytesMain(argc, argv); }
