/*
 * Follows conditional compilation through a stack with one level for each open $IF, and keeps the
 * set of defined names and the switches. apply splits a directive into its name and argument, then
 * handles the conditional ones first, because they must be counted even in skipped text to keep
 * the nesting right. Conditions of $IF and $ELSEIF go through a small recursive parser that yields
 * a number or nothing. Problems are reported to the shared Diagnostics, and finish belongs after
 * the last directive, since it reports the levels still open.
 */
#include "compiler/directives.h"

#include <cctype>
#include <cstdint>
#include <optional>

namespace kx::compiler {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Directives that change nothing in this compiler: modes, string and range switches, linking.
bool accepted(const std::string& name) {
    static const std::unordered_set<std::string> names = {
        "MODE",        "MODESWITCH", "H",         "LONGSTRINGS", "J",        "WRITEABLECONST", "R",
        "RANGECHECKS", "Q",          "OVERFLOWCHECKS", "I",      "IOCHECKS", "APPTYPE",        "COPERATORS",
        "INLINE",      "MACRO",      "NOTES",     "HINTS",       "WARNINGS", "WARN",           "S",
        "STACKFRAMES", "X",          "EXTENDEDSYNTAX", "T",      "TYPEDADDRESS", "V",          "VARSTRINGCHECKS",
        "P",           "OPENSTRINGS", "A",        "ALIGN",       "PACKRECORDS", "PACKENUM",    "Z",
        "MINENUMSIZE", "SMARTLINK",  "OPTIMIZATION", "ASSERTIONS", "C",      "D",              "DEBUGINFO",
        "L",           "LOCALSYMBOLS", "Y",       "REFERENCEINFO", "M",      "MEMORY",         "E",
        "N",           "G",          "O",         "F",           "W",        "U",              "K",
        "CODEPAGE",    "POINTERMATH", "GOTO",     "CALLING",     "ASMMODE",  "FPUTYPE",        "SCOPEDENUMS",
        "B",           "BOOLEVAL",   "INFO",      "MESSAGE",     "NOTE",     "HINT",           "CHECKPOINTER",
        "IMPLICITEXCEPTIONS", "OBJECTCHECKS", "SAFEFPUEXCEPTIONS", "STRINGCHECKS", "INTERFACES",
    };
    return names.count(name) > 0;
}

// A tiny evaluator for $IF: DEFINED(X), UNDEFINED X, NOT, AND, OR, comparisons, integers and
// the version symbols; an unknown name is 0.
class Expression {
  public:
    // Keeps a view of the text and a reference to the set of names, so both must outlive the
    // object. evaluate uses it as a temporary within one statement.
    explicit Expression(std::string_view text, const std::unordered_set<std::string>& defines)
        : s_(text), defines_(defines) {}

