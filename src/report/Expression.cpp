/*
 * Parses report expressions into ExprNode trees and evaluates them against an EvalContext, and
 * holds the value conversions and comparisons the evaluator relies on. Expression::parse runs a
 * Lexer that turns the text into a token vector ending in an End token, then a recursive-descent
 * Parser builds the tree by precedence: or/xor, and, not, relations, additive, multiplicative,
 * unary, primary. Lexer, Parser and evaluator all report errors by throwing EvalFailure, which
 * parse and EvaluateNode catch and turn into an error string and an empty result. Evaluation asks
 * the context for fields, names and aggregates before falling back to built-in names and
 * CallFunction. SplitMemoText separately cuts memo text into literal runs and bracketed expression
 * parts.
 */
#include "report/Expression.h"

#include "report/ScriptFunctions.h"

#include "common/PublicU.h"
#include "report/ReportLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {

// Built once on first use. Call names are lowercased by the parser, so matching these lowercase
// names is in effect case-insensitive.
const QStringList& aggregateNames()
{
    static const QStringList names = {QStringLiteral("sum"), QStringLiteral("count"), QStringLiteral("avg"),
                                      QStringLiteral("min"), QStringLiteral("max")};
    return names;
}

// The one exception type used for parse and evaluation errors. Only Expression::parse and
// EvaluateNode catch it.
struct EvalFailure {
    QString message;
};

// ---------------------------------------------------------------- tokens

struct Token {
    enum Type { End, Number, String, Ident, Field, AngleName, Op, LParen, RParen, Comma };
    Type type = End;
    QString text;    // identifier, operator, string value, field name
    QString dataSet; // field references
    // Holds the value of a Number token. isInteger is true for hex literals and for decimal
    // literals with no fraction and no exponent. primary uses it to decide whether to store a
    // qlonglong.
    double number = 0;
    bool isInteger = false;
    // Index of the token's first character. Parser::fail adds one to it to report a 1-based
    // position.
    int pos = 0;
};

// Every character at or above 0x80 counts, even one that is not a letter, so any non-ASCII text
// can appear in a name.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80; }

class Lexer {
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    // Always ends with an End token at the string's length, which Parser::next relies on.
    // operandExpected is true where the previous token leaves an operand slot open. Only there can
    // '<' start an angle reference, so "a < b" keeps '<' as an operator.
    std::vector<Token> run()
    {
        std::vector<Token> out;
        // An expression starts with an operand, so a leading "<Name>" is read as a reference.
        bool operandExpected = true;
        while (true) {
            skipSpace();
            Token t;
            t.pos = m_i;
            if (m_i >= m_s.size()) {
                out.push_back(t);
                break;
            }
            const QChar c = m_s[m_i];
            // A leading dot counts only before a digit, so ".5" is a number but a lone "." reaches
            // op() and fails.
            if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
                number(&t);
            } else if (c == QLatin1Char('$') && m_i + 1 < m_s.size() && isHex(m_s[m_i + 1])) {
                ++m_i;
                const int start = m_i;
                while (m_i < m_s.size() && isHex(m_s[m_i])) ++m_i;
                t.type = Token::Number;
                t.number = double(m_s.mid(start, m_i - start).toLongLong(nullptr, 16));
                t.isInteger = true;
            } else if (c == QLatin1Char('\'') || (c == QLatin1Char('#') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
                pascalString(&t);
            } else if (c == QLatin1Char('"')) {
                t.type = Token::String;
                t.text = quoted(QLatin1Char('"'));
            } else if (c == QLatin1Char('<') && operandExpected && angleReference(&t)) {
                // <DataSet."Field"> or <Variable>
            } else if (isIdentStart(c)) {
                identifierOrField(&t);
            } else if (c == QLatin1Char('(')) {
                t.type = Token::LParen;
                ++m_i;
            } else if (c == QLatin1Char(')')) {
                t.type = Token::RParen;
                ++m_i;
            } else if (c == QLatin1Char(',')) {
                t.type = Token::Comma;
                ++m_i;
            } else {
                op(&t);
            }
            // Numbers, names, fields and ')' close the operand slot. Word operators such as "and"
            // reopen it, like symbolic operators do.
            operandExpected = t.type == Token::Op || t.type == Token::LParen || t.type == Token::Comma ||
                              (t.type == Token::Ident && isWordOperator(t.text));
            out.push_back(t);
        }
        return out;
    }

