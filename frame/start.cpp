// Started as a program, the library file does nothing and fails.
extern "C" __attribute__((visibility("default"))) int _start() { return 20; }
