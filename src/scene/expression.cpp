#include "scene/expression.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kx::scene {

// The binary operators and the functions, in one list each, so that every one of them gets its
// own instruction (and the operators a second one with a constant right operand).
// clang-format off
#define KX_EXPRESSION_OPERATORS(X) \
    X(GreaterEqual) X(Greater) X(LessEqual) X(Less) X(Equal) X(And) X(Or) X(Xor) X(Add) X(Sub) X(Mul) X(Div) X(Pow)
#define KX_EXPRESSION_FUNCTIONS(X) \
    X(Abs) X(Atan) X(Cos) X(Deg) X(Fac) X(Frac) X(Exp) X(Int) X(Ln) X(Not) X(Sign) X(Sin) X(Sqrt) X(Tan)
// clang-format on

// Postfix code: each instruction pops its operands and pushes one value.
enum class Expression::Op : std::uint8_t {
    Constant,        // push value
    Variable,        // push the shared variable `index`
    Random,          // push one RND draw
    DropRight,       // a b := a (an unknown operator: its operand is read and dropped)
    Finish,          // x := x after the range rule, rounded to float64 (the end of a text)
    FailAfterDraws,  // draw `index` RND values and push 1 (a text whose evaluation failed)
#define KX_BINARY(name) name, name##Constant,  // a b := a op b;  a := a op value
    KX_EXPRESSION_OPERATORS(KX_BINARY)
#undef KX_BINARY
#define KX_FUNCTION(name) name,  // x := f(x)
    // clang-format off
    KX_EXPRESSION_FUNCTIONS(KX_FUNCTION)
// clang-format on
#undef KX_FUNCTION
};

namespace {

using Op = Expression::Op;
using Instruction = Expression::Instruction;

constexpr long double kPi = 3.141592653589793238462643383279502884L;
// Deeper parentheses count as unclosed, so no text can exhaust the native stack.
constexpr int kMaxNesting = 256;

struct FunctionName {
    std::string_view name;
    Op function;
};

constexpr FunctionName kFunctions[] = {
    {"ABS", Op::Abs},   {"ATAN", Op::Atan}, {"COS", Op::Cos},   {"DEG", Op::Deg}, {"FAC", Op::Fac},
    {"FRAC", Op::Frac}, {"EXP", Op::Exp},   {"INT", Op::Int},   {"LN", Op::Ln},   {"NOT", Op::Not},
    {"SIGN", Op::Sign}, {"SIN", Op::Sin},   {"SQRT", Op::Sqrt}, {"TAN", Op::Tan},
};

struct OperatorToken {
    enum Kind { None, Known, Unknown } kind;  // None: the end of the text; Unknown: not consumed
    Op op;
    int precedence;
    std::size_t length;
};

OperatorToken operatorAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return {OperatorToken::None, Op::Constant, 0, 0};
    const bool equalsNext = pos + 1 < text.size() && text[pos + 1] == '=';
    auto known = [](Op op, int precedence, std::size_t length = 1) {
        return OperatorToken{OperatorToken::Known, op, precedence, length};
    };
    switch (text[pos]) {
        case '>':
            return equalsNext ? known(Op::GreaterEqual, 1, 2) : known(Op::Greater, 1);
        case '<':
            return equalsNext ? known(Op::LessEqual, 2, 2) : known(Op::Less, 2);
        case '=':
            return known(Op::Equal, 3);
        case '&':
            return known(Op::And, 4);
        case '|':
            return known(Op::Or, 4);
        case '%':
            return known(Op::Xor, 5);
        case '+':
            return known(Op::Add, 6);
        case '-':
            return known(Op::Sub, 6);
        case '*':
            return known(Op::Mul, 7);
        case '/':
            return known(Op::Div, 7);
        case '^':
            return known(Op::Pow, 8);
        default:
            return {OperatorToken::Unknown, Op::Constant, 127, 0};
    }
}

// The instruction of a binary operator with a constant right operand.
Op withConstantRight(Op op) {
    return static_cast<Op>(static_cast<std::uint8_t>(op) + 1);
}

