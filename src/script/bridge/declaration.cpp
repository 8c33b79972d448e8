// Recursive-descent parser for the Pascal declarations of host registrations.
#include "script/bridge/declaration.h"

#include <cctype>

namespace kx::script {

namespace {

// Turns the text of a routine, property or type declaration into a RoutineDecl or TypeDecl, and
// prints such records back as text. A Parser holds one token of lookahead: advance() replaces it,
// the peek helpers test it, and the accept and expect helpers consume it on a match. Parsing is
// one pass without backtracking, so a rule leaves current_ on the first token it did not use. The
// first mismatch throws DeclarationError, and no partial result comes back. The format functions
// work without a parser and repeat the type for each name of a group.
enum class TokenKind { Identifier, Number, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::size_t column = 0;
};

class Parser {
  public:
    // Loads the first token, since the rules expect current_ to be filled before they look at it.
    explicit Parser(std::string_view text) : text_(text) { advance(); }

    RoutineDecl routine();
    TypeDecl typeDecl();
    // Allows one closing ";" and then demands the end of the text, so "procedure A; B" is refused
    // at B instead of being cut short.
    void expectEnd() {
        if (peekSymbol(";")) advance();
        if (current_.kind != TokenKind::End) fail("unexpected '" + current_.text + "'");
    }

  private:
    // Being noreturn matters to routine(), whose kind has no value on the failing branch. Columns
    // are stored from 0 and reported from 1.
    [[noreturn]] void fail(const std::string& what) const {
        throw DeclarationError(what + " at column " + std::to_string(current_.column + 1) + " of \"" +
                               std::string(text_) + "\"");
    }

    void advance();
    bool peekSymbol(std::string_view symbol) const {
        return current_.kind == TokenKind::Symbol && current_.text == symbol;
    }
    // Keywords match in any letter case, but word itself must be passed in capitals because it is
    // compared with the upper-cased token.
    bool peekWord(std::string_view word) const {
        return current_.kind == TokenKind::Identifier && upperName(current_.text) == word;
    }
    void expectSymbol(std::string_view symbol) {
        if (!peekSymbol(symbol)) fail("expected '" + std::string(symbol) + "'");
        advance();
    }
    void expectWord(std::string_view word) {
        if (!peekWord(word)) fail("expected '" + std::string(word) + "'");
        advance();
    }
    bool acceptWord(std::string_view word) {
        if (!peekWord(word)) return false;
        advance();
        return true;
    }
    // Takes any word, keywords included, so callers must test for the keywords they care about
    // first. The text is copied before advance() overwrites the token.
    std::string identifier() {
        if (current_.kind != TokenKind::Identifier) fail("expected a name");
        std::string name = current_.text;
        advance();
        return name;
    }
    std::int64_t number();

    TypeRef typeRef();
    std::vector<ParamDecl> paramList(std::string_view open, std::string_view close);
    RoutineDecl routineTail(RoutineKind kind, std::string name);

