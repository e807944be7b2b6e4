// One libFuzzer entry per reader; the target is chosen at compile time.
// A template either reads (and then survives a save and a second read) or
// is refused with a message; an expression either parses and evaluates to
// a value or an error, or is refused with a message. Nothing else.
#include "report/Expression.h"
#include "report/Fr3File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what)
{
    fprintf(stderr, "%s\n", what);
    abort();
}

// Every field and name has a value, so that evaluation goes deep.
class Values final : public report::EvalContext {
public:
    bool field(const QString& dataSet, const QString& field, report::Value* out, QString*) override
    {
        *out = dataSet.size() % 2 ? report::Value(field) : report::Value(qlonglong(field.size()));
        return true;
    }
    bool name(const QString& name, report::Value* out) override
    {
        if (name.size() % 3 == 0) return false;
        *out = name.size() % 3 == 1 ? report::Value(1.5) : report::Value(name);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
#if defined(FUZZ_TARGET_fr3)
    report::Report r;
    QString err;
    if (!report::ReadFr3(bytes, &r, &err)) {
        if (err.isEmpty()) fault("refused without a message");
        return 0;
    }
    report::Report again;
    if (!report::ReadFr3(report::WriteFr3(r), &again, &err)) fault("a saved template does not read again");
    if (again.pages.size() != r.pages.size()) fault("a saved template lost pages");
#elif defined(FUZZ_TARGET_expr)
    const QString text = QString::fromUtf8(bytes);
    for (const auto& part : report::SplitMemoText(text)) (void)part;
    QString err;
    auto e = report::Expression::parse(text, &err);
    if (!e) {
        if (err.isEmpty()) fault("refused without a message");
        return 0;
    }
    Values values;
    (void)e->evaluate(values, &err);
    e->visit([](const report::ExprNode&) {});
#endif
    return 0;
}