// Characters that end a name.
bool endsName(char c) {
    return std::string_view("%&()*+-/<=>^|").find(c) != std::string_view::npos;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

long double degrees(long double x) {
    return x * kPi / 180;
}

long double factorial(long double x) {
    const long double n = std::nearbyint(x);  // halves to even in the default rounding mode
    if (!(n >= 1)) return n == 0 ? 0 : n;
    long double product = 1;
    // Stops once the product is infinite, so a huge argument ends after a few thousand steps.
    for (long double k = n; k >= 1 && std::isfinite(product); k -= 1)
        product *= k;
    return product;
}

inline long double applyFunction(Op f, long double x) {
    switch (f) {
        case Op::Abs:
            return std::fabs(x);
        case Op::Atan:
            return std::atan(x);
        case Op::Cos:
            return std::cos(degrees(x));
        case Op::Deg:
            return degrees(x);
        case Op::Fac:
            return factorial(x);
        case Op::Frac:
            return x - std::trunc(x);
        case Op::Exp:
            return std::exp(x);
        case Op::Int:
            return std::trunc(x);
        case Op::Ln:
            return std::log(x);
        case Op::Not:
            return x == 0 ? 1 : 0;
        case Op::Sign:
            return x > 0 ? 1 : (x < 0 ? -1 : 0);
        case Op::Sin:
            return std::sin(degrees(x));
        case Op::Sqrt:
            return std::sqrt(x);
        case Op::Tan:
            return std::sin(degrees(x)) / std::cos(degrees(x));
        default:
            return x;
    }
}

inline long double applyOperator(Op op, long double a, long double b) {
    switch (op) {
        case Op::GreaterEqual:
            return a >= b ? 1 : 0;
        case Op::Greater:
            return a > b ? 1 : 0;
        case Op::LessEqual:
            return a <= b ? 1 : 0;
        case Op::Less:
            return a < b ? 1 : 0;
        case Op::Equal:
            return a == b ? 1 : 0;
        case Op::And:
            return a != 0 && b != 0 ? 1 : 0;
        case Op::Or:
            return a != 0 || b != 0 ? 1 : 0;
        case Op::Xor:
            return (a != 0) != (b != 0) ? 1 : 0;
        case Op::Add:
            return a + b;
        case Op::Sub:
            return a - b;
        case Op::Mul:
            return a * b;
        case Op::Div:
            return a / b;
        case Op::Pow:
            return std::exp(b * std::log(a));
        default:
            return a;
    }
}

// The range rule of a finished text, then the float64 that a text evaluates to.
long double finish(long double x) {
    const long double magnitude = std::fabs(x);
    if (!(magnitude > 1e-100L) || !(magnitude < 1e100L)) return 0;
    return static_cast<double>(x);
}

// Runs code on a stack with room for it; returns the value left on top.
long double execute(const Instruction* code, std::size_t count, long double* stack) {
    const double* variables = expressionState().variables.data();
    long double* top = stack - 1;
    for (const Instruction* in = code; in != code + count; ++in) {
        switch (in->op) {
            case Op::Constant:
                *++top = in->value;
                break;
            case Op::Variable:
                *++top = variables[in->index];
                break;
            case Op::Random:
                *++top = expressionRandom();
                break;
            case Op::DropRight:
                --top;
                break;
            case Op::Finish:
                *top = finish(*top);
                break;
            case Op::FailAfterDraws:
                for (std::uint32_t k = 0; k < in->index; ++k)
                    expressionRandom();
                *++top = 1;
                break;
#define KX_BINARY(name)                                     \
    case Op::name:                                          \
        top[-1] = applyOperator(Op::name, top[-1], top[0]); \
        --top;                                              \
        break;                                              \
    case Op::name##Constant:                                \
        *top = applyOperator(Op::name, *top, in->value);    \
        break;
                KX_EXPRESSION_OPERATORS(KX_BINARY)
#undef KX_BINARY
#define KX_FUNCTION(name)                     \
    case Op::name:                            \
        *top = applyFunction(Op::name, *top); \
        break;
                KX_EXPRESSION_FUNCTIONS(KX_FUNCTION)
#undef KX_FUNCTION
        }
    }
    return *top;
}

// How many values an instruction leaves on the stack beyond those it takes.
int stackEffect(Op op) {
    switch (op) {
        case Op::Constant:
        case Op::Variable:
        case Op::Random:
        case Op::FailAfterDraws:
            return 1;
        case Op::DropRight:
            return -1;
        case Op::Finish:
            return 0;
#define KX_BINARY(name)      \
    case Op::name:           \
        return -1;           \
    case Op::name##Constant: \
        return 0;
            KX_EXPRESSION_OPERATORS(KX_BINARY)
#undef KX_BINARY
        default:
            return 0;  // the functions
    }
}

// Code that pushes one value.
struct Operand {
    std::vector<Instruction> code;

    static Operand constant(long double value) { return {{Instruction{Op::Constant, 0, value}}}; }
    bool isConstant() const { return code.size() == 1 && code[0].op == Op::Constant; }
    long double constantValue() const { return code[0].value; }
    bool draws() const {
        for (const Instruction& in : code)
            if (in.op == Op::Random || (in.op == Op::FailAfterDraws && in.index > 0)) return true;
        return false;
    }
};

// Appends an instruction, folding it into a constant when its operands are constants.
Operand withInstruction(Operand operand, Instruction in, std::size_t operands) {
    operand.code.push_back(in);
    const std::size_t n = operand.code.size();
    bool constant = n == operands + 1;
    for (std::size_t k = 0; constant && k < operands; ++k)
        constant = operand.code[k].op == Op::Constant;
    if (constant) {
        long double stack[2];
        return Operand::constant(execute(operand.code.data(), n, stack));
    }
    return operand;
}

Operand joined(Operand a, const Operand& b) {
    a.code.insert(a.code.end(), b.code.begin(), b.code.end());
    return a;
}

struct EvaluationEnded {};  // an operation found the error state set

// Translates one text (the whole text or a parenthesised part) by reading it exactly as an
// evaluation would, with code in place of values. `error` is the simulated shared error state.
class Translator {
  public:
    Translator(std::string_view text, int nesting, ExpressionError& error)
        : text_(text), nesting_(nesting), error_(error) {}

    // Also counts the RND draws made while reading, so an enclosing text that fails can repeat them.
    Operand translate(std::uint32_t& draws) {
        error_ = ExpressionError::None;
        if (text_.empty()) {
            error_ = ExpressionError::BadNumber;
            draws = 0;
            return Operand::constant(1);
        }
        try {
            Operand value = climb(primary(), 0);
            draws = draws_;
            return withInstruction(std::move(value), {Op::Finish, 0, 0}, 1);
        } catch (const EvaluationEnded&) {
            draws = draws_;
            return {{Instruction{Op::FailAfterDraws, draws_, 0}}};
        }
    }

  private:
    Operand fail(ExpressionError error) {
        error_ = error;
        return Operand::constant(1);
    }

    Operand primary() {
        if (pos_ >= text_.size()) return Operand::constant(0);
        const char c = text_[pos_];
        if (c == '(') return group();
        if (c == ')') {
            ++pos_;
            return fail(ExpressionError::UnexpectedClose);
        }
        // An operator where an operand belongs: 0, and the operator is read next.
        if (c == '*' || c == '+' || c == '-' || c == '/' || c == '^') return Operand::constant(0);
        if (isDigit(c)) return number();
        return name();
    }

    Operand group() {
        std::size_t close = pos_ + 1;
        for (int depth = 1; close < text_.size(); ++close) {
            if (text_[close] == '(') ++depth;
            if (text_[close] == ')' && --depth == 0) break;
        }
        if (close >= text_.size() || nesting_ >= kMaxNesting) {
            pos_ = text_.size();
            return fail(ExpressionError::MissingClose);
        }
        const std::string_view inner = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        std::uint32_t innerDraws = 0;
        Operand value = Translator(inner, nesting_ + 1, error_).translate(innerDraws);
        draws_ += innerDraws;
        return value;
    }

    Operand number() {
        std::size_t end = pos_;
        while (end < text_.size() && (isDigit(text_[end]) || text_[end] == '.' || text_[end] == 'E'))
            ++end;
        const std::string_view run = text_.substr(pos_, end - pos_);
        pos_ = end;
        long double value = 0;
        if (!convertNumber(run, value)) return fail(ExpressionError::BadNumber);
        return Operand::constant(value);
    }

    // Digits, optionally a point and digits, optionally E and digits (no sign: 1.5E-3 fails).
    static bool convertNumber(std::string_view run, long double& value) {
        std::size_t k = 0;
        auto digits = [&] {
            const std::size_t start = k;
            while (k < run.size() && isDigit(run[k]))
                ++k;
            return k > start;
        };
        digits();
        if (k < run.size() && run[k] == '.') {
            ++k;
            digits();
        }
        if (k < run.size() && run[k] == 'E') {
            ++k;
            if (!digits()) return false;
        }
        if (k != run.size()) return false;
        const auto result = std::from_chars(run.data(), run.data() + run.size(), value);
        if (result.ec == std::errc::result_out_of_range) value = overflows(run) ? HUGE_VALL : 0;
        return true;
    }

    // Whether a valid number beyond the range of long double is too large (else too small):
    // the decimal order of its first non-zero digit plus its exponent.
    static bool overflows(std::string_view run) {
        const std::size_t e = std::min(run.find('E'), run.size());
        long exponent = 0;
        for (std::size_t k = e + 1; k < run.size(); ++k)
            exponent = std::min(exponent * 10 + (run[k] - '0'), 1000000L);
        const std::string_view mantissa = run.substr(0, e);
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t first = mantissa.find_first_not_of("0.");
        if (first == std::string_view::npos) return false;
        const long order =
            first < point ? static_cast<long>(point - first - 1) : -static_cast<long>(first - point);
        return order + exponent > 0;
    }

    Operand name() {
        std::size_t end = pos_;
        while (end < text_.size() && !endsName(text_[end]))
            ++end;
        const std::string_view word = text_.substr(pos_, end - pos_);
        pos_ = end;
        for (const FunctionName& f : kFunctions)
            if (word == f.name) return withInstruction(primary(), {f.function, 0, 0}, 1);
        if (word == "PI") return Operand::constant(kPi);
        if (word == "RND") {
            ++draws_;
            return {{Instruction{Op::Random, 0, 0}}};
        }
        if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z')
            return {{Instruction{Op::Variable, static_cast<std::uint32_t>(word[0] - 'A'), 0}}};
        return fail(ExpressionError::UnknownName);
    }

    // Precedence climbing: a run of operators binding tighter than the current one is
    // translated first; equal precedence associates to the left.
    Operand climb(Operand left, int minPrecedence) {
        for (;;) {
            const OperatorToken op = operatorAt(text_, pos_);
            if (op.kind == OperatorToken::None || op.precedence < minPrecedence) return left;
            pos_ += op.length;
            Operand right = primary();
            for (;;) {
                const OperatorToken next = operatorAt(text_, pos_);
                if (next.kind == OperatorToken::None || next.precedence <= op.precedence) break;
                right = climb(std::move(right), op.precedence + 1);
            }
            left = combine(op, std::move(left), std::move(right));
            if (error_ != ExpressionError::None) throw EvaluationEnded{};
        }
    }

    static Operand combine(const OperatorToken& op, Operand left, const Operand& right) {
        if (op.kind == OperatorToken::Unknown) {
            if (!right.draws()) return left;
            return withInstruction(joined(std::move(left), right), {Op::DropRight, 0, 0}, 2);
        }
        if (right.isConstant() && !left.isConstant())
            return withInstruction(std::move(left), {withConstantRight(op.op), 0, right.constantValue()}, 1);
        return withInstruction(joined(std::move(left), right), {op.op, 0, 0}, 2);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int nesting_;
    ExpressionError& error_;
    std::uint32_t draws_ = 0;  // RND draws read so far, parenthesised parts included
};

std::size_t stackNeeded(const std::vector<Instruction>& code) {
    int height = 0, most = 0;
    for (const Instruction& in : code) {
        height += stackEffect(in.op);
        most = std::max(most, height);
    }
    return static_cast<std::size_t>(most);
}

}  // namespace

std::string PrepareExpression(std::string_view text) {
    std::string prepared;
    prepared.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code <= 32) continue;
        switch (c) {
            case ',':
                prepared += '.';
                break;
            case '[':
            case '{':
                prepared += '(';
                break;
            case ']':
            case '}':
                prepared += ')';
                break;
            default:
                prepared += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return prepared;
}

Expression::Expression(std::string_view prepared) {
    std::uint32_t draws = 0;
    code_ = Translator(prepared, 0, finalError_).translate(draws).code;
    stack_.resize(stackNeeded(code_));
}

double Expression::evaluate() const {
    const long double value = execute(code_.data(), code_.size(), stack_.data());
    expressionState().error = finalError_;
    return static_cast<double>(value);
}

double EvaluateExpression(std::string_view prepared) {
    return Expression(prepared).evaluate();
}

}  // namespace kx::scene