    // Only a view: the caller's text must outlive the parser. Tokens and results own copies of
    // their strings.
    std::string_view text_;
    // Lies just past the current token, while current_.column marks its start.
    std::size_t pos_ = 0;
    Token current_;
};

// At the end of the text this yields End again on each call, so a rule that reads too far meets a
// mismatch, not a bad index.
void Parser::advance() {
    // The cast keeps bytes above 127 from reaching the character tests as negative values, which
    // is undefined behaviour.
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
    current_ = Token{TokenKind::End, "", pos_};
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    const std::size_t start = pos_;
    auto isIdent = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        while (pos_ < text_.size() && isIdent(text_[pos_]))
            ++pos_;
        current_.kind = TokenKind::Identifier;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') {
        ++pos_;
        // Hex digits are taken even without a leading "$", so "12AB" is one token, which number()
        // then rejects.
        while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        // Tested before the single-character case, or ".." would arrive as two dots and
        // expectSymbol("..") could not match. In "0..3" the number stops at the first dot.
        current_.kind = TokenKind::Number;
    } else if (text_.substr(pos_, 2) == "..") {
        pos_ += 2;
        current_.kind = TokenKind::Symbol;
    } else {
        ++pos_;
        current_.kind = TokenKind::Symbol;
    }
    current_.text = std::string(text_.substr(start, pos_ - start));
}

// The sign is a separate token, so "- 5" also reads as -5. "$1F" gives 1, then 1 * 16 + 15 = 31.
std::int64_t Parser::number() {
    bool negative = false;
    if (peekSymbol("-")) {
        negative = true;
        advance();
    }
    if (current_.kind != TokenKind::Number) fail("expected a number");
    const std::string digits = current_.text;
    const bool hex = digits[0] == '$';
    std::int64_t value = 0;
    for (std::size_t i = hex ? 1 : 0; i < digits.size(); ++i) {
        const int digit = std::isdigit(static_cast<unsigned char>(digits[i]))
                              ? digits[i] - '0'
                              : std::toupper(static_cast<unsigned char>(digits[i])) - 'A' + 10;
        if (!hex && digit > 9) fail("bad number");
        // Checks before multiplying, so the sum cannot overflow. With value 922337203685477580, a
        // next decimal digit 7 just fits and 8 fails. The magnitude thus stays within INT64_MAX,
        // which makes the negation below safe from overflow, but the lowest 64-bit value cannot be
        // written.
        if (value > (INT64_MAX - digit) / (hex ? 16 : 10)) fail("number too large");
        value = value * (hex ? 16 : 10) + digit;
    }
    if (hex && digits.size() == 1) fail("bad number");
    advance();
    return negative ? -value : value;
}

// "array of const" is stored as an open array whose element name is the word "const".
TypeRef Parser::typeRef() {
    TypeRef type;
    if (acceptWord("ARRAY")) {
        expectWord("OF");
        type.openArray = true;
        if (acceptWord("CONST")) {
            type.name = "const";
            return type;
        }
    }
    type.name = identifier();
    return type;
}

// Parameter groups "[const|var|out] A, B: T" separated by ";" between open and close.
std::vector<ParamDecl> Parser::paramList(std::string_view open, std::string_view close) {
    std::vector<ParamDecl> params;
    // A missing list and an empty pair of brackets both give no parameters; without the opening
    // bracket nothing is consumed.
    if (!peekSymbol(open)) return params;
    advance();
    if (peekSymbol(close)) {
        advance();
        return params;
    }
    for (;;) {
        ParamMode mode = ParamMode::Value;
        if (acceptWord("CONST"))
            mode = ParamMode::Const;
        else if (acceptWord("VAR"))
            mode = ParamMode::Var;
        else if (acceptWord("OUT"))
            mode = ParamMode::Out;
        std::vector<std::string> names{identifier()};
        while (peekSymbol(",")) {
            advance();
            names.push_back(identifier());
        }
        TypeRef type;  // untyped when a var, const or out group has no type
        // A value group must have a type, so a missing ":" fails here. "(A, B: Integer; var C)"
        // gives A and B as Integer and C with an empty type name.
        if (mode == ParamMode::Value || peekSymbol(":")) {
            expectSymbol(":");
            type = typeRef();
        }
        for (auto& name : names)
            params.push_back(ParamDecl{std::move(name), mode, type});
        if (peekSymbol(close)) break;
        // After a ";" another group must follow, so "(A: T;)" fails at the bracket.
        expectSymbol(";");
    }
    advance();
    return params;
}

// Shared by named routines and procedural types. It stops after the result or the property
// specifiers and leaves the check for leftover text to the caller.
RoutineDecl Parser::routineTail(RoutineKind kind, std::string name) {
    RoutineDecl decl;
    decl.kind = kind;
    decl.name = std::move(name);
    decl.params =
        paramList(kind == RoutineKind::Property ? "[" : "(", kind == RoutineKind::Property ? "]" : ")");
    if (kind == RoutineKind::Function || kind == RoutineKind::Property) {
        expectSymbol(":");
        decl.result = typeRef();
    }
    if (kind == RoutineKind::Property) {
        // The specifiers may come in either order, and a repeated one changes nothing.
        for (;;) {
            if (acceptWord("READ"))
                decl.readable = true;
            else if (acceptWord("WRITE"))
                decl.writable = true;
            else
                break;
        }
        if (!decl.readable && !decl.writable) fail("a property needs read or write");
    }
    return decl;
}

RoutineDecl Parser::routine() {
    RoutineKind kind;
    if (acceptWord("PROCEDURE"))
        kind = RoutineKind::Procedure;
    else if (acceptWord("FUNCTION"))
        kind = RoutineKind::Function;
    else if (acceptWord("CONSTRUCTOR"))
        kind = RoutineKind::Constructor;
    else if (acceptWord("PROPERTY"))
        kind = RoutineKind::Property;
    else
        fail("expected procedure, function, constructor or property");
    RoutineDecl decl = routineTail(kind, identifier());
    expectEnd();
    return decl;
}

TypeDecl Parser::typeDecl() {
    TypeDecl decl;
    if (acceptWord("RECORD")) {
        decl.form = TypeForm::Record;
        // The ";" before "end" is optional. Text that breaks off without "end" fails on an
        // expected name or symbol, so the loop cannot run on.
        while (!acceptWord("END")) {
            std::vector<std::string> names{identifier()};
            while (peekSymbol(",")) {
                advance();
                names.push_back(identifier());
            }
            expectSymbol(":");
            const TypeRef type = typeRef();
            for (auto& name : names)
                decl.fields.push_back(FieldDecl{std::move(name), type});
            if (!peekWord("END")) expectSymbol(";");
        }
        if (decl.fields.empty()) fail("a record needs fields");
    } else if (acceptWord("SET")) {
        expectWord("OF");
        decl.form = TypeForm::Set;
        decl.target = typeRef();
    } else if (peekSymbol("(")) {
        advance();
        decl.form = TypeForm::Enumeration;
        decl.enumNames.push_back(identifier());
        while (peekSymbol(",")) {
            advance();
            decl.enumNames.push_back(identifier());
        }
        expectSymbol(")");
    } else if (acceptWord("ARRAY")) {
        if (peekSymbol("[")) {
            advance();
            decl.form = TypeForm::StaticArray;
            decl.low = number();
            expectSymbol("..");
            decl.high = number();
            // Both bounds are inclusive: [2..2] is one element and passes, [2..1] fails.
            if (decl.high < decl.low) fail("empty index range");
            expectSymbol("]");
        } else {
            decl.form = TypeForm::DynamicArray;
        }
        expectWord("OF");
        // The element may itself be an open array, so "array of array of Integer" gives a
        // DynamicArray whose target has openArray set.
        decl.target = typeRef();
    } else if (peekWord("PROCEDURE") || peekWord("FUNCTION")) {
        const RoutineKind kind =
            acceptWord("PROCEDURE") ? RoutineKind::Procedure : (advance(), RoutineKind::Function);
        decl.form = TypeForm::Procedure;
        decl.procedure = routineTail(kind, "");
        // Handled here and not in routineTail(), so a named routine followed by "of object" is
        // refused by expectEnd().
        if (acceptWord("OF")) {
            expectWord("OBJECT");
            decl.procedure->ofObject = true;
        }
    } else if (acceptWord("CLASS")) {
        decl.form = TypeForm::Class;
        if (peekSymbol("(")) {
            advance();
            decl.target.name = identifier();
            expectSymbol(")");
        }
    } else {
        // form keeps the default from TypeDecl; formatTypeDecl() prints a bare name only under
        // Alias, so that default must match.
        decl.target.name = identifier();
    }
    expectEnd();
    return decl;
}

// The trailing blank belongs to the word, so a value parameter adds nothing before its name.
const char* modeWord(ParamMode mode) {
    switch (mode) {
        case ParamMode::Const:
            return "const ";
        case ParamMode::Var:
            return "var ";
        case ParamMode::Out:
            return "out ";
        case ParamMode::Value:
            break;
    }
    return "";
}

// "(A, B: Integer)" comes out as "(A: Integer; B: Integer)". An empty list prints no brackets, and
// an untyped parameter prints no colon.
std::string formatParams(const std::vector<ParamDecl>& params, const char* open, const char* close) {
    if (params.empty()) return "";
    std::string out = open;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) out += "; ";
        out += modeWord(params[i].mode) + params[i].name;
        if (!params[i].type.name.empty()) out += ": " + formatTypeRef(params[i].type);
    }
    return out + close;
}

}  // namespace

