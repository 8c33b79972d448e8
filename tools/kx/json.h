// A small JSON reader for the tool's text descriptions (kx scene). Strict: what RFC 8259 allows
// and nothing more (no comments, no trailing commas, no duplicate keys), nesting at most 200
// deep. Every value remembers where it began, so a description can be refused with the place of
// the offending value.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kx::tool::json {

// "LINE:COLUMN: problem", both counted from 1.
class ParseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    // Array elements, or object members in the order written (keys[i] names items[i]).
    std::vector<Value> items;
    std::vector<std::string> keys;
    std::size_t line = 1, column = 1;

    bool isObject() const { return kind == Kind::Object; }
    bool isArray() const { return kind == Kind::Array; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isString() const { return kind == Kind::String; }
    bool isBool() const { return kind == Kind::Bool; }
    // The member of that key, or null when this is no object or has no such member.
    const Value* find(std::string_view key) const;
    // "line:column".
    std::string place() const;
};

// The one value the text holds; throws ParseError.
Value parse(std::string_view text);

}  // namespace kx::tool::json