    // Compared case-insensitively, so "AND" and "Mod" also count.
    static bool isWordOperator(const QString& s)
    {
        static const QStringList ops = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("xor"),
                                        QStringLiteral("not"), QStringLiteral("div"), QStringLiteral("mod")};
        return ops.contains(s.toLower());
    }

private:
    static bool isHex(QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); }

    void skipSpace()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
    }

    // Reports the position after the current index. For the lexer this is where scanning stopped.
    [[noreturn]] void fail(const QString& what) const
    {
        throw EvalFailure{QStringLiteral("%1 at position %2").arg(what).arg(m_i + 1)};
    }

    // The fraction is taken only when a digit follows the dot. The exponent is taken only when
    // digits follow 'e' and its optional sign, so "2e" lexes as 2 followed by the name e. For
    // example "1.5e-3" gives 0.0015 with isInteger false.
    void number(Token* t)
    {
        const int start = m_i;
        bool integer = true;
        while (m_i < m_s.size() && m_s[m_i].isDigit()) ++m_i;
        if (m_i < m_s.size() && m_s[m_i] == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit()) {
            integer = false;
            ++m_i;
            while (m_i < m_s.size() && m_s[m_i].isDigit()) ++m_i;
        }
        if (m_i < m_s.size() && (m_s[m_i] == QLatin1Char('e') || m_s[m_i] == QLatin1Char('E'))) {
            int j = m_i + 1;
            if (j < m_s.size() && (m_s[j] == QLatin1Char('+') || m_s[j] == QLatin1Char('-'))) ++j;
            if (j < m_s.size() && m_s[j].isDigit()) {
                integer = false;
                m_i = j;
                while (m_i < m_s.size() && m_s[m_i].isDigit()) ++m_i;
            }
        }
        t->type = Token::Number;
        t->number = m_s.mid(start, m_i - start).toDouble();
        t->isInteger = integer;
    }

    // Expects m_i at the opening quote and leaves it after the closing one. 'it''s' yields it's.
    // Reaching the end of the string throws "unterminated text".
    QString quoted(QChar q)
    {
        QString out;
        ++m_i;
        while (true) {
            if (m_i >= m_s.size()) fail(QStringLiteral("unterminated text"));
            if (m_s[m_i] == q) {
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
                    out += q;
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return out;
            }
            out += m_s[m_i++];
        }
    }

    // 'abc'#13#10'def' is one text.
    void pascalString(Token* t)
    {
        // Joins quoted pieces and #N character codes until a character that is neither, so a space
        // between pieces ends the text.
        t->type = Token::String;
        while (m_i < m_s.size()) {
            if (m_s[m_i] == QLatin1Char('\'')) {
                t->text += quoted(QLatin1Char('\''));
            } else if (m_s[m_i] == QLatin1Char('#') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit()) {
                ++m_i;
                const int start = m_i;
                while (m_i < m_s.size() && m_s[m_i].isDigit()) ++m_i;
                // #13 appends the character with code 13.
                t->text += QChar(m_s.mid(start, m_i - start).toInt());
            } else {
                break;
            }
        }
    }

    // Consumes identifier characters and at most one trailing '#'.
    QString identifier()
    {
        const int start = m_i;
        while (m_i < m_s.size() && isIdentChar(m_s[m_i])) ++m_i;
        // Page#, TotalPages#, Line#
        if (m_i < m_s.size() && m_s[m_i] == QLatin1Char('#')) ++m_i;
        return m_s.mid(start, m_i - start);
    }

    // Looks ahead past spaces for a dot and then a double quote. Only when both are present is m_i
    // moved, and the token becomes a field. Orders . "Total" gives dataSet Orders and name Total.
    // Otherwise the look-ahead is dropped and the word stays a plain identifier.
    void identifierOrField(Token* t)
    {
        const QString id = identifier();
        // DataSet."Field"
        int j = m_i;
        while (j < m_s.size() && m_s[j].isSpace()) ++j;
        // Requires a character after the dot so that k stays meaningful.
        if (j + 1 < m_s.size() && m_s[j] == QLatin1Char('.')) {
            int k = j + 1;
            while (k < m_s.size() && m_s[k].isSpace()) ++k;
            if (k < m_s.size() && m_s[k] == QLatin1Char('"')) {
                m_i = k;
                t->type = Token::Field;
                t->dataSet = id;
                t->text = quoted(QLatin1Char('"'));
                return;
            }
        }
        t->type = Token::Ident;
        t->text = id;
    }

    // Scans to the first '>' outside double quotes. It gives up without moving m_i on '<', a
    // parenthesis, a single quote or a comma outside quotes, or when no '>' is found, so the
    // caller can still lex '<' as an operator.
    bool angleReference(Token* t)
    {
        // Find the closing '>' of <Name>, <Set."Field"> or <Set.Field>.
        int j = m_i + 1;
        bool inQuote = false;
        while (j < m_s.size()) {
            const QChar c = m_s[j];
            if (c == QLatin1Char('"')) inQuote = !inQuote;
            else if (!inQuote && c == QLatin1Char('>')) break;
            else if (!inQuote && (c == QLatin1Char('<') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
                                  c == QLatin1Char('\'') || c == QLatin1Char(','))) return false;
            ++j;
        }
        if (j >= m_s.size()) return false;
        const QString inner = m_s.mid(m_i + 1, j - m_i - 1).trimmed();
        // "<>" has empty content. It is rejected here and then lexes as the not-equal operator.
        if (inner.isEmpty()) return false;
        // Splits at the first dot. <Orders."Total"> and <Orders.Total> both give field Total of
        // Orders. A name with no dot, or with a dot in front, becomes AngleName.
        const int dot = inner.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            QString field = inner.mid(dot + 1).trimmed();
            if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
                field = field.mid(1, field.size() - 2);
            t->type = Token::Field;
            t->dataSet = inner.left(dot).trimmed();
            t->text = field;
        } else {
            t->type = Token::AngleName;
            t->text = inner;
        }
        m_i = j + 1;
        return true;
    }

    // Two-character operators are tried first so "<=" is not split into '<' and '='. mid() near
    // the end just returns fewer characters.
    void op(Token* t)
    {
        static const char* two[] = {"<>", "<=", ">=", "==", "!=", "&&", "||"};
        t->type = Token::Op;
        for (const char* o : two) {
            if (m_s.mid(m_i, 2) == QLatin1String(o)) {
                t->text = QLatin1String(o);
                m_i += 2;
                return;
            }
        }
        const QChar c = m_s[m_i];
        if (QStringLiteral("+-*/=<>").contains(c)) {
            t->text = c;
            ++m_i;
            return;
        }
        fail(QStringLiteral("unexpected character '%1'").arg(c));
    }

    // A reference, so the text must outlive the lexer. In parse, the caller's string does.
    const QString& m_s;
    int m_i = 0;
};

