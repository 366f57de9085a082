// A tiny library with one export, bound by name in the binding tests.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t probeAdd(int32_t a, int32_t b) { return a + b; }
