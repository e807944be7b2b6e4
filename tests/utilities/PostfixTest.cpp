// postfix() of the helper library, loaded the way the calculator loads it.
#include "common/ProgramFolder.h"
#include "mydll/Postfix.h"

#include <QLibrary>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// The helper library is loaded once per suite from the program folder, and both entry points are
// resolved. SetUp fails each test when either symbol is missing, so a failed load is reported
// instead of calling through a null pointer.
class Postfix : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QLibrary adds the platform's file prefix and suffix to the bare name mydll.
        library = new QLibrary(ProgramFolder() + QStringLiteral("mydll"));
        ASSERT_TRUE(library->load()) << library->errorString().toStdString();
        calculate = reinterpret_cast<PostfixFunc>(library->resolve("postfix"));
        sized = reinterpret_cast<PostfixSizedFunc>(library->resolve("postfix_s"));
    }
    static void TearDownTestSuite()
    {
        // Runs after the last test of the suite. library is reset to null so a later suite starts
        // clean.
        library->unload();
        delete library;
        library = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(calculate, nullptr);
        ASSERT_NE(sized, nullptr);
    }

    // Runs postfix() on a 256-byte window of a larger guarded block and
    // checks that nothing beyond the window was touched.
    static std::string run(const std::string& expression, int* status = nullptr)
    {
        // The block is PostfixResultSize bytes plus 64 guard bytes, all filled with '#'. Any
        // changed guard byte shows a write beyond the size postfix() is given.
        std::array<char, PostfixResultSize + 64> block;
        block.fill('#');
        const int rc = calculate(expression.c_str(), block.data());
        if (status)
            *status = rc;
        for (std::size_t i = PostfixResultSize; i < block.size(); ++i)
            EXPECT_EQ(block[i], '#') << "written past the buffer at " << i;
        // The terminating zero must lie within the first PostfixResultSize bytes. Without it an
        // empty string is returned, so the caller's comparison fails as well.
        const void* end = std::memchr(block.data(), '\0', PostfixResultSize);
        EXPECT_NE(end, nullptr) << "answer not terminated inside the buffer";
        return end ? std::string(block.data()) : std::string();
    }

    static inline QLibrary* library = nullptr;
    static inline PostfixFunc calculate = nullptr;
    static inline PostfixSizedFunc sized = nullptr;
};

struct Case {
    const char* expression;
    const char* answer; // exact answer, or the start of the error text
};

TEST_F(Postfix, ComputesWellFormedExpressions)
{
    // The answers show the output format: 15 significant digits (10/3 → 3.33333333333333), no
    // trailing zeros, 0.1+0.2 printed as 0.3, and exponent form from 1e+16.
    const Case cases[] = {
        {"1+2*(4-3)+6/5", "4.2"},
        {"2^3^2", "512"},      // right-associative power
        {"-2^2", "-4"},        // sign binds looser than power
        {"(-2)^2", "4"},
        {"2^-1", "0.5"},
        {"2*-3", "-6"},
        {"--3", "3"},
        {"+5", "5"},
        {"3-2-1", "0"},        // left-associative
        {"8/4/2", "1"},
        {"1.5e3+1", "1501"},
        {"1E-3*1000", "1"},
        {"2e+2", "200"},
        {"0.1+0.2", "0.3"},
        {".5*2", "1"},
        {"5.", "5"},
        {"1,5+1", "2.5"},      // a comma as decimal separator
        {" 1 +\t2 ", "3"},
        {"((((1))))", "1"},
        {"10/3", "3.33333333333333"},
        {"-0*1", "0"},
        {"1e-400", "0"},       // below the smallest double: zero
        {"00000000000000000000000000000000000001", "1"},
        {"1e15*10", "1e+16"},
    };
    for (const Case& c : cases) {
        // status starts at -1 so that a value left untouched fails. Success is 0.
        int status = -1;
        EXPECT_EQ(run(c.expression, &status), c.answer) << c.expression;
        EXPECT_EQ(status, 0) << c.expression;
    }
}

