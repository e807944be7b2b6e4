// Stands in for an old helper library that has other entry points but no
// calculator.
extern "C" __attribute__((visibility("default"))) int MyExecuteSQLScript() { return 0; }
