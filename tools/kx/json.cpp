/*
 * Turns JSON text into a tree of Value objects by recursive descent, in one pass without
 * backtracking. parse builds a temporary Parser whose document method reads a single value and
 * refuses anything but white space after it. Each parse method starts on the first character of
 * its construct and stops just past the last. Characters are consumed only through next, which
 * keeps the line and column right for errors and for the start recorded in each value. The first
 * problem throws ParseError, so no partial tree is returned.
 */
#include "json.h"

#include <charconv>
#include <cstdint>

namespace kx::tool::json {

namespace {

// Bounds the recursion through parseValue, and with it the stack used. The outermost value has
// depth 0, so a value inside 200 containers passes and one inside 201 is refused.
constexpr int kMaxDepth = 200;

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    Value document() {
        skipSpace();
        Value value = parseValue(0);
        skipSpace();
        if (at_ < text_.size()) fail("unexpected text after the value");
        return value;
    }

  private:
    // Reports where reading stands now, which after a call to next is one past the offending
    // character.
    [[noreturn]] void fail(const std::string& problem) const {
        throw ParseError(std::to_string(line_) + ":" + std::to_string(column_) + ": " + problem);
    }

    bool atEnd() const { return at_ >= text_.size(); }
    // The end reads as '\0', which matches no JSON character, so callers can compare without
    // testing for the end first.
    char peek() const { return atEnd() ? '\0' : text_[at_]; }

    // Columns count bytes: a two-byte UTF-8 character moves the column on by two.
    char next() {
        if (atEnd()) fail("the text ends inside a value");
        const char c = text_[at_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }

    void expect(char c, const char* what) {
        if (atEnd()) fail("the text ends where " + std::string(what) + " should follow");
        if (peek() != c) fail(std::string("expected ") + what);
        next();
    }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            next();
    }

    Value parseValue(int depth) {
        if (depth > kMaxDepth) fail("values nested more than " + std::to_string(kMaxDepth) + " deep");
        Value value;
        value.line = line_;
        value.column = column_;
        switch (peek()) {
            case '{': parseObject(value, depth); break;
            case '[': parseArray(value, depth); break;
            case '"':
                value.kind = Value::Kind::String;
                value.text = parseString();
                break;
            case 't': literal("true", value, Value::Kind::Bool, true); break;
            case 'f': literal("false", value, Value::Kind::Bool, false); break;
            case 'n': literal("null", value, Value::Kind::Null, false); break;
            default:
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
                    value.kind = Value::Kind::Number;
                    value.number = parseNumber();
                } else {
                    fail(atEnd() ? "the text ends where a value should be" : "expected a value");
                }
        }
        return value;
    }

    // Only the word itself is matched. For "truex" this succeeds and leaves the x, which the
    // caller then refuses because a comma, a closing bracket or the end must follow.
    void literal(std::string_view word, Value& value, Value::Kind kind, bool boolean) {
        if (text_.substr(at_, word.size()) != word) fail("expected a value");
        for (std::size_t i = 0; i < word.size(); ++i)
            next();
        value.kind = kind;
        value.boolean = boolean;
    }

    void parseObject(Value& value, int depth) {
        value.kind = Value::Kind::Object;
        next();
        skipSpace();
        if (peek() == '}') {
            next();
            return;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"') fail("expected a member name in quotes");
            std::string key = parseString();
            if (value.find(key) != nullptr) fail("the member \"" + key + "\" is given twice");
            skipSpace();
            expect(':', "':' after the member name");
            skipSpace();
            value.keys.push_back(std::move(key));
            value.items.push_back(parseValue(depth + 1));
            skipSpace();
            if (peek() == '}') {
                next();
                return;
            }
            // After a comma the loop demands another member name, which is what refuses a trailing
            // comma; parseArray gets the same effect from parseValue.
            expect(',', "',' or '}'");
        }
    }

    void parseArray(Value& value, int depth) {
        value.kind = Value::Kind::Array;
        next();
        skipSpace();
        if (peek() == ']') {
            next();
            return;
        }
        for (;;) {
            skipSpace();
            value.items.push_back(parseValue(depth + 1));
            skipSpace();
            if (peek() == ']') {
                next();
                return;
            }
            expect(',', "',' or ']'");
        }
    }

    // Walks the JSON grammar first to find where the number ends, then converts exactly that span.
    // A leading zero ends the integer part, so "012" reads as 0 and the caller stumbles over the
    // "12" left behind.
    double parseNumber() {
        const std::size_t start = at_;
        if (peek() == '-') next();
        if (peek() == '0') {
            next();
        } else if (peek() >= '1' && peek() <= '9') {
            digits();
        } else {
            fail("expected a digit");
        }
        if (peek() == '.') {
            next();
            if (!(peek() >= '0' && peek() <= '9')) fail("expected a digit after the decimal point");
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            next();
            if (peek() == '+' || peek() == '-') next();
            if (!(peek() >= '0' && peek() <= '9')) fail("expected a digit in the exponent");
            digits();
        }
        // from_chars reads the same grammar without regard to the locale; too large is refused.
        double value = 0;
        const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, value);
        if (error != std::errc() || end != text_.data() + at_) fail("a number out of range");
        return value;
    }

    void digits() {
        while (peek() >= '0' && peek() <= '9')
            next();
    }

    std::uint32_t hex4() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = next();
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else fail("expected four hexadecimal digits after \\u");
        }
        return value;
    }

    // Puts six bits in each continuation byte and the rest in the lead byte: 0x20AC becomes E2 82
    // AC. No range check is needed, because escapedCode yields no surrogate and nothing above
    // 0x10FFFF.
    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::uint32_t escapedCode() {
        std::uint32_t code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) fail("a low surrogate without a high one");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (next() != '\\' || next() != 'u') fail("a high surrogate without a low one");
            const std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without a low one");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        return code;
    }

    std::string parseString() {
        next();  // the opening quote
        std::string out;
        for (;;) {
            const char c = next();
            if (c == '"') return out;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters. As it is, they are copied as they stand.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character inside a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            switch (const char e = next()) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': appendUtf8(out, escapedCode()); break;
                default: fail(std::string("unknown escape \\") + e);
            }
        }
    }

    // A view, so the text must outlive the parser; the Value tree holds its own copies of strings
    // and keys.
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1, column_ = 1;
};

}  // namespace

// The pointer leads into items, so it is good only while this value lives and its items are not
// changed.
const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

std::string Value::place() const {
    return std::to_string(line) + ":" + std::to_string(column);
}

Value parse(std::string_view text) {
    return Parser(text).document();
}

}  // namespace kx::tool::json