// ---------------------------------------------------------------- parser

class Parser {
public:
    explicit Parser(std::vector<Token> t) : m_t(std::move(t)) {}

    // After the top expression the next token must be End. "1 2" fails with "unexpected '2' at
    // position 3".
    std::unique_ptr<ExprNode> parseAll()
    {
        auto n = orExpr();
        if (peek().type != Token::End) fail(QStringLiteral("unexpected '%1'").arg(describe(peek())));
        return n;
    }

private:
    const Token& peek() const { return m_t[m_p]; }
    // Returns the current token and advances, but never past the last token. Because run always
    // appends End, extra calls at the end keep returning End.
    Token next() { return m_t[m_p < m_t.size() - 1 ? m_p++ : m_p]; }
    bool isWord(const char* w) const
    {
        // Keywords are matched only against Ident tokens, case-insensitively.
        return peek().type == Token::Ident && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char* o) const { return peek().type == Token::Op && peek().text == QLatin1String(o); }

    static QString describe(const Token& t)
    {
        switch (t.type) {
        case Token::End: return QStringLiteral("end of expression");
        case Token::LParen: return QStringLiteral("(");
        case Token::RParen: return QStringLiteral(")");
        case Token::Comma: return QStringLiteral(",");
        case Token::String: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        case Token::Number: return QString::number(t.number);
        case Token::Field: return t.dataSet + QStringLiteral(".\"") + t.text + QLatin1Char('"');
        default: return t.text;
        }
    }

    // Positions refer to the token under the cursor. Callers step m_p back first when the
    // offending token was already consumed.
    [[noreturn]] void fail(const QString& what) const
    {
        throw EvalFailure{QStringLiteral("%1 at position %2").arg(what).arg(peek().pos + 1)};
    }

