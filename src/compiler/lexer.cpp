/*
 * Converts source text into a vector of tokens in one forward pass. run() alternates between
 * skipping blanks and comments, where directives take effect at once, and lex(), which picks a
 * scanner by the first character and fills in one token. The scanners share the cursor i_ and move
 * it through advance(), which keeps the line and column bookkeeping right. Errors go to the
 * diagnostics and scanning continues. The keyword table works in both directions: lex() looks
 * words up in it, and tokenName() searches it for the text of a keyword in messages.
 */
#include "compiler/lexer.h"

#include "compiler/directives.h"

#include <cmath>
#include <unordered_map>

namespace kx::compiler {

namespace {

// Keys are upper case, so a lookup needs the upperAscii() form of a word. Words that matter only
// in certain places, such as CLASS, OUT or OVERLOAD, are absent: they arrive as Tok::Ident and the
// parser compares their upper-case text, which leaves them usable as names elsewhere.
const std::unordered_map<std::string, Tok>& keywords() {
    static const std::unordered_map<std::string, Tok> table = {
        {"AND", Tok::And},
        {"ARRAY", Tok::Array},
        {"AS", Tok::As},
        {"BEGIN", Tok::Begin},
        {"CASE", Tok::Case},
        {"CONST", Tok::Const},
        {"DIV", Tok::Div},
        {"DO", Tok::Do},
        {"DOWNTO", Tok::Downto},
        {"ELSE", Tok::Else},
        {"END", Tok::End_},
        {"EXCEPT", Tok::Except},
        {"FILE", Tok::File},
        {"FINALLY", Tok::Finally},
        {"FOR", Tok::For},
        {"FORWARD", Tok::Forward},
        {"FUNCTION", Tok::Function},
        {"GOTO", Tok::Goto},
        {"IF", Tok::If},
        {"IN", Tok::In},
        {"IS", Tok::Is},
        {"LABEL", Tok::Label},
        {"MOD", Tok::Mod},
        {"NIL", Tok::Nil},
        {"NOT", Tok::Not},
        {"OF", Tok::Of},
        {"OR", Tok::Or},
        {"PACKED", Tok::Packed},
        {"PROCEDURE", Tok::Procedure},
        {"PROGRAM", Tok::Program},
        {"RAISE", Tok::Raise},
        {"RECORD", Tok::Record},
        {"REPEAT", Tok::Repeat},
        {"SET", Tok::Set},
        {"SHL", Tok::Shl},
        {"SHR", Tok::Shr},
        {"THEN", Tok::Then},
        {"TO", Tok::To},
        {"TRY", Tok::Try},
        {"TYPE", Tok::Type},
        {"UNTIL", Tok::Until},
        {"USES", Tok::Uses},
        {"VAR", Tok::Var},
        {"WHILE", Tok::While},
        {"WITH", Tok::With},
        {"XOR", Tok::Xor},
    };
    return table;
}

bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Valid only when isHexDigit(c) holds. Setting bit 0x20 folds upper case onto lower: 'B' is 0x42,
// becomes 0x62 ('b') and gives 1 + 10 = 11.
int hexValue(char c) {
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

class Lexer {
  public:
    // lineStart_ moves past the mark together with i_, so the first real character is still
    // reported at column 3 - 3 + 1 = 1.
    Lexer(std::string_view src, Diagnostics& diags) : src_(src), diags_(diags), directives_(diags) {
        // A UTF-8 byte-order mark is not part of the program.
        if (src_.substr(0, 3) == "\xEF\xBB\xBF") i_ = lineStart_ = 3;
    }

    // Each round appends a token, drops one, or finishes with Tok::End. The loop terminates
    // because lex() consumes at least one character even when it fails.
    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            skipSpaceAndComments();
            Token t;
            t.pos = here();
            if (atEnd()) {
                directives_.finish();
                t.kind = Tok::End;
                out.push_back(std::move(t));
                return out;
            }
            // Text in a false conditional branch is scanned (strings and comments end where
            // they end) but yields no tokens and no errors.
            bool active = directives_.active();
            // Records the switch as it stands at this token, since a later directive may change
            // it; the parser copies the value from the operator token into the expression.
            t.fullBooleanEvaluation = directives_.switches().fullBooleanEvaluation;
            if (lex(t) && active) {
                // Updated only for tokens that are kept, so text in a false branch does not
                // influence how the next '^' is read.
                afterOperand_ = t.kind == Tok::Ident || t.kind == Tok::RParen || t.kind == Tok::RBracket ||
                                t.kind == Tok::Caret || t.kind == Tok::IntLit || t.kind == Tok::StrLit;
                out.push_back(std::move(t));
            }
        }
    }