RoutineDecl parseRoutine(std::string_view text) {
    return Parser(text).routine();
}

TypeDecl parseTypeDecl(std::string_view text) {
    return Parser(text).typeDecl();
}

std::string formatTypeRef(const TypeRef& type) {
    return (type.openArray ? "array of " : "") + type.name;
}

std::string formatRoutine(const RoutineDecl& decl) {
    // Indexed by the numeric value of RoutineKind, so the words must keep the order of that
    // enumeration.
    static constexpr const char* kWords[] = {"procedure", "function", "constructor", "property"};
    const bool property = decl.kind == RoutineKind::Property;
    std::string out = kWords[static_cast<int>(decl.kind)];
    if (!decl.name.empty()) out += " " + decl.name;
    out += formatParams(decl.params, property ? "[" : "(", property ? "]" : ")");
    if (decl.result) out += ": " + formatTypeRef(*decl.result);
    if (decl.readable) out += " read";
    if (decl.writable) out += " write";
    if (decl.ofObject) out += " of object";
    return out;
}

std::string formatTypeDecl(const TypeDecl& decl) {
    switch (decl.form) {
        case TypeForm::Alias:
            return decl.target.name;
        case TypeForm::Set:
            return "set of " + formatTypeRef(decl.target);
        case TypeForm::DynamicArray:
            return "array of " + formatTypeRef(decl.target);
        case TypeForm::StaticArray:
            return "array[" + std::to_string(decl.low) + ".." + std::to_string(decl.high) + "] of " +
                   formatTypeRef(decl.target);
        case TypeForm::Procedure:
            // Relies on procedure being set whenever form is Procedure, as typeDecl() does; a
            // record built by hand must do the same.
            return formatRoutine(*decl.procedure);
        case TypeForm::Class:
            return decl.target.name.empty() ? "class" : "class(" + decl.target.name + ")";
        case TypeForm::Enumeration: {
            std::string out = "(";
            for (std::size_t i = 0; i < decl.enumNames.size(); ++i)
                out += (i > 0 ? ", " : "") + decl.enumNames[i];
            return out + ")";
        }
        case TypeForm::Record: {
            std::string out = "record";
            // Each field ends in ";", the last included, which typeDecl() accepts: "record A:
            // Integer; end".
            for (const auto& field : decl.fields)
                out += " " + field.name + ": " + formatTypeRef(field.type) + ";";
            return out + " end";
        }
    }
    return "";
}

}  // namespace kx::script