    // Evaluating, visiting and freeing the tree recurse once per level, so
    // both the parser's own recursion and the tree's depth are bounded: a
    // chain of terms (1+1+1...) is as deep as it is long.
    [[noreturn]] void tooDeep() const
    {
        fail(QStringLiteral("the expression is nested more than %1 levels deep").arg(limits::ExpressionDepth));
    }
    // Counts the nesting of orExpr, prefix not and prefix sign calls. The destructor undoes the
    // count as each call returns, including during exception unwinding.
    struct Deeper {
        explicit Deeper(Parser* p) : m_p(p)
        {
            if (++m_p->m_depth > limits::ExpressionDepth) m_p->tooDeep();
        }
        ~Deeper() { --m_p->m_depth; }
        Parser* m_p;
    };
    // The node's depth is one more than its deeper child. This check catches long left-leaning
    // chains that never recurse in the parser.
    std::unique_ptr<ExprNode> binary(const QString& op, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b)
    {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Binary;
        n->name = op;
        n->depth = qMax(a->depth, b->depth) + 1;
        if (n->depth > limits::ExpressionDepth) tooDeep();
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }
    std::unique_ptr<ExprNode> unaryNode(const QString& op, std::unique_ptr<ExprNode> arg)
    {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Unary;
        n->name = op;
        n->depth = arg->depth + 1;
        if (n->depth > limits::ExpressionDepth) tooDeep();
        n->args.push_back(std::move(arg));
        return n;
    }

    // Lowest precedence, left-associative. "||" is renamed to "or" so eval sees a single spelling.
    // The guard sits here because every parenthesis and call argument re-enters orExpr.
    std::unique_ptr<ExprNode> orExpr()
    {
        Deeper guard(this);
        auto left = andExpr();
        while (isWord("or") || isWord("xor") || isOp("||")) {
            QString op = next().text.toLower();
            if (op == QLatin1String("||")) op = QStringLiteral("or");
            left = binary(op, std::move(left), andExpr());
        }
        return left;
    }
    // Binds tighter than or: "a or b and c" is a or (b and c). "&&" becomes "and".
    std::unique_ptr<ExprNode> andExpr()
    {
        auto left = notExpr();
        while (isWord("and") || isOp("&&")) {
            next();
            left = binary(QStringLiteral("and"), std::move(left), notExpr());
        }
        return left;
    }
    // Repeated prefixes such as "not not x" recurse, so each level is guarded. The operand is a
    // whole relation, so "not a = b" is not (a = b).
    std::unique_ptr<ExprNode> notExpr()
    {
        if (isWord("not")) {
            next();
            Deeper guard(this);
            return unaryNode(QStringLiteral("not"), notExpr());
        }
        return relation();
    }
    // Relations chain left to right: "1 < 2 < 3" is (1 < 2) < 3. The aliases are normalised to "="
    // and "<>".
    std::unique_ptr<ExprNode> relation()
    {
        auto left = additive();
        while (peek().type == Token::Op &&
               (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">=") || isOp("==") || isOp("!="))) {
            QString op = next().text;
            if (op == QLatin1String("==")) op = QStringLiteral("=");
            if (op == QLatin1String("!=")) op = QStringLiteral("<>");
            left = binary(op, std::move(left), additive());
        }
        return left;
    }
    // Left-associative: "10 - 3 - 2" is (10 - 3) - 2 = 5.
    std::unique_ptr<ExprNode> additive()
    {
        auto left = multiplicative();
        while (isOp("+") || isOp("-")) {
            const QString op = next().text;
            left = binary(op, std::move(left), multiplicative());
        }
        return left;
    }
    // div and mod are lowercased so eval compares one spelling.
    std::unique_ptr<ExprNode> multiplicative()
    {
        auto left = unary();
        while (isOp("*") || isOp("/") || isWord("div") || isWord("mod")) {
            const QString op = next().text.toLower();
            left = binary(op, std::move(left), unary());
        }
        return left;
    }
    // A sign binds tighter than '*': "-2 * 3" is (-2) * 3. A 'not' met here goes to notExpr, so
    // its operand again spans a whole relation.
    std::unique_ptr<ExprNode> unary()
    {
        if (isOp("-") || isOp("+")) {
            const QString op = next().text;
            Deeper guard(this);
            return unaryNode(op, unary());
        }
        if (isWord("not")) return notExpr();
        return primary();
    }
    std::unique_ptr<ExprNode> primary()
    {
        const Token t = next();
        auto n = std::make_unique<ExprNode>();
        switch (t.type) {
        case Token::Number:
            n->kind = ExprNode::Literal;
            // Integers below 9e15 are stored as qlonglong. That bound is under 2^53, so the double
            // still held the exact integer. Larger or fractional literals stay double.
            if (t.isInteger && std::abs(t.number) < 9e15) n->literal = qlonglong(t.number);
            else n->literal = t.number;
            return n;
        case Token::String:
            n->kind = ExprNode::Literal;
            n->literal = t.text;
            return n;
        case Token::Field:
            n->kind = ExprNode::Field;
            n->dataSet = t.dataSet;
            n->name = t.text;
            return n;
        case Token::AngleName:
            n->kind = ExprNode::Name;
            n->name = t.text;
            return n;
        // A name followed by '(' is a call whose name is lowercased. Empty argument lists are
        // allowed. The depth is one more than the deepest argument.
        case Token::Ident:
            if (peek().type == Token::LParen) {
                next();
                n->kind = ExprNode::Call;
                n->name = t.text.toLower();
                if (peek().type != Token::RParen) {
                    while (true) {
                        n->args.push_back(orExpr());
                        if (peek().type == Token::Comma) {
                            next();
                            continue;
                        }
                        break;
                    }
                }
                if (peek().type != Token::RParen) fail(QStringLiteral("')' expected, found '%1'").arg(describe(peek())));
                next();
                for (const auto& a : n->args) n->depth = qMax(n->depth, a->depth + 1);
                if (n->depth > limits::ExpressionDepth) tooDeep();
                return n;
            }
            // A word operator where an operand belongs, as in "1 + and". The cursor steps back so
            // the error points at that word.
            if (Lexer::isWordOperator(t.text)) {
                --m_p;
                fail(QStringLiteral("operand expected, found '%1'").arg(t.text));
            }
            // A bare word becomes a Name, resolved only during evaluation.
            n->kind = ExprNode::Name;
            n->name = t.text;
            return n;
        // Parentheses add no node and only group the inner expression.
        case Token::LParen: {
            auto inner = orExpr();
            if (peek().type != Token::RParen) fail(QStringLiteral("')' expected, found '%1'").arg(describe(peek())));
            next();
            return inner;
        }
        default:
            // Steps back so the position shows the token that did not fit, e.g. ")". At End the
            // cursor has not moved.
            if (m_p > 0 && t.type != Token::End) --m_p;
            fail(QStringLiteral("operand expected, found '%1'").arg(describe(t)));
        }
    }

    std::vector<Token> m_t;
    size_t m_p = 0;
    int m_depth = 0;
};

