// Leak reports to ignore in test binaries built with AddressSanitizer: memory that system
// libraries loaded by Qt keep for the life of the process (fontconfig's caches).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