    std::optional<int64_t> run() {
        std::optional<int64_t> v = orExpr();
        skip();
        // Text left over after a complete expression makes the whole condition invalid, so "1 2"
        // or "A = B = C" gives no value instead of the value of its first part.
        if (!v || i_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    std::string word() {
        skip();
        size_t b = i_;
        while (i_ < s_.size() && identChar(s_[i_]))
            ++i_;
        return upper(s_.substr(b, i_ - b));
    }
    // Reads a whole word before comparing, so a name such as ORDER is not taken for OR. On a
    // mismatch the position goes back, and the caller can try something else.
    bool keyword(const char* k) {
        skip();
        size_t save = i_;
        if (word() == k) return true;
        i_ = save;
        return false;
    }
    bool symbol(std::string_view sym) {
        skip();
        if (s_.substr(i_, sym.size()) != sym) return false;
        i_ += sym.size();
        return true;
    }
    std::optional<int64_t> orExpr() {
        auto l = andExpr();
        while (l && keyword("OR")) {
            // The right side is parsed even when the left one has settled the result, because the
            // position has to move past it. A failure there fails the whole condition.
            auto r = andExpr();
            if (!r) return r;
            l = (*l != 0 || *r != 0) ? 1 : 0;
        }
        return l;
    }
    std::optional<int64_t> andExpr() {
        auto l = relation();
        while (l && keyword("AND")) {
            auto r = relation();
            if (!r) return r;
            l = (*l != 0 && *r != 0) ? 1 : 0;
        }
        return l;
    }
    std::optional<int64_t> relation() {
        auto l = unary();
        if (!l) return l;
        // The two-character operators are tried first. With "<" ahead of "<=", the text "A <= B"
        // would match "<" and leave "= B", which is no operand.
        for (const char* op : {"<=", ">=", "<>", "=", "<", ">"}) {
            if (!symbol(op)) continue;
            auto r = unary();
            if (!r) return r;
            std::string_view o = op;
            bool t = o == "<=" ? *l <= *r : o == ">=" ? *l >= *r : o == "<>" ? *l != *r
                   : o == "="  ? *l == *r : o == "<"  ? *l < *r   : *l > *r;
            return t ? 1 : 0;
        }
        return l;
    }
    std::optional<int64_t> unary() {
        // Counts the nesting of NOT and brackets, which both recurse through here, so a long run
        // of them ends as an invalid condition and not as a stack overflow.
        if (++depth_ > 64) return std::nullopt;
        std::optional<int64_t> v;
        if (keyword("NOT")) {
            // NOT takes a single operand and binds tighter than a comparison: NOT A = B means (NOT
            // A) = B.
            v = unary();
            if (v) v = *v == 0 ? 1 : 0;
        } else {
            v = primary();
        }
        --depth_;
        return v;
    }
    std::optional<int64_t> primary() {
        skip();
        if (symbol("(")) {
            auto v = orExpr();
            if (!symbol(")")) return std::nullopt;
            return v;
        }
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            int64_t n = 0;
            // Stops before another digit could overflow. The digits left unread then make run
            // reject the condition.
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && n < INT64_MAX / 10)
                n = n * 10 + (s_[i_++] - '0');
            return n;
        }
        std::string w = word();
        if (w.empty()) return std::nullopt;
        if (w == "DEFINED" || w == "UNDEFINED") {
            bool paren = symbol("(");
            std::string name = word();
            if (name.empty() || (paren && !symbol(")"))) return std::nullopt;
            bool d = defines_.count(name) > 0;
            // Both words share one test: for a defined name, DEFINED gives true == true and so 1,
            // while UNDEFINED gives false == true and so 0.
            return (w == "DEFINED") == d ? 1 : 0;
        }
        if (w == "TRUE") return 1;
        if (w == "FALSE") return 0;
        if (w == "FPC_VERSION") return 3;
        if (w == "FPC_RELEASE") return 2;
        if (w == "FPC_PATCH") return 2;
        // The same version as the three numbers above, 3 * 10000 + 2 * 100 + 2, and as the
        // VER3_2_2 name the constructor defines; they have to change together.
        if (w == "FPC_FULLVERSION") return 30202;
        return 0;
    }

    std::string_view s_;
    const std::unordered_set<std::string>& defines_;
    size_t i_ = 0;
    int depth_ = 0;
};

}  // namespace

Directives::Directives(Diagnostics& diags) : diags_(diags) {
    // What Free Pascal 3.2.2 defines on 64-bit Linux in its objfpc mode, as far as portable code
    // asks.
    for (const char* s : {"FPC", "VER3", "VER3_2", "VER3_2_2", "FPC_OBJFPC", "LINUX", "UNIX", "CPU64",
                          "CPUX86_64", "CPUAMD64", "CPUX64", "ENDIAN_LITTLE", "FPC_LITTLE_ENDIAN",
                          "FPC_HAS_TYPE_EXTENDED", "FPC_HAS_TYPE_DOUBLE", "FPC_HAS_TYPE_SINGLE",
                          "FPUX87", "FPC_HAS_FEATURE_DYNARRAYS", "KX"})
        defines_.insert(s);
}

void Directives::open(bool condition, SourcePos pos) {
    bool parent = active();
    // A level inside skipped text is pushed too, so that its own $ENDIF removes it and not the
    // level around it. It stays inactive whatever its condition says.
    stack_.push_back({parent, parent && condition, condition, false, pos});
}

void Directives::otherBranch(bool condition, bool isElse, SourcePos pos) {
    if (stack_.empty()) {
        diags_.error(pos, std::string(isElse ? "$ELSE" : "$ELSEIF") + " without $IF");
        return;
    }
    Level& l = stack_.back();
    if (l.sawElse) diags_.error(pos, "$ELSE after $ELSE");
    l.sawElse = isElse;
    // At most one branch of a level is compiled: after a true $IF, taken is set, so a following
    // $ELSEIF or $ELSE gets take = false even when its condition holds.
    bool take = !l.taken && condition;
    l.active = l.parentActive && take;
    l.taken = l.taken || take;
}