// ---------------------------------------------------------------- evaluation

bool isIntegral(const Value& v)
{
    const auto id = v.typeId();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::ULongLong ||
           id == QMetaType::Long || id == QMetaType::Short;
}

// '+' concatenates when either side is text: 'a' + 1 gives "a1". A date plus a number adds days.
// Two integers add exactly unless the sum overflows, in which case it is computed in double.
Value arithmetic(const QString& op, const Value& a, const Value& b)
{
    if (op == QLatin1String("+")) {
        const bool aText = a.typeId() == QMetaType::QString, bText = b.typeId() == QMetaType::QString;
        if (aText || bText) return ValueToText(a) + ValueToText(b);
        if (ValueIsDate(a) && !ValueIsDate(b)) return SerialToDateTime(DateTimeToSerial(ValueToDateTime(a)) + ValueToNumber(b));
        qlonglong r = 0;
        if (isIntegral(a) && isIntegral(b) && !__builtin_add_overflow(a.toLongLong(), b.toLongLong(), &r)) return r;
        return ValueToNumber(a) + ValueToNumber(b);
    }
    if (op == QLatin1String("-")) {
        // Date minus date gives the difference in days as a double, e.g. serial 3.5 minus serial
        // 1.0 gives 2.5. Date minus number moves the date back.
        if (ValueIsDate(a) && ValueIsDate(b)) return DateTimeToSerial(ValueToDateTime(a)) - DateTimeToSerial(ValueToDateTime(b));
        if (ValueIsDate(a)) return SerialToDateTime(DateTimeToSerial(ValueToDateTime(a)) - ValueToNumber(b));
        qlonglong r = 0;
        if (isIntegral(a) && isIntegral(b) && !__builtin_sub_overflow(a.toLongLong(), b.toLongLong(), &r)) return r;
        return ValueToNumber(a) - ValueToNumber(b);
    }
    if (op == QLatin1String("*")) {
        // Integers stay integers until they overflow; then the product is a float.
        qlonglong r = 0;
        if (isIntegral(a) && isIntegral(b) && !__builtin_mul_overflow(a.toLongLong(), b.toLongLong(), &r)) return r;
        return ValueToNumber(a) * ValueToNumber(b);
    }
    // Always a double: 7 / 2 gives 3.5. A zero divisor throws.
    if (op == QLatin1String("/")) {
        const double d = ValueToNumber(b);
        if (d == 0) throw EvalFailure{QStringLiteral("division by zero")};
        return ValueToNumber(a) / d;
    }
    // div and mod first truncate both sides toward zero: 7.9 div 2 is 7 div 2, which is 3. The
    // remainder keeps the dividend's sign, so -7 mod 2 is -1.
    const qlonglong x = NumberToInteger(ValueToNumber(a)), y = NumberToInteger(ValueToNumber(b));
    if (y == 0) throw EvalFailure{QStringLiteral("division by zero")};
    if (y == -1) { // the one quotient that overflows: the lowest integer divided by -1
        if (op != QLatin1String("div")) return qlonglong(0);
        return x == std::numeric_limits<qlonglong>::min() ? Value(-double(x)) : Value(-x);
    }
    return op == QLatin1String("div") ? x / y : x % y;
}

