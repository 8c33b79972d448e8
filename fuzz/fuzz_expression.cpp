// Expression texts: the translated code must give exactly what reading the text afresh gives (the
// value, the final error state and the number of RND draws). The reference below reads the text
// character by character as the language describes it; any difference aborts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "scene/expression.h"

namespace {

using kx::scene::Expression;
using kx::scene::ExpressionError;
using kx::scene::expressionState;

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr int kMaxNesting = 256;

int draws = 0;

// Yields 1/7, 2/7 and so on up to 6/7, then 0, depending only on the count, so two runs that start
// from draws = 0 see the same sequence.
double draw() {
    ++draws;
    return static_cast<double>(draws % 7) / 7;
}

// Rounds to double and turns tiny, huge, infinite and NaN results into 0. The comparisons are
// negated so that NaN, which fails both, is caught too.
long double finish(long double x) {
    const long double m = std::fabs(x);
    if (!(m > 1e-100L) || !(m < 1e100L)) return 0;
    return static_cast<double>(x);
}

long double degrees(long double x) {
    return x * kPi / 180;
}

// Thrown by climb and caught by evaluate of the same Reference, so it ends one bracket level; the
// enclosing level sees error_ when it next applies an operator.
struct Ended {};

// Evaluates while it parses, with no tree. Each bracket gets its own Reference on a slice of the
// text, and all levels share one error_.
class Reference {
  public:
    Reference(std::string_view text, int nesting, ExpressionError& error)
        : t_(text), nesting_(nesting), error_(error) {}

    long double evaluate() {
        // This reset also runs for inner brackets, so a later bracket can clear an earlier error:
        // ")+(1)" gives 2 with no error.
        error_ = ExpressionError::None;
        if (t_.empty()) {
            error_ = ExpressionError::BadNumber;
            return 1;
        }
        try {
            return finish(climb(primary(), 0));
        } catch (const Ended&) {
            return 1;
        }
    }

  private:
    struct Op {
        char kind;  // 0 end, '?' unknown, 'G' >=, 'L' <=, or the character
        int precedence;
        std::size_t length;
    };

    // Only peeks; climb advances pos_ by the returned length.
    Op op() const {
        if (pos_ >= t_.size()) return {0, 0, 0};
        const char c = t_[pos_];
        const bool eq = pos_ + 1 < t_.size() && t_[pos_ + 1] == '=';
        switch (c) {
            case '>':
                // Each comparison has its own level, with '<' above '>': "1>2<3" is 1>(2<3), which
                // is 0.
                return eq ? Op{'G', 1, 2} : Op{'>', 1, 1};
            case '<':
                return eq ? Op{'L', 2, 2} : Op{'<', 2, 1};
            case '=':
                return {'=', 3, 1};
            case '&':
            case '|':
                return {c, 4, 1};
            case '%':
                return {c, 5, 1};
            case '+':
            case '-':
                return {c, 6, 1};
            case '*':
            case '/':
                return {c, 7, 1};
            case '^':
                return {c, 8, 1};
            default:
                // Two operands side by side act as an operator of zero length that binds tightest.
                // The right one is still evaluated, with its draws and errors, but apply keeps the
                // left: "2*3(4)" is 6.
                return {'?', 127, 0};
        }
    }

    // Both operands are already computed, so '&' and '|' do not short-circuit and RND draws on
    // either side count. '%' is exclusive or.
    static long double apply(char k, long double a, long double b) {
        switch (k) {
            case 'G':
                return a >= b;
            case '>':
                return a > b;
            case 'L':
                return a <= b;
            case '<':
                return a < b;
            case '=':
                return a == b;
            case '&':
                return a != 0 && b != 0;
            case '|':
                return a != 0 || b != 0;
            case '%':
                return (a != 0) != (b != 0);
            case '+':
                return a + b;
            case '-':
                return a - b;
            case '*':
                return a * b;
            case '/':
                return a / b;
            case '^':
                // A negative base gives NaN even for whole exponents, so "(-2)^2" ends as 0 in
                // finish.
                return std::exp(b * std::log(a));
            default:
                return a;
        }
    }

    // Rounds first, so 2.5 becomes 2 under the default ties-to-even mode. Zero gives 0, not 1, and
    // negatives give their rounded value. The loop stops once the product overflows to infinity.
    static long double factorial(long double x) {
        const long double n = std::nearbyint(x);
        if (!(n >= 1)) return n == 0 ? 0 : n;
        long double p = 1;
        for (long double k = n; k >= 1 && std::isfinite(p); k -= 1)
            p *= k;
        return p;
    }

    static bool function(std::string_view name, long double x, long double& y) {
        if (name == "ABS")
            y = std::fabs(x);
        else if (name == "ATAN")
            y = std::atan(x);
        else if (name == "COS")
            y = std::cos(degrees(x));
        else if (name == "DEG")
            y = degrees(x);
        else if (name == "FAC")
            y = factorial(x);
        else if (name == "FRAC")
            y = x - std::trunc(x);
        else if (name == "EXP")
            y = std::exp(x);
        else if (name == "INT")
            y = std::trunc(x);
        else if (name == "LN")
            y = std::log(x);
        else if (name == "NOT")
            y = x == 0;
        else if (name == "SIGN")
            y = x > 0 ? 1 : (x < 0 ? -1 : 0);
        else if (name == "SIN")
            y = std::sin(degrees(x));
        else if (name == "SQRT")
            y = std::sqrt(x);
        else if (name == "TAN")
            y = std::sin(degrees(x)) / std::cos(degrees(x));
        else
            return false;
        return true;
    }