  private:
    void report(SourcePos pos, const std::string& message) {
        if (directives_.active()) diags_.error(pos, message);
    }
    bool atEnd() const { return i_ >= src_.size(); }
    // Past the end this yields '\0', which matches no digit, letter or quote, so lookahead needs
    // no bounds test. A NUL byte in the source looks the same, so loops that accept arbitrary
    // characters test atEnd() too.
    char peek(size_t ahead = 0) const { return i_ + ahead < src_.size() ? src_[i_ + ahead] : '\0'; }
    // Columns count bytes from 1; a tab or one byte of a UTF-8 sequence counts as one.
    SourcePos here() const { return {line_, static_cast<int>(i_ - lineStart_) + 1}; }

    // A line ends at LF, CR LF or a lone CR.
    void advance() {
        // Must not be called at the end of the source, as src_[i_] is read unchecked. For CR LF
        // the CR leaves the line number alone and the LF raises it, so the pair counts once.
        char c = src_[i_];
        if (c == '\n' || (c == '\r' && peek(1) != '\n')) {
            ++line_;
            lineStart_ = i_ + 1;
        }
        ++i_;
    }

    void skipSpaceAndComments() {
        while (!atEnd()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                advance();
            } else if (c == '/' && peek(1) == '/') {
                while (!atEnd() && peek() != '\n')
                    advance();
            } else if (c == '{') {
                braceComment();
            } else if (c == '(' && peek(1) == '*') {
                SourcePos start = here();
                advance();
                advance();
                // The body starts after both opening characters, so the '*' of "(*)" does not also
                // close the comment.
                size_t begin = i_;
                while (!atEnd() && !(peek() == '*' && peek(1) == ')'))
                    advance();
                if (atEnd()) {
                    diags_.error(start, "unterminated comment");
                    return;
                }
                std::string_view body = src_.substr(begin, i_ - begin);
                advance();
                advance();
                // Applied while still skipping, so the switches and the active state are settled
                // before run() reads them for the next token. Only a '$' right after the opener
                // makes a directive.
                if (!body.empty() && body[0] == '$') directives_.apply(body.substr(1), start);
            } else {
                return;
            }
        }
    }

    void braceComment() {
        SourcePos start = here();
        size_t begin = i_;
        while (!atEnd() && peek() != '}')
            advance();
        if (atEnd()) {
            diags_.error(start, "unterminated comment");
            return;
        }
        advance();
        // i_ is already past '}', hence the 2: for "{abc}" at offset 0, i_ is 5 and the body is
        // the 3 characters from offset 1.
        std::string_view body = src_.substr(begin + 1, i_ - begin - 2);
        if (!body.empty() && body[0] == '$') directives_.apply(body.substr(1), start);
    }

    bool lex(Token& t) {
        // A '%' or '&' without a fitting digit behind it, and a '^' that controlCharacterAhead()
        // turns down, fall through to symbol().
        char c = peek();
        if (isIdentStart(c)) {
            size_t begin = i_;
            while (!atEnd() && (isIdentStart(peek()) || isDigit(peek())))
                advance();
            t.text = std::string(src_.substr(begin, i_ - begin));
            t.upper = upperAscii(t.text);
            auto kw = keywords().find(t.upper);
            t.kind = kw == keywords().end() ? Tok::Ident : kw->second;
            return true;
        }
        if (isDigit(c)) return number(t);
        if (c == '$') return hexNumber(t);
        if (c == '%' && (peek(1) == '0' || peek(1) == '1')) return radixNumber(t, 2);
        if (c == '&' && peek(1) >= '0' && peek(1) <= '7') return radixNumber(t, 8);
        if (c == '\'' || c == '#' || controlCharacterAhead()) return stringLiteral(t);
        return symbol(t);
    }

    bool number(Token& t) {
        size_t begin = i_;
        while (isDigit(peek()))
            advance();
        bool isReal = false;
        // "1..5" is a range, not a real: a dot is a fraction only when a digit follows.
        if (peek() == '.' && isDigit(peek(1))) {
            isReal = true;
            advance();
            while (isDigit(peek()))
                advance();
        }
        // An 'e' belongs to the number only if digits follow, with or without a sign: 2e3 and 2e-3
        // are reals, while 2else gives the integer 2 and then the word else.
        if ((peek() == 'e' || peek() == 'E') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            isReal = true;
            advance();
            if (peek() == '+' || peek() == '-') advance();
            while (isDigit(peek()))
                advance();
        }
        std::string text(src_.substr(begin, i_ - begin));
        if (isReal) {
            t.kind = Tok::RealLit;
            t.realValue = std::strtold(text.c_str(), nullptr);
            return true;
        }
        t.kind = Tok::IntLit;
        uint64_t v = 0;
        for (char d : text) {
            // Tested before multiplying: up to this limit v * 10 + 9 still fits in 64 bits, so the
            // next step cannot wrap. After the report the token is still delivered, with value 0,
            // so the parser does not complain about a missing operand too.
            if (v > (UINT64_MAX - 9) / 10) {
                report(t.pos, "integer literal too large");
                v = 0;
                break;
            }
            v = v * 10 + static_cast<uint64_t>(d - '0');
        }
        t.intValue = v;
        return true;
    }