TEST_F(Postfix, ReportsMalformedExpressionsAndArithmeticFaults)
{
    // Positions count characters from 1; in 1+2) the stray ')' is the fourth character. Exponent
    // errors point one past the last character read: 1e → 3. Overflow while reading a number names
    // the number's start (1e400 → 1). Arithmetic faults and end-of-text errors carry no position.
    const Case cases[] = {
        {"", "Error: empty expression"},
        {"   ", "Error: empty expression"},
        {"1+", "Error: unexpected end of expression"},
        {"-", "Error: unexpected end of expression"},
        {"(1+2", "Error: missing ')'"},
        {"1+2)", "Error: unbalanced ')' at position 4"},
        {"*3", "Error: operand expected before '*' at position 1"},
        {"()", "Error: operand expected before ')' at position 2"},
        {"1^^2", "Error: operand expected before '^' at position 3"},
        {"1 2", "Error: operator expected before '2' at position 3"},
        {"2(3)", "Error: operator expected before '(' at position 2"},
        {"1..2", "Error: operator expected before '.' at position 3"},
        {"1e", "Error: malformed exponent at position 3"},
        {"1e+", "Error: malformed exponent at position 4"},
        {"E5", "Error: unexpected character 'E' at position 1"},
        {".", "Error: malformed number at position 1"},
        {"abc", "Error: unexpected character 'a' at position 1"},
        {"1+\x01", "Error: unexpected character byte 0x01 at position 3"},
        {"1+\xff", "Error: unexpected character byte 0xFF at position 3"},
        {"1/0", "Error: division by zero"},
        {"1/(2-2)", "Error: division by zero"},
        {"0^-1", "Error: division by zero"},
        {"1e308*10", "Error: overflow"},
        {"2^1024", "Error: overflow"},
        {"1e400", "Error: overflow at position 1"},
        {"(-8)^0.5", "Error: result is not a real number"},
    };
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(run(c.expression, &status), c.answer) << c.expression;
        // Every error returns status 1.
        EXPECT_EQ(status, 1) << c.expression;
    }
}

TEST_F(Postfix, HandlesHugeInputsWithoutRecursionOrOverrun)
{
    std::string sum;
    // A million copies of 1+ make about two million characters. The sum must come out exact, and
    // the 200000-deep parentheses below need an evaluator that does not recurse per level.
    for (int i = 0; i < 1000000; ++i)
        sum += "1+";
    sum += "1";
    EXPECT_EQ(run(sum), "1000001");

    const std::string nested = std::string(200000, '(') + "7" + std::string(200000, ')');
    EXPECT_EQ(run(nested), "7");
    EXPECT_EQ(run(std::string(200000, '(') + "7"), "Error: missing ')'");
    // 100000 minus signs cancel in pairs, and an even count leaves +1.
    EXPECT_EQ(run(std::string(100000, '-') + "1"), "1");

    // A 10000-digit integer exceeds the double range and overflows. A long fraction or a large
    // negative exponent underflows to 0 instead of failing.
    EXPECT_EQ(run(std::string(10000, '9')), "Error: overflow at position 1");
    EXPECT_EQ(run("0." + std::string(10000, '0') + "1"), "0");
    EXPECT_EQ(run("1e" + std::string(5000, '9')), "Error: overflow at position 1");
    EXPECT_EQ(run("1e-" + std::string(5000, '9')), "0");

    // A fault far into a long text names its position.
    std::string longBad;
    // 50000 copies of 1+ fill 100000 characters, so the x sits at position 100001.
    for (int i = 0; i < 50000; ++i)
        longBad += "1+";
    EXPECT_EQ(run(longBad + "x"), "Error: unexpected character 'x' at position 100001");
}

TEST_F(Postfix, SizedVariantNeverWritesPastTheGivenSize)
{
    // postfix_s cuts its answer to size-1 bytes plus the terminator. Examples: 246 with size 4 is
    // three characters and the zero; "Error: " with size 8 is seven. Size 1 leaves only the
    // terminator, and size 0 writes nothing.
    struct SizeCase {
        const char* expression;
        std::size_t size;
        const char* expected; // nullptr: nothing may be written
    } cases[] = {
        {"1/0", 0, nullptr},
        {"1/0", 1, ""},
        {"1/0", 8, "Error: "},
        {"123456*2", 4, "246"},
        {"1+1", 256, "2"},
    };
    for (const SizeCase& c : cases) {
        std::array<char, 300> block;
        block.fill('#');
        sized(c.expression, block.data(), c.size);
        // Checks every byte from the given size onward, which for size 0 means the whole block.
        for (std::size_t i = c.size; i < block.size(); ++i) {
            ASSERT_EQ(block[i], '#') << c.expression << " size " << c.size << " byte " << i;
        }
        if (c.expected) {
            EXPECT_STREQ(block.data(), c.expected);
        }
    }
    // Null arguments are answered, not crashed on.
    std::array<char, PostfixResultSize> buffer{};
    // A null expression is treated as empty. A null buffer still yields the status: 0 for a valid
    // expression, 1 for an error.
    calculate(nullptr, buffer.data());
    EXPECT_STREQ(buffer.data(), "Error: empty expression");
    EXPECT_EQ(calculate("1+1", nullptr), 0);
    EXPECT_EQ(sized("1/0", nullptr, 10), 1);
}

} // namespace