    static bool isFunction(std::string_view name) {
        long double unused;
        return function(name, 0, unused);
    }

    long double fail(ExpressionError e) {
        error_ = e;
        return 1;
    }

    long double primary() {
        if (pos_ >= t_.size()) return 0;
        const char c = t_[pos_];
        if (c == '(') {
            std::size_t close = pos_ + 1;
            for (int depth = 1; close < t_.size(); ++close) {
                if (t_[close] == '(') ++depth;
                if (t_[close] == ')' && --depth == 0) break;
            }
            // The outermost level has nesting 0, so 256 nested brackets are accepted and the next
            // one fails. Skipping to the end leaves no text for climb to go on with.
            if (close >= t_.size() || nesting_ >= kMaxNesting) {
                pos_ = t_.size();
                return fail(ExpressionError::MissingClose);
            }
            const std::string_view inner = t_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
            // The inner value passes through finish, so a bracket rounds to double where the
            // surrounding arithmetic stays in long double.
            return Reference(inner, nesting_ + 1, error_).evaluate();
        }
        if (c == ')') {
            ++pos_;
            return fail(ExpressionError::UnexpectedClose);
        }
        // A missing operand reads as 0 and the sign stays in the text for op, which is how "-3"
        // becomes 0-3. Hence "2*-3" is 2*0-3, or -3.
        if (std::strchr("*+-/^", c) != nullptr) return 0;
        if (c >= '0' && c <= '9') {
            // The run takes no sign, so "1E-5" stops after "1E" and is a bad number.
            std::size_t end = pos_;
            while (end < t_.size() &&
                   ((t_[end] >= '0' && t_[end] <= '9') || t_[end] == '.' || t_[end] == 'E'))
                ++end;
            std::string run(t_.substr(pos_, end - pos_));
            pos_ = end;
            // Digits, an optional point and digits, an optional E with digits.
            std::size_t k = run.find_first_not_of("0123456789");
            if (k != std::string::npos && run[k] == '.') k = run.find_first_not_of("0123456789", k + 1);
            if (k != std::string::npos) {
                if (run[k] != 'E' || k + 1 == run.size() ||
                    run.find_first_not_of("0123456789", k + 1) != std::string::npos)
                    return fail(ExpressionError::BadNumber);
            }
            return std::strtold(run.c_str(), nullptr);
        }
        // Digits belong to a name once it has begun, so "SIN30" is one unknown name while
        // "SIN(30)" is a call.
        std::size_t end = pos_;
        while (end < t_.size() && std::strchr("%&()*+-/<=>^|", t_[end]) == nullptr)
            ++end;
        const std::string_view name = t_.substr(pos_, end - pos_);
        pos_ = end;
        // The name must be checked before primary() reads the argument, since that moves pos_ and
        // may draw. The argument is a single primary, so "SIN(30)^2" squares the sine.
        if (isFunction(name)) {
            long double y = 0;
            function(name, primary(), y);
            return y;
        }
        if (name == "PI") return kPi;
        if (name == "RND") return draw();
        if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
            return expressionState().variables[name[0] - 'A'];
        return fail(ExpressionError::UnknownName);
    }

    // Precedence climbing: applies operators of at least minPrecedence to left. In "2+3*4" the '*'
    // outranks '+', so right grows from 3 to 12 before the sum gives 14. Equal levels group from
    // the left: "2^3^2" is 64.
    long double climb(long double left, int minPrecedence) {
        for (;;) {
            const Op o = op();
            if (o.kind == 0 || o.precedence < minPrecedence) return left;
            pos_ += o.length;
            long double right = primary();
            for (Op next = op(); next.kind != 0 && next.precedence > o.precedence; next = op())
                right = climb(right, o.precedence + 1);
            left = apply(o.kind, left, right);
            // Tested only after an operator is applied, so a lone failing operand returns its 1
            // without throwing.
            if (error_ != ExpressionError::None) throw Ended{};
        }
    }

    std::string_view t_;
    std::size_t pos_ = 0;
    int nesting_;
    ExpressionError& error_;
};

// Compares bits, so 0 and -0 differ and identical NaNs match.
bool sameValue(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text =
        kx::scene::PrepareExpression(std::string_view(reinterpret_cast<const char*>(data), size));
    // A is -7.5 and Z is 17.5 in steps of 1, so the letters differ, cover both signs and are never
    // 0.
    for (std::size_t letter = 0; letter < 26; ++letter)
        expressionState().variables[letter] = static_cast<double>(letter) - 7.5;
    expressionState().random = draw;

    draws = 0;
    const Expression translated(text);
    const double ours = translated.evaluate();
    const ExpressionError ourError = expressionState().error;
    const int ourDraws = draws;

    // The count restarts so the reference draws the same values; its error goes to a local, apart
    // from the state saved above.
    draws = 0;
    ExpressionError error = ExpressionError::None;
    const double reference = static_cast<double>(Reference(text, 0, error).evaluate());
    if (!sameValue(ours, reference) || ourError != error || ourDraws != draws) std::abort();
    return 0;
}