    bool hexNumber(Token& t) {
        advance();  // '$'
        if (!isHexDigit(peek())) {
            report(t.pos, "hexadecimal digits expected after '$'");
            return false;
        }
        uint64_t v = 0;
        bool overflow = false;
        while (isHexDigit(peek())) {
            // A non-zero top hex digit would be shifted out by the next step. Sixteen F digits
            // still fit and a seventeenth overflows, while leading zeros cost nothing. The loop
            // carries on to the last digit so that the remainder does not become another token.
            if (v >> 60) overflow = true;
            v = (v << 4) | static_cast<uint64_t>(hexValue(peek()));
            advance();
        }
        if (overflow) report(t.pos, "integer literal too large");
        t.kind = Tok::IntLit;
        t.intValue = overflow ? 0 : v;
        return true;
    }

    // %101 and &17: binary and octal integers.
    bool radixNumber(Token& t, int radix) {
        // lex() has checked that a valid digit follows the prefix. Each step is v * radix + digit:
        // &17 goes 1, then 1 * 8 + 7 = 15. A digit outside the radix ends the literal, so %102
        // reads as 2 and then 2.
        advance();
        uint64_t v = 0;
        bool overflow = false;
        while (isDigit(peek()) && peek() - '0' < radix) {
            if (v > (UINT64_MAX >> (radix == 2 ? 1 : 3))) overflow = true;
            v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(peek() - '0');
            advance();
        }
        if (overflow) report(t.pos, "integer literal too large");
        t.kind = Tok::IntLit;
        t.intValue = overflow ? 0 : v;
        return true;
    }

    // ^M is the control character 13 where a value can start (after an operand, ^ is the
    // pointer dereference).
    bool controlCharacterAhead() const {
        if (peek() != '^') return false;
        char n = peek(1);
        bool letter = (n >= 'A' && n <= 'Z') || (n >= 'a' && n <= 'z') || n == '@' || n == '[' || n == '\\' ||
                      n == ']' || n == '_';
        // ^Integer is a pointer type: a control character is one letter.
        char after = peek(2);
        // afterOperand_ still describes the token before the whole literal, since run() updates it
        // after lex() returns. In X := 'c'^M the last token is ':=', so the ^M joins the string.
        return letter && !afterOperand_ && !(isIdentStart(after) || isDigit(after));
    }

    // A run of quoted pieces, #n character codes and ^X control characters forms one
    // literal: 'ab'#13#10'c'^M.
    bool stringLiteral(Token& t) {
        t.kind = Tok::StrLit;
        while (peek() == '\'' || peek() == '#' || (peek() == '^' && controlCharacterAhead())) {
            if (peek() == '^') {
                advance();
                char n = peek();
                if (n >= 'a' && n <= 'z') n = static_cast<char>(n - 32);
                // Lower case was folded first, so ^m and ^M both give 77 - 64 = 13; '@' gives 0
                // and '[' gives 27.
                t.text += static_cast<char>(n - 64);
                advance();
                continue;
            }
            if (peek() == '#') {
                SourcePos at = here();
                advance();
                uint64_t code = 0;
                bool any = false;
                if (peek() == '$') {
                    advance();
                    while (isHexDigit(peek())) {
                        code = code * 16 + static_cast<uint64_t>(hexValue(peek()));
                        // Pinned just above the 16-bit range, so a long run of digits cannot wrap
                        // around to a small code that looks valid.
                        if (code > 0xFFFF) code = 0x10000;
                        any = true;
                        advance();
                    }
                } else {
                    while (isDigit(peek())) {
                        code = code * 10 + static_cast<uint64_t>(peek() - '0');
                        if (code > 0xFFFF) code = 0x10000;
                        any = true;
                        advance();
                    }
                }
                if (!any) {
                    report(at, "character code expected after '#'");
                    return false;
                }
                if (code > 255) {
                    report(at, "character code out of range");
                    code = 0;
                }
                t.text += static_cast<char>(code);
                continue;
            }
            SourcePos at = here();
            advance();  // opening quote
            for (;;) {
                // The line break is left unread, so scanning resumes there and the damage stays
                // within one line.
                if (atEnd() || peek() == '\n') {
                    report(at, "unterminated string");
                    return false;
                }
                if (peek() == '\'') {
                    // A doubled quote stands for one: 'it''s' gives it's, and '''' gives a single
                    // quote.
                    if (peek(1) == '\'') {
                        t.text += '\'';
                        advance();
                        advance();
                        continue;
                    }
                    advance();
                    break;
                }
                t.text += peek();
                advance();
            }
        }
        return true;
    }