bool Directives::evaluate(std::string_view text, SourcePos pos) {
    std::optional<int64_t> v = Expression(text, defines_).run();
    if (!v) {
        // In skipped text a condition that cannot be evaluated counts as false without a message.
        if (active()) diags_.error(pos, "cannot evaluate the condition '" + std::string(trim(text)) + "'");
        return false;
    }
    return *v != 0;
}

// $IFOPT X+ / X-: the switches this compiler keeps.
bool Directives::option(std::string_view arg) const {
    std::string a = upper(trim(arg));
    if (a == "B+") return switches_.fullBooleanEvaluation;
    if (a == "B-") return !switches_.fullBooleanEvaluation;
    // Any other one-letter switch is taken to be off, so $IFOPT R- holds and $IFOPT R+ does not.
    return a.size() == 2 && a[1] == '-';
}

void Directives::apply(std::string_view text, SourcePos pos) {
    // The name ends at the first character that cannot be part of a word: "R+,Q-" splits into "R"
    // and "+,Q-", and "IF(X)" into "IF" and "(X)".
    size_t n = 0;
    while (n < text.size() && identChar(text[n]))
        ++n;
    std::string name = upper(text.substr(0, n));
    std::string_view arg = text.substr(n);
    std::string argWord = upper(trim(arg));
    size_t sp = argWord.find_first_of(" \t\r\n");
    if (sp != std::string::npos) argWord.resize(sp);
    // A switch list like {$R+,Q-} names its first switch only; the name may end in + or -.
    bool isSwitch = !arg.empty() && (arg[0] == '+' || arg[0] == '-');
    if (name == "IFDEF" || name == "IFNDEF") {
        bool d = defines_.count(argWord) > 0;
        open(name == "IFDEF" ? d : !d, pos);
    } else if (name == "IF") {
        // The condition is evaluated only in active text. Elsewhere the level is still opened,
        // with a false condition.
        open(active() && evaluate(arg, pos), pos);
    } else if (name == "IFOPT") {
        open(option(arg), pos);
    } else if (name == "ELSEIF") {
        // Once a branch was chosen, or when the surrounding text is skipped, the condition is not
        // evaluated at all and the branch stays inactive.
        bool parent = !stack_.empty() && stack_.back().parentActive && !stack_.back().taken;
        otherBranch(parent && evaluate(arg, pos), false, pos);
    } else if (name == "ELSE") {
        otherBranch(true, true, pos);
    } else if (name == "ENDIF" || name == "IFEND") {
        if (stack_.empty())
            diags_.error(pos, "$" + name + " without $IF");
        else
            stack_.pop_back();
    } else if (!active()) {
        return;  // other directives in text that is not compiled do nothing
    } else if (name == "DEFINE") {
        if (!argWord.empty()) defines_.insert(argWord);
    } else if (name == "UNDEF") {
        defines_.erase(argWord);
    } else if (name == "MODE") {
        // The old mode's symbol goes before the new one is added, so {$MODE DELPHI} leaves
        // FPC_DELPHI defined and FPC_OBJFPC not.
        for (const char* m : {"FPC_FPC", "FPC_OBJFPC", "FPC_DELPHI", "FPC_TP", "FPC_MACPAS", "FPC_ISO"})
            defines_.erase(m);
        defines_.insert("FPC_" + argWord);
    } else if ((name == "B" && isSwitch) || name == "BOOLEVAL") {
        switches_.fullBooleanEvaluation = isSwitch ? arg[0] == '+' : argWord == "ON";
    } else if (name == "INCLUDE" || (name == "I" && !isSwitch && !argWord.empty())) {
        diags_.error(pos, "include files are not supported");
    } else if (name == "ERROR" || name == "FATAL") {
        diags_.error(pos, "user error: " + std::string(trim(arg)));
    } else if (!accepted(name)) {
        diags_.warning(pos, "directive '" + std::string(text.substr(0, n)) + "' ignored");
    }
}

void Directives::finish() {
    for (const Level& l : stack_)
        diags_.error(l.pos, "$IF without $ENDIF");
    // With the levels gone, active() is true again and a second call reports nothing.
    stack_.clear();
}

}  // namespace kx::compiler
