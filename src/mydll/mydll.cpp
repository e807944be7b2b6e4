// Entry points are added by the features that use them (the calculator's
// postfix, the data manager's quiet script run).
#define MYDLL_EXPORT extern "C" __attribute__((visibility("default")))
