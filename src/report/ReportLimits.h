#pragma once
// Bounds on what one template may ask of the engine. A template beyond
// them (broken, or written to hurt) ends with an error naming the template
// and the bound, in bounded time and memory, instead of exhausting the
// stack, the memory or the operator's patience. Real templates stay far
// below every figure; docs/report-engine.md lists them.
#include <QtGlobal>

namespace report::limits {

// Reading
constexpr qint64 TemplateBytes = 64 * 1024 * 1024; // a template file, pictures included
constexpr int XmlDepth = 256;                      // element nesting
constexpr int XmlElements = 500'000;               // elements in one file
constexpr int Objects = 50'000;                    // bands and objects of one template

// Expressions
constexpr int ExpressionDepth = 200;   // nested parentheses, calls, operators and terms of a chain
constexpr int ExpressionLength = 100'000; // characters of one expression
constexpr int VariableDepth = 32;       // variables whose values name further variables

// Rendering
constexpr double PageSidePx = 20'000;  // width or height of a page (about 5.3 m)
constexpr double CoordinatePx = 100'000; // position or size of a band or an object
constexpr qint64 RowsPerBand = 1'000'000;
constexpr int Pages = 10'000;
constexpr qint64 DisplayItems = 4'000'000; // text runs, lines, boxes and pictures of one report
constexpr int Messages = 500;              // faults listed per run; further ones are counted

// Exports
constexpr qint64 ImagePixels = 150'000'000; // one exported picture of a page

} // namespace report::limits
