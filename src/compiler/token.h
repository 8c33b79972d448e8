// Tokens of the script language. Identifiers and keywords are case-insensitive: every
// identifier carries its upper-case spelling, which is what scopes compare.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/diagnostics.h"

namespace kx::compiler {

enum class Tok {
    End,
    Ident,
    IntLit,
    RealLit,
    StrLit,  // also character literals: 'a', #13, #13#10 and their concatenations
    // symbols
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    NotEq,
    Less,
    LessEq,
    Greater,
    GreaterEq,
    Assign,
    PlusAssign,  // += -= *= /=
    MinusAssign,
    StarAssign,
    SlashAssign,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semi,
    Colon,
    Dot,
    DotDot,
    Caret,
    At,
    // keywords
    And,
    Array,
    As,
    Begin,
    Case,
    Const,
    Div,
    Do,
    Downto,
    Else,
    End_,
    Except,
    File,
    Finally,
    For,
    Forward,
    Function,
    Goto,
    If,
    In,
    Is,
    Label,
    Mod,
    Nil,
    Not,
    Of,
    Or,
    Out,
    Packed,
    Procedure,
    Program,
    Raise,
    Record,
    Repeat,
    Set,
    Shl,
    Shr,
    Then,
    To,
    Try,
    Type,
    Until,
    Uses,
    Var,
    While,
    With,
    Xor,
};

struct Token {
    Tok kind = Tok::End;
    SourcePos pos;
    std::string text;   // identifier as written, or the string literal's bytes
    std::string upper;  // identifier in upper case
    uint64_t intValue = 0;
    long double realValue = 0;
    bool fullBooleanEvaluation = false;  // {$B+} was in force here
};

// Printable name of a token kind for messages ("';'", "identifier", "'begin'").
std::string tokenName(Tok kind);

}  // namespace kx::compiler
