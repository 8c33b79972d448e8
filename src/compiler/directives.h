// Compiler directives in comments ({$...}): conditional compilation ($DEFINE, $UNDEF, $IFDEF,
// $IFNDEF, $IF, $ELSEIF, $ELSE, $ENDIF, $IFOPT) over the symbols Free Pascal predefines for this
// platform, the switches that change what the compiler does, and the many directives that
// change nothing here and are accepted silently. The lexer asks whether text is active.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "compiler/diagnostics.h"

namespace kx::compiler {

// Switches a program can set with directives.
struct Switches {
    bool fullBooleanEvaluation = false;  // {$B+}
};

class Directives {
  public:
    explicit Directives(Diagnostics& diags);

    // One directive: the comment's text after the '$'.
    void apply(std::string_view text, SourcePos pos);
    // Whether the text at this point is compiled (not inside a false $IFDEF branch).
    bool active() const { return stack_.empty() || stack_.back().active; }
    // Reports an $IF left open at the end of the source.
    void finish();
    const Switches& switches() const { return switches_; }

  private:
    struct Level {
        bool parentActive;
        bool active;
        bool taken;  // a branch of this $IF was already chosen
        bool sawElse;
        SourcePos pos;
    };
    void open(bool condition, SourcePos pos);
    void otherBranch(bool condition, bool isElse, SourcePos pos);
    bool evaluate(std::string_view expr, SourcePos pos);
    bool option(std::string_view arg) const;

    Diagnostics& diags_;
    std::unordered_set<std::string> defines_;
    std::vector<Level> stack_;
    Switches switches_;
};

}  // namespace kx::compiler