    bool symbol(Token& t) {
        char c = peek();
        char n = peek(1);
        // The two-character forms are tried before the one-character ones, so "<=" is not split
        // into '<' and '='. Both helpers return true so that a case can pass their result on as
        // that of lex().
        auto two = [&](Tok k) {
            advance();
            advance();
            t.kind = k;
            return true;
        };
        auto one = [&](Tok k) {
            advance();
            t.kind = k;
            return true;
        };
        switch (c) {
            case '+':
                if (n == '=') return two(Tok::PlusAssign);
                return one(Tok::Plus);
            case '-':
                if (n == '=') return two(Tok::MinusAssign);
                return one(Tok::Minus);
            case '*':
                if (n == '=') return two(Tok::StarAssign);
                return one(Tok::Star);
            case '/':
                if (n == '=') return two(Tok::SlashAssign);
                return one(Tok::Slash);
            case '=':
                return one(Tok::Eq);
            case '<':
                if (n == '>') return two(Tok::NotEq);
                if (n == '=') return two(Tok::LessEq);
                return one(Tok::Less);
            case '>':
                if (n == '=') return two(Tok::GreaterEq);
                return one(Tok::Greater);
            case ':':
                if (n == '=') return two(Tok::Assign);
                return one(Tok::Colon);
            case '(':
                return one(Tok::LParen);
            case ')':
                return one(Tok::RParen);
            case '[':
                return one(Tok::LBracket);
            case ']':
                return one(Tok::RBracket);
            case ',':
                return one(Tok::Comma);
            case ';':
                return one(Tok::Semi);
            case '.':
                if (n == '.') return two(Tok::DotDot);
                return one(Tok::Dot);
            case '^':
                return one(Tok::Caret);
            case '@':
                return one(Tok::At);
            default:
                break;
        }
        unsigned char uc = static_cast<unsigned char>(c);
        report(t.pos, uc >= 32 && uc < 127 ? std::string("unexpected character '") + c + "'"
                                                 : "unexpected character #" + std::to_string(uc));
        // Consuming the character is what keeps run() from meeting it again forever.
        advance();
        return false;
    }

    std::string_view src_;
    Diagnostics& diags_;
    Directives directives_;
    bool afterOperand_ = false;  // the last token ends an operand: '^' is a dereference
    size_t i_ = 0;
    size_t lineStart_ = 0;
    int line_ = 1;
};

}  // namespace

// Supplies the wording for the parser's messages. Tok::End is the end of the input, whereas
// Tok::End_ is the keyword 'end' and comes from the table.
std::string tokenName(Tok kind) {
    switch (kind) {
        case Tok::End:
            return "end of file";
        case Tok::Ident:
            return "identifier";
        case Tok::IntLit:
            return "integer";
        case Tok::RealLit:
            return "real number";
        case Tok::StrLit:
            return "string";
        case Tok::Plus:
            return "'+'";
        case Tok::Minus:
            return "'-'";
        case Tok::Star:
            return "'*'";
        case Tok::Slash:
            return "'/'";
        case Tok::Eq:
            return "'='";
        case Tok::NotEq:
            return "'<>'";
        case Tok::Less:
            return "'<'";
        case Tok::LessEq:
            return "'<='";
        case Tok::Greater:
            return "'>'";
        case Tok::GreaterEq:
            return "'>='";
        case Tok::Assign:
            return "':='";
        case Tok::PlusAssign:
            return "'+='";
        case Tok::MinusAssign:
            return "'-='";
        case Tok::StarAssign:
            return "'*='";
        case Tok::SlashAssign:
            return "'/='";
        case Tok::LParen:
            return "'('";
        case Tok::RParen:
            return "')'";
        case Tok::LBracket:
            return "'['";
        case Tok::RBracket:
            return "']'";
        case Tok::Comma:
            return "','";
        case Tok::Semi:
            return "';'";
        case Tok::Colon:
            return "':'";
        case Tok::Dot:
            return "'.'";
        case Tok::DotDot:
            return "'..'";
        case Tok::Caret:
            return "'^'";
        case Tok::At:
            return "'@'";
        default:
            break;
    }
    // Each kind has one key in the table, so the unordered iteration cannot change the answer.
    // Setting bit 0x20 lowers the letters: BEGIN becomes 'begin'.
    for (const auto& [name, k] : keywords()) {
        if (k != kind) continue;
        std::string lower = name;
        for (char& ch : lower)
            ch = static_cast<char>(ch | 0x20);
        return "'" + lower + "'";
    }
    return "token";
}

// Yields at least the end token, on which the parser's unchecked access to the current token
// relies.
std::vector<Token> tokenize(std::string_view source, Diagnostics& diags) {
    return Lexer(source, diags).run();
}

}  // namespace kx::compiler
