/*
 * Builds and hands out the type descriptors the checker works with, and decides which value types
 * may be assigned to which. The constructor fills a table with the predefined types, which are
 * then found by upper-case name or by the range an ordinal needs. Array types are created on first
 * request and remembered by element, so asking again returns the same object. That matters because
 * types are compared by address: the assignment check accepts identical pointers at once and
 * otherwise applies rules chosen by the target's kind.
 */
#include "compiler/types.h"

#include <limits>

namespace kx::compiler {

namespace {

// Returns the type still mutable, so the constructor can adjust it (as it does for QWord) before
// storing it behind a const pointer.
Type* integerType(TypeTable& t, BaseType base, const char* name, int64_t low, int64_t high) {
    Type* ty = t.make(TypeKind::Integer, base, name);
    ty->low = low;
    ty->high = high;
    return ty;
}

}  // namespace

// The table keeps ownership and callers get a raw pointer that is valid as long as the table
// lives. Each Type is allocated separately, so its address stays the same as owned_ grows. Every
// call creates a distinct type, even for a name already used, so callers that need sharing must
// cache the result.
Type* TypeTable::make(TypeKind kind, BaseType base, std::string name) {
    owned_.push_back(std::make_unique<Type>());
    Type* t = owned_.back().get();
    t->kind = kind;
    t->base = base;
    t->name = std::move(name);
    return t;
}

TypeTable::TypeTable() {
    byte_ = integerType(*this, BaseType::U8, "Byte", 0, 255);
    shortInt_ = integerType(*this, BaseType::S8, "ShortInt", -128, 127);
    word_ = integerType(*this, BaseType::U16, "Word", 0, 65535);
    smallInt_ = integerType(*this, BaseType::S16, "SmallInt", -32768, 32767);
    cardinal_ = integerType(*this, BaseType::U32, "Cardinal", 0, 4294967295LL);
    integer_ = integerType(*this, BaseType::S32, "Integer", -2147483648LL, 2147483647LL);
    int64_ = integerType(*this, BaseType::S64, "Int64", std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max());
    single_ = make(TypeKind::Real, BaseType::Single, "Single");
    double__ = make(TypeKind::Real, BaseType::Double, "Double");
    extended_ = make(TypeKind::Real, BaseType::Extended, "Extended");
    currency_ = make(TypeKind::Currency, BaseType::Currency, "Currency");
    Type* b = make(TypeKind::Boolean, BaseType::U8, "Boolean");
    b->exportName = "BOOLEAN";
    b->low = 0;
    b->high = 1;
    boolean_ = b;
    Type* c = make(TypeKind::Char, BaseType::Char, "Char");
    c->low = 0;
    c->high = 255;
    char__ = c;
    string_ = make(TypeKind::String, BaseType::String, "String");
    pchar_ = make(TypeKind::PChar, BaseType::PChar, "PChar");
    variant_ = make(TypeKind::Variant, BaseType::Variant, "Variant");
    // Shares kind and base with Double, so the two convert freely, yet it is a separate object
    // with its own name and export name.
    Type* dt = make(TypeKind::Real, BaseType::Double, "TDateTime");
    dt->exportName = "TDATETIME";
    dateTime_ = dt;
    pointer_ = make(TypeKind::Pointer, BaseType::Pointer, "Pointer");
    nil_ = make(TypeKind::Nil, BaseType::Pointer, "nil");
    // The bounds are signed 64-bit, so high stops at the Int64 maximum; unsigned64 is what tells
    // this type apart from a plain range of Int64.
    Type* q = integerType(*this, BaseType::S64, "QWord", 0, std::numeric_limits<int64_t>::max());
    q->unsigned64 = true;
    qword_ = q;
    // Reads boolean_ when called, so it may run only after that member is set. The sized variants
    // differ from Boolean in storage base and point back to it as their full type.
    auto boolOf = [&](BaseType base, const char* name) {
        Type* t = make(TypeKind::Boolean, base, name);
        t->low = 0;
        t->high = 1;
        t->ordinalBase = boolean_;
        return t;
    };
    longBool_ = boolOf(BaseType::U32, "LongBool");
    wordBool_ = boolOf(BaseType::U16, "WordBool");
    byteBool_ = boolOf(BaseType::U8, "ByteBool");
    comp_ = make(TypeKind::Real, BaseType::Extended, "Comp");
    Type* ss = make(TypeKind::String, BaseType::String, "ShortString");
    ss->maxLength = 255;
    shortString_ = ss;
}

// The name must already be in upper case, since the comparison is exact. Several spellings may
// share one index: LONGWORD and DWORD both carry 4 and yield Cardinal.
const Type* TypeTable::predefined(const std::string& upper) const {
    static const std::pair<const char*, int> names[] = {
        {"BYTE", 0},     {"SHORTINT", 1}, {"WORD", 2},       {"SMALLINT", 3}, {"CARDINAL", 4},
        {"LONGWORD", 4}, {"DWORD", 4},    {"INTEGER", 5},    {"LONGINT", 5},  {"INT64", 6},
        {"SINGLE", 7},   {"DOUBLE", 8},   {"REAL", 8},       {"EXTENDED", 9}, {"CURRENCY", 10},
        {"BOOLEAN", 11}, {"CHAR", 12},    {"ANSICHAR", 12},  {"STRING", 13},  {"ANSISTRING", 13},
        {"PCHAR", 14},   {"VARIANT", 15}, {"TDATETIME", 16}, {"POINTER", 17},
        // Free Pascal's sized names and the types it has on 64-bit Linux.
        {"INT8", 1},     {"UINT8", 0},    {"INT16", 3},      {"UINT16", 2},   {"INT32", 5},
        {"UINT32", 4},   {"QWORD", 18},   {"UINT64", 18},    {"NATIVEINT", 6}, {"NATIVEUINT", 18},
        {"SIZEINT", 6},  {"SIZEUINT", 18}, {"PTRINT", 6},    {"PTRUINT", 18}, {"LONGBOOL", 19},
        {"WORDBOOL", 20}, {"BYTEBOOL", 21}, {"COMP", 22},    {"SHORTSTRING", 23}, {"UNICODESTRING", 13},
        {"WIDESTRING", 13}, {"RAWBYTESTRING", 13}, {"UTF8STRING", 13}, {"WIDECHAR", 12},
        {"VALREAL", 9},  {"FLOAT", 9},
    };
    // The position here is the index used in names, so new entries go at the end; inserting one
    // earlier would shift every later name to the wrong type. Unlike names, this array is not
    // static, because it holds the pointers of this particular table.
    const Type* all[] = {byte_,    shortInt_, word_,     smallInt_, cardinal_, integer_,   int64_,
                         single_,  double__,  extended_, currency_, boolean_,  char__,     string_,
                         pchar_,   variant_,  dateTime_, pointer_,  qword_,    longBool_,  wordBool_,
                         byteBool_, comp_,    shortString_};
    for (const auto& [name, index] : names)
        if (upper == name) return all[index];
    return nullptr;
}

// The first range that fits wins, so the order of the tests decides the result. 0..100 gives Byte
// although ShortInt would fit too, and -1..200 fails Byte, ShortInt and Word before reaching
// SmallInt. Integer is tried before Cardinal, so 0..70000 is signed and only a high bound above
// 2147483647, such as 0..3000000000, gives Cardinal. A negative low with such a high bound falls
// through to Int64.
const Type* TypeTable::integerFor(int64_t low, int64_t high) const {
    if (low >= 0 && high <= 255) return byte_;
    if (low >= -128 && high <= 127) return shortInt_;
    if (low >= 0 && high <= 65535) return word_;
    if (low >= -32768 && high <= 32767) return smallInt_;
    if (low >= -2147483648LL && high <= 2147483647LL) return integer_;
    if (low >= 0 && high <= 4294967295LL) return cardinal_;
    return int64_;
}

// One type per element pointer, so two separate mentions of the same array type compare equal by
// address.
const Type* TypeTable::dynArrayOf(const Type* element) {
    for (auto& [el, arr] : dynArrays_)
        if (el == element) return arr;
    Type* t = make(TypeKind::DynArray, BaseType::Array, "array of " + typeName(element));
    t->element = element;
    dynArrays_.push_back({element, t});
    return t;
}

// The element must not be null, because its export name is read. Dynamic and open arrays are
// cached apart, so the same element has one type of each kind.
const Type* TypeTable::openArrayOf(const Type* element) {
    for (auto& [el, arr] : openArrays_)
        if (el == element) return arr;
    Type* t = make(TypeKind::OpenArray, BaseType::Array, "array of " + typeName(element));
    t->element = element;
    // An element without an export name is told apart by the current cache size, which must be
    // read before the push below. If the first request is for Integer, the name ends in 0; for
    // Boolean it is !OPENARRAYOFBOOLEAN.
    t->exportName = "!OPENARRAYOF" +
                    (element->exportName.empty() ? std::to_string(openArrays_.size()) : element->exportName);
    openArrays_.push_back({element, t});
    return t;
}

// Created on first use and kept outside openArrays_, so it remains a different object from
// openArrayOf(pointer_), with its own export name.
const Type* TypeTable::arrayOfConst() {
    if (arrayOfConst_) return arrayOfConst_;
    Type* t = make(TypeKind::OpenArray, BaseType::Array, "array of const");
    t->element = pointer_;
    t->exportName = "!OPENARRAYOFCONST";
    return arrayOfConst_ = t;
}

std::string typeName(const Type* t) {
    return t ? t->name : "untyped";
}

bool assignable(const Type* to, const Type* from) {
    // A null type means untyped and matches anything, which also lets the cases below dereference
    // both sides.
    if (!to || !from) return true;
    if (to == from) return true;
    switch (to->kind) {
        // Only kinds are compared, not ranges, so an Int64 source is accepted for a Byte target.
        // Real sources are refused, while the next case does let integers into reals.
        case TypeKind::Integer:
            return from->kind == TypeKind::Integer || from->kind == TypeKind::Variant;
        case TypeKind::Real:
        case TypeKind::Currency:
            return from->isNumeric() || from->kind == TypeKind::Variant;
        case TypeKind::Boolean:
            return from->kind == TypeKind::Boolean || from->kind == TypeKind::Variant;
        case TypeKind::Char:
            return from->kind == TypeKind::Char || from->kind == TypeKind::Variant;
        // Both sides are reduced to the full enumeration they narrow, so a subrange and its parent
        // mix in either direction, but two separate enumerations do not.
        case TypeKind::Enum:
            return from->kind == TypeKind::Enum &&
                   (from->ordinalBase ? from->ordinalBase : from) == (to->ordinalBase ? to->ordinalBase : to);
        case TypeKind::String:
        case TypeKind::PChar:
            return from->isStringLike() || from->kind == TypeKind::Variant || isCharArray(from);
        // Identical array types were accepted above, so this covers only strings, characters and
        // PChars going into a character array.
        case TypeKind::StaticArray:
            return isCharArray(to) && from->isStringLike();
        case TypeKind::Variant:
            return from->isOrdinal() || from->kind == TypeKind::Real || from->isStringLike() ||
                   from->kind == TypeKind::Variant || from->kind == TypeKind::DynArray ||
                   from->kind == TypeKind::StaticArray;
        // Widths must match in every case. Beyond that, a null element on either side fits any
        // set, subranges of one ordinal type are interchangeable, and so are any two integer
        // element types.
        case TypeKind::Set:
            return from->kind == TypeKind::Set && from->setBits == to->setBits &&
                   (from->element == nullptr || to->element == nullptr ||
                    (from->element->ordinalBase ? from->element->ordinalBase : from->element) ==
                        (to->element->ordinalBase ? to->element->ordinalBase : to->element) ||
                    (from->element->kind == TypeKind::Integer && to->element->kind == TypeKind::Integer));
        case TypeKind::DynArray:
        // Elements must be the same object, with no conversion between them: an array of Byte does
        // not fit an array of Integer. A static array is accepted only by an open array.
        case TypeKind::OpenArray:
            return (from->kind == TypeKind::DynArray || from->kind == TypeKind::OpenArray ||
                    (to->kind == TypeKind::OpenArray && from->kind == TypeKind::StaticArray)) &&
                   from->element == to->element;
        case TypeKind::ProcType:
            return from->kind == TypeKind::ProcType || from->kind == TypeKind::Nil;
        case TypeKind::Class:
            return from->kind == TypeKind::Nil || from->kind == TypeKind::Class;
        case TypeKind::Pointer:
            return from->kind == TypeKind::Nil || from->kind == TypeKind::Pointer;
        // Records end up here, so they are assignable only when both sides are the very same type,
        // which the identity test above has already accepted.
        default:
            return false;
    }
}

}  // namespace kx::compiler
