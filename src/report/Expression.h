#pragma once
// The bracketed expressions of templates and the conditions of bands:
// a tokenizer, a parser into a small tree and an evaluator. Each render
// evaluates through its own context; nothing here is process-wide.
//
// Syntax (the Pascal-like form templates are written in): numbers, 'text'
// with '' for a quote, #13 character codes, "text", field references
// DataSet."Field" and <DataSet."Field">, <Variable>, names (variables,
// Page#, TotalPages#, Line#, Date, Time, Now, True, False), calls f(a, b),
// + - * / div mod, = <> < > <= >=, and or xor not, parentheses.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace report {

using Value = QVariant;

struct ExprNode {
    enum Kind { Literal, Field, Name, Unary, Binary, Call };
    Kind kind = Literal;
    QString name;    // field, name, operator or function (functions in lower case)
    QString dataSet; // field references
    Value literal;
    std::vector<std::unique_ptr<ExprNode>> args;
    int depth = 1; // levels of the tree below and including this node
    bool isAggregate() const;
};

class EvalContext {
public:
    virtual ~EvalContext() = default;
    // A field of a data set; false with *error set for an unknown set or field.
    virtual bool field(const QString& dataSet, const QString& field, Value* out, QString* error) = 0;
    // Variables and the system names (Page#, Line#...); false when unknown.
    virtual bool name(const QString& name, Value* out) = 0;
    // SUM/COUNT/AVG/MIN/MAX: the running value of this call.
    virtual bool aggregate(const ExprNode& call, Value* out, QString* error);
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

class Expression {
public:
    // nullptr with *error describing the fault (position and what was found).
    static std::shared_ptr<const Expression> parse(const QString& text, QString* error);

    // The value, or an invalid Value with *error set.
    Value evaluate(EvalContext& ctx, QString* error) const;
    const ExprNode& root() const { return *m_root; }
    const QString& text() const { return m_text; }

    // Every node, depth first (for finding aggregates and names).
    template <typename F> void visit(F&& f) const { visitNode(*m_root, f); }

private:
    template <typename F> static void visitNode(const ExprNode& n, F& f)
    {
        f(n);
        for (const auto& a : n.args) visitNode(*a, f);
    }
    QString m_text;
    std::unique_ptr<ExprNode> m_root;
};

// Evaluates one node in a context; used by the renderer for aggregate arguments.
Value EvaluateNode(const ExprNode& node, EvalContext& ctx, QString* error);

// Conversions every part of the engine shares.
double ValueToNumber(const Value& v);
// The integer part, held at the ends of the 64-bit range (0 for not a number).
qlonglong NumberToInteger(double d);
QString ValueToText(const Value& v);
bool ValueToBool(const Value& v);
bool ValueIsNumber(const Value& v);
bool ValueIsDate(const Value& v);
QDateTime ValueToDateTime(const Value& v);
// Days since 30 December 1899, the day fraction for the time.
double DateTimeToSerial(const QDateTime& dt);
QDateTime SerialToDateTime(double serial);
int CompareValues(const Value& a, const Value& b);

// The pieces of a memo text: literal text and [expression] parts. Brackets
// inside quotes or nested brackets do not end an expression.
struct TextPart {
    bool expression = false;
    QString text;
};
std::vector<TextPart> SplitMemoText(const QString& text);

} // namespace report
