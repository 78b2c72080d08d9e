// An application library that exports no entry point.

extern "C" __attribute__((visibility("default"))) int notAnEntryPoint() { return 0; }