// Recursive, one call per tree level. Errors are thrown as EvalFailure and caught by EvaluateNode.
Value eval(const ExprNode& n, EvalContext& ctx)
{
    QString err;
    switch (n.kind) {
    case ExprNode::Literal: return n.literal;
    case ExprNode::Field: {
        Value v;
        if (!ctx.field(n.dataSet, n.name, &v, &err)) throw EvalFailure{err};
        return v;
    }
    // The context is asked first, so a name it knows shadows the constants, date/time names and
    // zero-argument functions below.
    case ExprNode::Name: {
        Value v;
        if (ctx.name(n.name, &v)) return v;
        const QString lower = n.name.toLower();
        if (lower == QLatin1String("true")) return true;
        if (lower == QLatin1String("false")) return false;
        if (lower == QLatin1String("null") || lower == QLatin1String("nil")) return Value();
        if (lower == QLatin1String("date")) return ctx.now().date();
        if (lower == QLatin1String("time")) return ctx.now().time();
        if (lower == QLatin1String("now")) return ctx.now();
        if (CallFunction(lower, {}, &v, &err)) return v;
        throw EvalFailure{QStringLiteral("unknown name '%1'").arg(n.name)};
    }
    // 'not' on an integer is the bitwise complement (not 0 gives -1); on anything else it is
    // logical. Negating the lowest integer switches to double. Unary plus returns the operand as
    // it is.
    case ExprNode::Unary: {
        const Value a = eval(*n.args[0], ctx);
        if (n.name == QLatin1String("not")) {
            if (isIntegral(a)) return ~a.toLongLong();
            return !ValueToBool(a);
        }
        if (n.name == QLatin1String("-"))
            return isIntegral(a) && a.toLongLong() != std::numeric_limits<qlonglong>::min() ? Value(-a.toLongLong()) : Value(-ValueToNumber(a));
        return a;
    }
    case ExprNode::Binary: {
        const QString& op = n.name;
        // An integer left side makes these bitwise, with the right side truncated to an integer: 6
        // and 3 gives 2. Otherwise they are logical and short-circuit, so in "false and X" X is
        // never evaluated, and the result is the right side's truth value.
        if (op == QLatin1String("and") || op == QLatin1String("or") || op == QLatin1String("xor")) {
            const Value a = eval(*n.args[0], ctx);
            if (isIntegral(a)) {
                const qlonglong x = a.toLongLong(), y = NumberToInteger(ValueToNumber(eval(*n.args[1], ctx)));
                return op == QLatin1String("and") ? (x & y) : op == QLatin1String("or") ? (x | y) : (x ^ y);
            }
            const bool x = ValueToBool(a);
            if (op == QLatin1String("and") && !x) return false;
            if (op == QLatin1String("or") && x) return true;
            const bool y = ValueToBool(eval(*n.args[1], ctx));
            return op == QLatin1String("xor") ? (x != y) : y;
        }
        // Relations and arithmetic evaluate both sides, left first.
        const Value a = eval(*n.args[0], ctx);
        const Value b = eval(*n.args[1], ctx);
        if (op == QLatin1String("=")) return CompareValues(a, b) == 0;
        if (op == QLatin1String("<>")) return CompareValues(a, b) != 0;
        if (op == QLatin1String("<")) return CompareValues(a, b) < 0;
        if (op == QLatin1String(">")) return CompareValues(a, b) > 0;
        if (op == QLatin1String("<=")) return CompareValues(a, b) <= 0;
        if (op == QLatin1String(">=")) return CompareValues(a, b) >= 0;
        return arithmetic(op, a, b);
    }
    // Aggregates go to the context with the unevaluated node. IIF evaluates only the chosen
    // branch. Other calls evaluate all arguments left to right before CallFunction runs.
    case ExprNode::Call: {
        Value v;
        if (n.isAggregate()) {
            if (!ctx.aggregate(n, &v, &err)) throw EvalFailure{err};
            return v;
        }
        if (n.name == QLatin1String("iif")) {
            if (n.args.size() != 3) throw EvalFailure{QStringLiteral("IIF needs three arguments")};
            return ValueToBool(eval(*n.args[0], ctx)) ? eval(*n.args[1], ctx) : eval(*n.args[2], ctx);
        }
        QList<Value> args;
        for (const auto& a : n.args) args.append(eval(*a, ctx));
        if (!CallFunction(n.name, args, &v, &err)) throw EvalFailure{err};
        return v;
    }
    }
    // Reached only for a kind not handled above; yields an invalid Value.
    return {};
}

} // namespace

