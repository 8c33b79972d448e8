#include "scene/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kx::scene {
namespace {

class ExpressionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        expressionState().variables.fill(0);
        expressionState().random = nullptr;
    }
    void TearDown() override { expressionState().random = nullptr; }
};

struct Case {
    const char* text;  // already prepared
    double value;
    ExpressionError error;
};

// Text in, value and final error state out. Values are compared to the last bit of float64
// except where the case goes through a transcendental function.
TEST_F(ExpressionTest, TextGivesValue) {
    using E = ExpressionError;
    const Case cases[] = {
        // numbers
        {"7", 7, E::None},
        {"1.5", 1.5, E::None},
        {"1.", 1, E::None},
        {"2E3", 2000, E::None},
        {".5", 1, E::UnknownName},    // numbers start with a digit
        {"1.5E-3", 1, E::BadNumber},  // an exponent has no sign, so 1.5E does not convert
        {"1E", 1, E::BadNumber},
        {"1.2.3", 1, E::BadNumber},
        {"1E5000", 0, E::None},  // infinite: the range rule
        {"1E5000>1", 1, E::None},
        // precedence and association
        {"1+2*3^2", 19, E::None},
        {"1<2+3", 1, E::None},
        {"2^3^2", 64, E::None},
        {"1-2-3", -4, E::None},
        {"8/2/2", 2, E::None},
        {"2<=2>=1", 1, E::None},
        {"1=1&0|1", 1, E::None},
        {"1%1", 0, E::None},
        {"1%0", 1, E::None},
        {"3>2=1", 1, E::None},  // = binds tighter than >: 3 > (2 = 1)
        // an operator where an operand is expected stands for 0
        {"2*-3", -3, E::None},
        {"-2^2", -4, E::None},
        {"2^-1", 0, E::None},
        {"+5", 5, E::None},
        // an unknown character drops the operand behind it
        {"2A", 2, E::None},
        {"2(5)", 2, E::None},
        {"1+2A*3", 7, E::None},
        // names and functions
        {"PI", M_PI, E::None},
        {"SIN(30)", 0.5, E::None},
        {"SIN30", 1, E::UnknownName},
        {"COS(60)", 0.5, E::None},
        {"TAN(45)", 1, E::None},
        {"DEG(180)", M_PI, E::None},
        {"ATAN(1)", M_PI / 4, E::None},
        {"ABS(0-3)", 3, E::None},
        {"INT(0-2.7)", -2, E::None},
        {"FRAC(0-2.75)", -0.75, E::None},
        {"SIGN(0-4)", -1, E::None},
        {"SIGN(0)", 0, E::None},
        {"NOT(0)", 1, E::None},
        {"NOT(3)", 0, E::None},
        {"SQRT(16)", 4, E::None},
        {"EXP(0)", 1, E::None},
        {"LN(1)", 0, E::None},
        {"FAC(5)", 120, E::None},
        {"FAC(2.5)", 2, E::None},  // halves round to even
        {"FAC(3.5)", 24, E::None},
        {"FAC(0)", 0, E::None},
        {"FAC(0-3)", -3, E::None},
        {"FAC(1E18)", 0, E::None},  // infinite after a few hundred factors, then the range rule
        {"SIN", 0, E::None},        // the argument is the operand at the end of the text: 0
        {"FOO", 1, E::UnknownName},
        {"A==B", 1, E::UnknownName},  // the second = starts an empty name
        // parentheses
        {"(1+2)*3", 9, E::None},
        {"((2))", 2, E::None},
        {"(1+2", 1, E::MissingClose},
        {")", 1, E::UnexpectedClose},
        {"2+)", 1, E::UnexpectedClose},
        {"()", 1, E::BadNumber},  // the empty part
        // each parenthesised part clears the error state; each operation checks it
        {"(1E)+(2)", 3, E::None},
        {"(1E)+2", 1, E::BadNumber},
        {"SIN(1E)", std::sin(M_PI / 180), E::BadNumber},
        // the range rule: tiny, huge and undefined values give 0
        {"1/0", 0, E::None},
        {"0^2", 0, E::None},
        {"0^0", 0, E::None},
        {"LN(0-1)", 0, E::None},
        {"1E-50*1E-51", 1, E::BadNumber},
        {"1/1E101", 0, E::None},
        {"(1/1E101)*1E101", 0, E::None},  // the part is 0 before the product
        {"1/1E101*1E101", 1, E::None},    // one text: no rule in between
        {"", 1, E::BadNumber},
    };
    for (const Case& c : cases) {
        const double value = EvaluateExpression(c.text);
        EXPECT_NEAR(value, c.value, 1e-15 * std::max(1.0, std::fabs(c.value))) << c.text;
        EXPECT_EQ(expressionState().error, c.error) << c.text;
    }
}

TEST_F(ExpressionTest, DeepParenthesesCountAsUnclosed) {
    const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
    EXPECT_EQ(EvaluateExpression(deep), 1);
    EXPECT_EQ(expressionState().error, ExpressionError::MissingClose);
    const std::string shallow = std::string(200, '(') + "5" + std::string(200, ')');
    EXPECT_EQ(EvaluateExpression(shallow), 5);
}

TEST_F(ExpressionTest, VariablesAreReadAtEveryEvaluation) {
    const Expression saddle(PrepareExpression("a*b + z"));
    *expressionVariable('A') = 2;
    *expressionVariable('B') = 3;
    EXPECT_EQ(saddle.evaluate(), 6);
    *expressionVariable('z') = 0.5;
    EXPECT_EQ(saddle.evaluate(), 6.5);
    EXPECT_EQ(expressionVariable('['), nullptr);
    EXPECT_EQ(expressionVariable('@'), nullptr);
}

// One draw per RND that is read, dropped operands and failing texts included, and none behind
// the point where an evaluation ends.
TEST_F(ExpressionTest, RandomDrawsFollowTheReading) {
    const struct {
        const char* text;
        int draws;
        double value;
    } cases[] = {
        {"RND", 1, 0.25},       {"RND+RND*RND", 3, 0.25 + 0.25 * 0.25},
        {"2RND", 1, 2},         {"RND+(1E)", 1, 1},
        {"(RND+1E)+(2)", 1, 3}, {"1E+RND+RND", 1, 1},
        {"RND+)+RND", 1, 1},
    };
    int draws = 0;
    expressionState().random = [&] {
        ++draws;
        return 0.25;
    };
    for (const auto& c : cases) {
        draws = 0;
        EXPECT_EQ(EvaluateExpression(c.text), c.value) << c.text;
        EXPECT_EQ(draws, c.draws) << c.text;
    }
}

TEST_F(ExpressionTest, PrepareNormalisesTheText) {
    EXPECT_EQ(PrepareExpression(" sin[ x*360 ]\t+ {1,5}\n"), "SIN(X*360)+(1.5)");
    EXPECT_EQ(PrepareExpression("  "), "");
    // Bytes above 127 are kept as they are, not taken for control characters.
    EXPECT_EQ(PrepareExpression("a\xE9"), "A\xE9");
}

}  // namespace
}  // namespace kx::scene
