// Entry points are added by the features that use them (the calculator's
// postfix, the data manager's quiet script run).
#define MYDLL_EXPORT extern "C" __attribute__((visibility("default")))

#include "Postfix.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

// ---------------------------------------------------------------------------
// Calculator: the expression is turned into postfix order with an operator
// stack and then evaluated on a value stack. Neither step recurses, so any
// nesting depth and any length of input is handled without risk to the
// caller's stack; every fault ends in an error text, never in an exception
// crossing the C boundary.
namespace {

// Each binary operator's value is its own character, so an input character converts straight to
// Op; Neg and Open never come from that conversion.
enum class Op : char { Add = '+', Sub = '-', Mul = '*', Div = '/', Pow = '^', Neg = 'n', Open = '(' };

// value is meaningful only for numbers, op only for operators.
struct Item { // one element of the postfix sequence
    bool isNumber;
    double value;
    Op op;
};

// Open gets 0 but is never compared, because the popping loops stop at an Open.
int precedence(Op op)
{
    switch (op) {
    case Op::Add:
    case Op::Sub:
        return 1;
    case Op::Mul:
    case Op::Div:
        return 2;
    case Op::Neg: // -2^2 is -(2^2), -2*3 is (-2)*3
        return 3;
    case Op::Pow:
        return 4;
    case Op::Open:
        return 0;
    }
    return 0;
}

// Only Pow is ever tested here, as the incoming operator is always binary: for 2^3^2 the second ^
// does not pop the first, giving 2^(3^2) = 512.
bool rightAssociative(Op op) { return op == Op::Pow || op == Op::Neg; }

struct Failure {
    std::string text;
};

// Positions are reported 1-based.
std::string at(std::size_t pos) { return " at position " + std::to_string(pos + 1); }

// Printable ASCII is shown quoted; any other byte as two hex digits.
std::string describeChar(unsigned char c)
{
    if (c >= 0x20 && c < 0x7f)
        return std::string("'") + char(c) + "'";
    static const char hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number with optional fraction ("." or "," as separator,
// whichever the caller's regional settings use) and optional exponent.
double readNumber(const char* s, std::size_t& pos)
{
    const std::size_t start = pos;
    std::string text;
    bool digits = false;
    // Digits may come before or after the separator, so "5", "5." and ".5" all count, while a lone
    // "." does not.
    while (isDigit(s[pos])) {
        text += s[pos++];
        digits = true;
    }
    if (s[pos] == '.' || s[pos] == ',') {
        text += '.';
        ++pos;
        while (isDigit(s[pos])) {
            text += s[pos++];
            digits = true;
        }
    }
    if (!digits)
        throw Failure{"malformed number" + at(start)};
    // An exponent needs at least one digit after its optional sign; "2e" and "2e+" fail at the
    // position after it.
    if (s[pos] == 'e' || s[pos] == 'E') {
        text += 'e';
        ++pos;
        if (s[pos] == '+' || s[pos] == '-')
            text += s[pos++];
        if (!isDigit(s[pos]))
            throw Failure{"malformed exponent" + at(pos)};
        while (isDigit(s[pos]))
            text += s[pos++];
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The magnitude counts the integer digits, or minus the zeros after the point: "123.4" gives
    // 3, "0.001" gives -2, and the exponent is added, so "1e400" gives 401 (overflow) and "1e-400"
    // gives -399 (returned as 0).
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide by the decimal
        // magnitude of the text, which an underflow cannot reach.
        long long magnitude = 0;
        const std::size_t e = text.find('e');
        const std::string mantissa = text.substr(0, e);
        const std::size_t point = mantissa.find('.');
        const std::size_t firstNonZero = mantissa.find_first_not_of("0.");
        if (firstNonZero == std::string::npos)
            return 0.0;
        const std::size_t intEnd = point == std::string::npos ? mantissa.size() : point;
        magnitude = firstNonZero < intEnd ? (long long)(intEnd - firstNonZero) : -(long long)(firstNonZero - intEnd - 1);
        if (e != std::string::npos) {
            // The exponent text may itself be huge; clamp while reading.
            long long exp = 0;
            std::size_t i = e + 1;
            const bool negative = text[i] == '-';
            if (text[i] == '+' || text[i] == '-')
                ++i;
            // Reading stops once the exponent reaches 100000, far beyond any double, so the sign
            // of the magnitude is already decided.
            for (; i < text.size() && exp < 100000; ++i)
                exp = exp * 10 + (text[i] - '0');
            magnitude += negative ? -exp : exp;
        }
        if (magnitude > 0)
            throw Failure{"overflow" + at(start)};
        return 0.0;
    }
    if (ec != std::errc() || end != text.data() + text.size())
        throw Failure{"malformed number" + at(start)};
    return value;
}

void popOperator(std::vector<Op>& ops, std::vector<Item>& out)
{
    out.push_back(Item{false, 0.0, ops.back()});
    ops.pop_back();
}

// A shunting-yard pass: "2+3*4" yields 2 3 4 * +. expectOperand alternates between operands and
// operators, so misplaced tokens are reported where they stand.
std::vector<Item> toPostfix(const char* s)
{
    std::vector<Item> out;
    std::vector<Op> ops;
    bool expectOperand = true;
    // Separates input of only blanks ("empty expression") from input that stops after an operator
    // ("unexpected end").
    bool any = false;
    std::size_t pos = 0;
    for (;;) {
        while (s[pos] == ' ' || s[pos] == '\t')
            ++pos;
        const char c = s[pos];
        if (c == '\0')
            break;
        any = true;
        if (expectOperand) {
            if (isDigit(c) || c == '.' || c == ',') {
                out.push_back(Item{true, readNumber(s, pos), Op::Add});
                expectOperand = false;
                continue;
            }
            if (c == '(') {
                ops.push_back(Op::Open);
            } else if (c == '-') {
                // Unary minus is pushed without popping; its precedence 3 lets a following ^ bind
                // tighter and a following * pop it first.
                ops.push_back(Op::Neg);
            } else if (c == '+') {
                // a leading plus changes nothing
            } else if (c == ')' || c == '*' || c == '/' || c == '^') {
                throw Failure{"operand expected before " + describeChar(c) + at(pos)};
            } else {
                throw Failure{"unexpected character " + describeChar(c) + at(pos)};
            }
            ++pos;
            continue;
        }
        // expecting an operator or a closing parenthesis
        if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
            const Op op = Op(c);
            // Pops the stronger or equal left-associative operators already stacked, stopping at
            // an open parenthesis.
            while (!ops.empty() && ops.back() != Op::Open
                   && (precedence(ops.back()) > precedence(op)
                       || (precedence(ops.back()) == precedence(op) && !rightAssociative(op))))
                popOperator(ops, out);
            ops.push_back(op);
            expectOperand = true;
        } else if (c == ')') {
            while (!ops.empty() && ops.back() != Op::Open)
                popOperator(ops, out);
            if (ops.empty())
                throw Failure{"unbalanced ')'" + at(pos)};
            // Discards the matching Open; expectOperand stays false, since a closed group is an
            // operand.
            ops.pop_back();
        } else if (isDigit(c) || c == '.' || c == ',' || c == '(') {
            throw Failure{"operator expected before " + describeChar(c) + at(pos)};
        } else {
            throw Failure{"unexpected character " + describeChar(c) + at(pos)};
        }
        ++pos;
    }
    if (!any)
        throw Failure{"empty expression"};
    if (expectOperand)
        throw Failure{"unexpected end of expression"};
    // Any Open still stacked at the end has no ')'.
    while (!ops.empty()) {
        if (ops.back() == Op::Open)
            throw Failure{"missing ')'"};
        popOperator(ops, out);
    }
    return out;
}

// Relies on toPostfix's alternation check, so each operator finds its operands on the stack and
// one value remains at the end.
double evaluate(const std::vector<Item>& items)
{
    std::vector<double> stack;
    stack.reserve(items.size());
    for (const Item& item : items) {
        if (item.isNumber) {
            stack.push_back(item.value);
            continue;
        }
        if (item.op == Op::Neg) {
            stack.back() = -stack.back();
            continue;
        }
        const double b = stack.back();
        stack.pop_back();
        const double a = stack.back();
        double r = 0;
        switch (item.op) {
        case Op::Add:
            r = a + b;
            break;
        case Op::Sub:
            r = a - b;
            break;
        case Op::Mul:
            r = a * b;
            break;
        case Op::Div:
            if (b == 0)
                throw Failure{"division by zero"};
            r = a / b;
            break;
        case Op::Pow:
            // 0 raised to a negative power would give infinity; it is reported as division by zero
            // instead.
            if (a == 0 && b < 0)
                throw Failure{"division by zero"};
            r = std::pow(a, b);
            break;
        default:
            break;
        }
        // E.g. (-8)^0.5 gives NaN, and 1e308*10 gives infinity.
        if (std::isnan(r))
            throw Failure{"result is not a real number"};
        if (std::isinf(r))
            throw Failure{"overflow"};
        stack.back() = r;
    }
    return stack.back();
}

std::string formatNumber(double v)
{
    // Comparing equal to zero also catches -0.0, which is replaced by +0.0.
    if (v == 0)
        v = 0; // no "-0"
    char text[64];
    // 15 significant digits, so 0.1+0.2 prints as "0.3".
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15);
    if (ec != std::errc())
        throw Failure{"result cannot be shown"};
    return std::string(text, end);
}

// Copies text into the caller's buffer, cut to its size, always terminated.
void put(char* result, std::size_t size, const std::string& text)
{
    // A null or zero-length buffer receives nothing.
    if (!result || size == 0)
        return;
    // Keeps room for the terminator: with size 4, "Error: x" becomes "Err".
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(result, text.data(), n);
    result[n] = '\0';
}

// Returns 0 only when a number was formatted; every failure, allocation failure on huge input
// included, becomes an "Error: " text with status 1.
int calculate(const char* expression, char* result, std::size_t size)
{
    std::string answer;
    int status = 1;
    try {
        if (!expression)
            throw Failure{"empty expression"};
        answer = formatNumber(evaluate(toPostfix(expression)));
        status = 0;
    } catch (const Failure& f) {
        answer = "Error: " + f.text;
    } catch (const std::bad_alloc&) {
        answer = "Error: expression too large";
    } catch (...) {
        answer = "Error: expression cannot be evaluated";
    }
    put(result, size, answer);
    return status;
}

} // namespace

MYDLL_EXPORT int MYDLL_CALL postfix(const char* expression, char* result)
{
    // Assumes the caller's buffer holds PostfixResultSize bytes.
    return calculate(expression, result, PostfixResultSize);
}

MYDLL_EXPORT int MYDLL_CALL postfix_s(const char* expression, char* result, std::size_t size)
{
    return calculate(expression, result, size);
}
