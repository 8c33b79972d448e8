// The compiler's view of types: what the checker reasons about (ordinal ranges, fields,
// signatures) and the base type each maps to in the compiled file.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "script/types.h"

namespace kx::compiler {

using kx::script::BaseType;

enum class TypeKind {
    Integer,  // Byte .. Int64 and subranges of them
    Boolean,
    Char,
    Enum,  // enumerations and their subranges
    Real,  // Single, Double, Extended
    Currency,
    String,
    PChar,
    Variant,
    Set,
    Record,
    StaticArray,
    DynArray,
    OpenArray,  // parameter type "array of T"
    ProcType,
    Class,
    Pointer,  // the untyped Pointer; also the type of nil
    Nil,
};

struct Type;

struct Field {
    std::string name;
    std::string upper;
    const Type* type = nullptr;
};

enum class PassMode { Value, Const, Var };

struct ParamInfo {
    std::string name;
    std::string upper;
    PassMode mode = PassMode::Value;
    const Type* type = nullptr;  // null: any type (host built-ins declared without a type)
    bool hasDefault = false;
    int64_t defaultInt = 0;
    // A default that is not an ordinal: a real or a string.
    enum DefaultKind { DefaultInt, DefaultReal, DefaultText } defaultKind = DefaultInt;
    long double defaultReal = 0;
    std::string defaultText;
};

struct Signature {
    std::vector<ParamInfo> params;
    const Type* result = nullptr;  // null for a procedure
};

struct HostClass;

struct Type {
    TypeKind kind = TypeKind::Integer;
    BaseType base = BaseType::S32;
    std::string name;        // as shown in messages
    std::string exportName;  // export name in the compiled file (empty: none)
    // Ordinal types: the range of values; integers also keep their storage base.
    int64_t low = 0;
    int64_t high = 0;
    const Type* ordinalBase = nullptr;   // for subranges: the full type they narrow
    bool unsigned64 = false;             // QWord: 64 bits counted from 0 (stored as an Int64)
    int64_t maxLength = 0;               // string[N] and ShortString: assignments keep N characters
    std::vector<std::string> enumNames;  // enumerations
    // Sets, arrays: element type; static arrays: index range [low, high] and index type.
    const Type* element = nullptr;
    const Type* indexType = nullptr;
    uint32_t setBits = 0;
    std::vector<Field> fields;             // records
    std::unique_ptr<Signature> sig;        // procedural types
    const HostClass* hostClass = nullptr;  // classes

    bool isOrdinal() const {
        return kind == TypeKind::Integer || kind == TypeKind::Boolean || kind == TypeKind::Char ||
               kind == TypeKind::Enum;
    }
    bool isNumeric() const {
        return kind == TypeKind::Integer || kind == TypeKind::Real || kind == TypeKind::Currency;
    }
    bool isStringLike() const {
        return kind == TypeKind::String || kind == TypeKind::Char || kind == TypeKind::PChar;
    }
    int64_t count() const { return high - low + 1; }
    const Field* findField(const std::string& upper) const {
        for (const Field& f : fields)
            if (f.upper == upper) return &f;
        return nullptr;
    }
};

// Owns every type of a compilation and the predefined ones.
class TypeTable {
  public:
    TypeTable();

    Type* make(TypeKind kind, BaseType base, std::string name);

    const Type* byte() const { return byte_; }
    const Type* shortInt() const { return shortInt_; }
    const Type* word() const { return word_; }
    const Type* smallInt() const { return smallInt_; }
    const Type* cardinal() const { return cardinal_; }
    const Type* integer() const { return integer_; }
    const Type* int64() const { return int64_; }
    const Type* single() const { return single_; }
    const Type* double_() const { return double__; }
    const Type* extended() const { return extended_; }
    const Type* currency() const { return currency_; }
    const Type* boolean() const { return boolean_; }
    const Type* char_() const { return char__; }
    const Type* string() const { return string_; }
    const Type* pchar() const { return pchar_; }
    const Type* variant() const { return variant_; }
    const Type* dateTime() const { return dateTime_; }
    const Type* pointer() const { return pointer_; }
    const Type* nil() const { return nil_; }
    const Type* qword() const { return qword_; }

    // The predefined type of that upper-case name, or null.
    const Type* predefined(const std::string& upper) const;

    // The storage type for an ordinal range: the smallest of U8, S8, U16, S16, U32, S32, S64.
    const Type* integerFor(int64_t low, int64_t high) const;

    const Type* dynArrayOf(const Type* element);
    const Type* openArrayOf(const Type* element);
    // `array of const`: an open array of Pointers, each referencing one argument's value.
    const Type* arrayOfConst();

  private:
    std::deque<std::unique_ptr<Type>> owned_;
    const Type *byte_, *shortInt_, *word_, *smallInt_, *cardinal_, *integer_, *int64_, *single_, *double__,
        *extended_, *currency_, *boolean_, *char__, *string_, *pchar_, *variant_, *dateTime_, *pointer_,
        *nil_, *qword_, *longBool_, *wordBool_, *byteBool_, *comp_, *shortString_;
    std::vector<std::pair<const Type*, const Type*>> dynArrays_, openArrays_;
    const Type* arrayOfConst_ = nullptr;
};

// Type names for messages.
std::string typeName(const Type* t);

// A static array of characters, which Pascal lets stand for a string.
inline bool isCharArray(const Type* t) {
    return t && t->kind == TypeKind::StaticArray && t->element && t->element->kind == TypeKind::Char;
}

// Whether a value of `from` may be assigned to `to` (with the implicit conversions Pascal allows).
bool assignable(const Type* to, const Type* from);

}  // namespace kx::compiler