bool ExprNode::isAggregate() const { return kind == Call && aggregateNames().contains(name); }

// This version always fails with a message such as "SUM is not available here".
bool EvalContext::aggregate(const ExprNode& call, Value*, QString* error)
{
    *error = QStringLiteral("%1 is not available here").arg(call.name.toUpper());
    return false;
}

// The length limit is checked before lexing. On success the result keeps both the source text and
// the tree. On any failure it is null, and error is set when it is non-null.
std::shared_ptr<const Expression> Expression::parse(const QString& text, QString* error)
{
    if (text.size() > limits::ExpressionLength) {
        if (error) *error = QStringLiteral("the expression has %1 characters; at most %2").arg(text.size()).arg(limits::ExpressionLength);
        return nullptr;
    }
    try {
        Lexer lexer(text);
        Parser parser(lexer.run());
        auto e = std::make_shared<Expression>();
        e->m_text = text;
        e->m_root = parser.parseAll();
        return e;
    } catch (const EvalFailure& f) {
        if (error) *error = f.message;
        return nullptr;
    }
}

// Evaluates the root tree built by parse.
Value Expression::evaluate(EvalContext& ctx, QString* error) const { return EvaluateNode(*m_root, ctx, error); }

// Catches evaluation errors and other std::exception types thrown during evaluation. In that case
// it returns an invalid Value and sets error when non-null.
Value EvaluateNode(const ExprNode& node, EvalContext& ctx, QString* error)
{
    try {
        return eval(node, ctx);
    } catch (const EvalFailure& f) {
        if (error) *error = f.message;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
    }
    return {};
}

// ---------------------------------------------------------------- conversions

