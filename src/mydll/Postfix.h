#pragma once
// Entry points of the maker's helper library as its callers see them. The
// library is loaded at run time (QLibrary), so callers use these typedefs
// with resolve() rather than linking against it.
#include <cstddef>

// Exported functions use the platform's calling convention for library
// exports (the callee cleans the stack on 32-bit Windows).
#if defined(_WIN32)
#define MYDLL_CALL __stdcall
#else
#define MYDLL_CALL
#endif

// Size of the answer buffer the calculator hands to postfix(); postfix()
// never writes more than this many bytes, terminating zero included.
inline constexpr std::size_t PostfixResultSize = 256;

// postfix(expression, buffer): evaluates an arithmetic expression given as
// zero-terminated single-byte text and writes the answer (or an error text
// starting with "Error: ") as zero-terminated text into a buffer of
// PostfixResultSize bytes. Returns 0 when a number was computed, 1 otherwise.
using PostfixFunc = int(MYDLL_CALL*)(const char* expression, char* result);

// postfix_s(expression, buffer, size): the same with the buffer size given
// by the caller; writes at most size bytes (nothing at all when size is 0).
using PostfixSizedFunc = int(MYDLL_CALL*)(const char* expression, char* result, std::size_t size);