qlonglong NumberToInteger(double d)
{
    if (!std::isfinite(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<qlonglong>::max();
    if (d <= -9.2e18) return std::numeric_limits<qlonglong>::min();
    return qlonglong(d);
}

// Bool counts as a number, so true converts to 1 in arithmetic.
bool ValueIsNumber(const Value& v)
{
    const auto id = v.typeId();
    return isIntegral(v) || id == QMetaType::Double || id == QMetaType::Float || id == QMetaType::Bool;
}

bool ValueIsDate(const Value& v)
{
    const auto id = v.typeId();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

// Counts days from the base date in the code, with the time as a day fraction. Day 2 at 18:00
// gives 2.75. Before the base, the fraction is subtracted, so day -1 at 06:00 gives -1.25, which
// SerialToDateTime maps back the same way.
double DateTimeToSerial(const QDateTime& dt)
{
    static const QDate base(1899, 12, 30);
    const double days = double(base.daysTo(dt.date()));
    const double frac = dt.time().isValid() ? dt.time().msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return days >= 0 ? days + frac : days - frac;
}

// The integral part is split off by magnitude so the fraction is never negative. Days are clamped
// to ten million either way, and the modulo keeps the milliseconds below one day.
QDateTime SerialToDateTime(double serial)
{
    static const QDate base(1899, 12, 30);
    const double days = std::floor(std::abs(serial)) * (serial < 0 ? -1 : 1);
    const double frac = std::abs(serial - days);
    const QDate d = base.addDays(std::clamp<qlonglong>(NumberToInteger(days), -10'000'000, 10'000'000));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(std::llround(frac * 86400000.0)) % 86400000));
}

// A date becomes midnight, and a lone time is placed on the serial base date. Text is tried as ISO
// and then three fixed patterns; if all fail, the result is invalid. Numbers are read as serials,
// and any other type gives an invalid QDateTime.
QDateTime ValueToDateTime(const Value& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("yyyy-M-d H:mm:ss"));
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-M-d")), QTime(0, 0));
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy/M/d")), QTime(0, 0));
        return dt;
    }
    default:
        if (ValueIsNumber(v)) return SerialToDateTime(v.toDouble());
        return {};
    }
}

double ValueToNumber(const Value& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    if (ValueIsDate(v)) return DateTimeToSerial(ValueToDateTime(v));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
        if (v.toString().trimmed().isEmpty()) return 0;
        throw ConversionError(v.toString());
    }
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().trimmed().toDouble();
    return v.toDouble();
}

// Text is true when it reads "true" in any case or parses to a non-zero number. "False", "abc" and
// "0" are all false.
bool ValueToBool(const Value& v)
{
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (s.toDouble() != 0);
    }
    return ValueToNumber(v) != 0;
}

// Booleans print as True/False and doubles through FloatToStr. A date-time exactly at midnight
// prints as a date alone.
QString ValueToText(const Value& v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(v.toDouble());
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("H:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
    }
    default: return v.toString();
    }
}

// A null side compares as empty text: null against "" gives 0, and null against 5 compares "" with
// "5". In that branch the raw QString::compare result is returned, and eval uses only its sign.
int CompareValues(const Value& a, const Value& b)
{
    const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
    if (aNull || bNull) {
        const QString x = aNull ? QString() : ValueToText(a), y = bNull ? QString() : ValueToText(b);
        return x.compare(y);
    }
    auto asNumber = [](const Value& v, double* d) {
        if (ValueIsNumber(v) || ValueIsDate(v)) {
            *d = ValueToNumber(v);
            return true;
        }
        bool ok = false;
        *d = v.toString().trimmed().toDouble(&ok);
        return ok;
    };
    const bool aText = a.typeId() == QMetaType::QString, bText = b.typeId() == QMetaType::QString;
    double x = 0, y = 0;
    // Numeric comparison applies unless both sides are text and both convert. 10 against "9" gives
    // 1, but "10" against "9" compares as text and gives -1.
    if (!(aText && bText) && asNumber(a, &x) && asNumber(b, &y)) return x < y ? -1 : (x > y ? 1 : 0);
    const int c = ValueToText(a).compare(ValueToText(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Splits memo text into literal runs and bracketed expressions, with the expression parts flagged
// true and stored without their brackets. Nested brackets are counted, and brackets inside single
// or double quotes are ignored. "Total [a+[b]] end" gives "Total ", the expression "a+[b]", and "
// end".
std::vector<TextPart> SplitMemoText(const QString& text)
{
    std::vector<TextPart> parts;
    QString literal;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        if (text[i] != QLatin1Char('[')) {
            literal += text[i++];
            continue;
        }
        // Find the matching ']' outside quotes, counting nested brackets.
        int depth = 0;
        int j = i;
        QChar quote;
        for (; j < n; ++j) {
            const QChar c = text[j];
            // Inside quotes, only the matching quote character matters. Brackets there do not
            // count.
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
            else if (c == QLatin1Char('[')) ++depth;
            else if (c == QLatin1Char(']') && --depth == 0) break;
        }
        if (j >= n) { // no closing bracket: plain text
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            parts.push_back({false, literal});
            literal.clear();
        }
        // Literal text gathered so far is flushed first, so the parts keep their order in the
        // text.
        parts.push_back({true, text.mid(i + 1, j - i - 1)});
        i = j + 1;
    }
    if (!literal.isEmpty()) parts.push_back({false, literal});
    return parts;
}

} // namespace report
