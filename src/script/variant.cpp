// The variant model: conversions, the arithmetic and logical operators, comparison.
#include "script/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "script/arena.h"
#include "script/errors.h"
#include "script/script_string.h"
#include "script/values.h"

namespace kx::script {
namespace {

// A variant array block: s32 low bound, u32 count, 8 unused bytes, then the elements.
struct ArrayBlock {
    // Signed, so an array may start below zero. The 16-byte header also fixes where the first
    // Variant lies, since elements() points just past the struct.
    int32_t lowBound;
    uint32_t count;
    uint64_t unused;
    Variant* elements() { return reinterpret_cast<Variant*>(this + 1); }
};

// Gives the name used in conversion errors. An array's code is a combination such as varArray |
// varVariant, which matches no case, so arrays are found by their bit in the default branch.
const char* typeName(uint16_t type) {
    switch (type) {
        case varEmpty:
            return "Empty";
        case varNull:
            return "Null";
        case varSmallint:
            return "Smallint";
        case varInteger:
            return "Integer";
        case varSingle:
            return "Single";
        case varDouble:
            return "Double";
        case varCurrency:
            return "Currency";
        case varDate:
            return "Date";
        case varBoolean:
            return "Boolean";
        case varShortInt:
            return "ShortInt";
        case varByte:
            return "Byte";
        case varWord:
            return "Word";
        case varLongWord:
            return "LongWord";
        case varInt64:
            return "Int64";
        case varString:
            return "String";
        default:
            return (type & varArray) ? "Array" : "Unknown";
    }
}

// Being noreturn lets the conversion switches end in a call to this without a return value after
// it.
[[noreturn]] void cannotConvert(uint16_t from, const char* to) {
    throw EScriptError(std::string("Could not convert variant of type (") + typeName(from) + ") into type (" +
                       to + ")");
}

[[noreturn]] void invalidOperation() {
    throw EScriptError("Invalid variant operation");
}

// Succeeds only if a number fills the text apart from blanks and tabs around it: " 12 " gives 12,
// while "12abc" and blank text fail. The number read may already be in out when the result is
// false, so callers must go by the result.
bool parseDouble(std::string_view text, double& out) {
    // strtod needs a terminating NUL, which a string_view does not promise.
    std::string s(text);
    std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    const char* begin = s.c_str() + start;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

// Matches the whole text without trimming, folding only ASCII letters, so "tRuE" passes and "
// true" does not. out is left alone on failure, which lets callers go on to a numeric reading.
bool parseBool(std::string_view text, bool& out) {
    std::string upper;
    for (char c : text)
        upper += static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    if (upper == "TRUE") return out = true, true;
    if (upper == "FALSE") return out = false, true;
    return false;
}

// Rounds for the conversions and refuses a result of the smallest int64 unless the value really
// lies down there, below -9.2e18. A NaN that rounds to that minimum is therefore an error, because
// it compares false. from only serves the error text.
int64_t checkedRound(double value, uint16_t from) {
    int64_t result = roundToInt64(value);
    if (result == std::numeric_limits<int64_t>::min() && !(value < -9.2e18)) cannotConvert(from, "Int64");
    return result;
}

// Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as 0.3. Infinities
// and NaN get fixed spellings instead of those of the C library.
std::string formatReal(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// Works on the count with integers only, so no digit is lost to floating point. For -12500 the
// magnitude 12500 splits into 1 and 2500, the zeros are trimmed to "25", and the result is
// "-1.25".
std::string formatCurrency(int64_t count) {
    bool negative = count < 0;
    // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude does not
    // fit a signed one.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    std::string text = std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction) {
        char digits[8];
        // The padding keeps leading zeros of the fraction: 50 becomes "0050" and then "005", so a
        // count of 10050 prints as "1.005".
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
        std::string f = digits;
        // Ends before f is empty, because a nonzero fraction has a nonzero digit.
        while (f.back() == '0')
            f.pop_back();
        text += "." + f;
    }
    return negative ? "-" + text : text;
}

// Which arithmetic a pair of operands needs.
enum class Kind { Integer, Real, Currency, Date, String, Boolean };

// Empty falls into Integer along with the integer types and so counts as 0 in arithmetic. apply()
// and negate() sort out null and arrays before they call this, as those would land in Integer too.
Kind kindOf(const Variant& v) {
    switch (v.type()) {
        case varSingle:
        case varDouble:
            return Kind::Real;
        case varCurrency:
            return Kind::Currency;
        case varDate:
            return Kind::Date;
        case varString:
            return Kind::String;
        case varBoolean:
            return Kind::Boolean;
        default:
            return Kind::Integer;
    }
}

// LongWord counts as wide because its upper half does not fit a signed 32-bit Integer. One wide
// operand is enough to make an integer result Int64.
bool isWide(const Variant& v) {
    return v.type() == varInt64 || v.type() == varLongWord;
}

// Without a wide operand the result is an Integer if it fits and an Int64 if not: 2147483647 + 1
// gives the Int64 2147483648. Small types are not kept, so Byte plus Byte gives an Integer.
Variant integerResult(int64_t value, bool wide) {
    if (!wide && value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max()) {
        return Variant::fromInt(static_cast<int32_t>(value));
    }
    return Variant::fromInt64(value);
}

// The wrap helpers compute in unsigned arithmetic, where overflow is defined, so the largest int64
// plus 1 becomes the smallest. Signed arithmetic would be undefined there.
int64_t wrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrapMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Quotients are cut toward zero and the remainder takes the sign of a: -7 by 2 gives -3 and -1.
// Zero has to be caught first, since the built-in operators are undefined for it.
int64_t integerDivide(int64_t a, int64_t b, bool remainder) {
    if (b == 0) throw EDivByZero();
    if (b == -1) return remainder ? 0 : wrapSub(0, a);  // the minimum divided by -1 wraps
    return remainder ? a % b : a / b;
}

}  // namespace

// ---- construction and ownership ----

Variant::Variant(const Variant& other) : type_(other.type_), value_(other.value_) {
    // The member copy has already duplicated the pointer. A string only needs one more reference
    // to the shared block, while an array needs a block of its own, or both variants would free
    // the same one.
    if (type_ == varString) {
        stringAddRefWord(value_.ptr);
    } else if (isArray()) {
        auto* source = static_cast<ArrayBlock*>(other.value_.ptr);
        Variant copy = makeArray(source->lowBound, source->count);
        // Element assignment comes back to this constructor, so nested arrays are copied in depth
        // as well.
        for (uint32_t i = 0; i < source->count; ++i)
            copy.element(i) = source->elements()[i];
        value_.ptr = copy.value_.ptr;
        // The new block now belongs to this variant. Marking the local as empty keeps its
        // destructor from freeing it.
        copy.type_ = varEmpty;
    }
}

// The source becomes empty, so its destructor leaves the string or array that has changed hands
// alone.
Variant::Variant(Variant&& other) noexcept : type_(other.type_), value_(other.value_) {
    other.type_ = varEmpty;
}

Variant& Variant::operator=(const Variant& other) {
    // The full copy is made before the old value is cleared. Assigning an array one of its own
    // elements therefore works, and a copy that throws leaves the target unchanged.
    if (this != &other) *this = Variant(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        clear();
        type_ = other.type_;
        value_ = other.value_;
        other.type_ = varEmpty;
    }
    return *this;
}

// Releases what the variant owns and leaves it Empty with a zero payload, so a second call does
// nothing. The destructor runs this too.
void Variant::clear() {
    if (type_ == varString) {
        stringReleaseWord(value_.ptr);
    } else if (isArray() && value_.ptr) {
        auto* block = static_cast<ArrayBlock*>(value_.ptr);
        // Each element's destructor has to run before the block goes, as elements may own strings
        // or further arrays.
        for (uint32_t i = 0; i < block->count; ++i)
            block->elements()[i].~Variant();
        arenaFree(block);
    }
    type_ = varEmpty;
    value_.i64 = 0;
}

Variant Variant::null() {
    Variant v;
    v.type_ = varNull;
    return v;
}

// Integer payloads are widened to 64 bits and Single to double, so a reader needs only i64 or f64
// whatever the exact type. A ShortInt of -1 is stored as the 64-bit -1, a LongWord of 4294967295
// as that positive number.
#define KX_VARIANT_FROM(name, ctype, code, field) \
    Variant Variant::name(ctype value) {          \
        Variant v;                                \
        v.type_ = code;                           \
        v.value_.field = value;                   \
        return v;                                 \
    }
KX_VARIANT_FROM(fromInt, int32_t, varInteger, i64)
KX_VARIANT_FROM(fromInt64, int64_t, varInt64, i64)
KX_VARIANT_FROM(fromByte, uint8_t, varByte, i64)
KX_VARIANT_FROM(fromWord, uint16_t, varWord, i64)
KX_VARIANT_FROM(fromLongWord, uint32_t, varLongWord, i64)
KX_VARIANT_FROM(fromShortInt, int8_t, varShortInt, i64)
KX_VARIANT_FROM(fromSmallint, int16_t, varSmallint, i64)
KX_VARIANT_FROM(fromSingle, float, varSingle, f64)
KX_VARIANT_FROM(fromDouble, double, varDouble, f64)
KX_VARIANT_FROM(fromDate, double, varDate, f64)
KX_VARIANT_FROM(fromCurrency, int64_t, varCurrency, i64)
#undef KX_VARIANT_FROM

Variant Variant::fromBool(bool value) {
    Variant v;
    v.type_ = varBoolean;
    // True has all bits set, so mixing it with an integer works bitwise: True and 6 gives -1 & 6,
    // the Integer 6.
    v.value_.i64 = value ? -1 : 0;
    return v;
}

Variant Variant::fromString(std::string_view text) {
    Variant v;
    v.type_ = varString;
    v.value_.ptr = stringNew(text);
    return v;
}

Variant Variant::makeArray(int32_t lowBound, uint32_t count) {
    // The product is taken in 64 bits, where a 32-bit count times 16 cannot overflow, so the limit
    // holds before anything is allocated.
    if (uint64_t{count} * sizeof(Variant) > kMaxValueSize) throw EOutOfMemory();
    auto* block =
        static_cast<ArrayBlock*>(arenaAllocate(sizeof(ArrayBlock) + std::size_t{count} * sizeof(Variant)));
    block->lowBound = lowBound;
    block->count = count;
    block->unused = 0;
    // Elements must be live Empty variants before use, because assigning to one first clears its
    // old value. A count of 0 still yields a block, with bounds but no elements.
    for (uint32_t i = 0; i < count; ++i)
        new (&block->elements()[i]) Variant();
    Variant v;
    v.type_ = varArray | varVariant;
    v.value_.ptr = block;
    return v;
}

// raw is a bitwise view of the cell and holds no reference of its own. Copying it takes a string
// reference or duplicates an array, so the result may outlive the cell.
Variant Variant::fromCell(const void* cell) {
    Variant raw;
    std::memcpy(static_cast<void*>(&raw), cell, sizeof(Variant));
    Variant copy(raw);
    std::memset(static_cast<void*>(&raw), 0, sizeof(Variant));  // the cell still owns what raw showed
    return copy;
}

void Variant::toCell(void* cell, const Variant& v) {
    // The copy exists before the cell is cleared, so a string held by both the cell and v keeps a
    // reference throughout.
    moveToCell(cell, Variant(v));
}

// Ownership goes over bit for bit: the old content is released, the bytes are copied, and v is
// zeroed so that its destructor frees nothing. All zero bytes are the Empty variant.
void Variant::moveToCell(void* cell, Variant&& v) {
    clearCell(cell);
    std::memcpy(cell, static_cast<const void*>(&v), sizeof(Variant));
    std::memset(static_cast<void*>(&v), 0, sizeof(Variant));
}

// Moves the bytes into a local that is still empty, so overwriting it loses nothing, and zeroes
// the cell, which then reads as Empty. The cell must hold a valid variant or zero bytes
// beforehand.
void Variant::clearCell(void* cell) {
    Variant owned;
    std::memcpy(static_cast<void*>(&owned), cell, sizeof(Variant));
    std::memset(cell, 0, sizeof(Variant));
    // owned's destructor releases what the cell held
}

// True exactly for the types whose i64 payload is the number itself. Currency is left out because
// its payload is scaled by 10000, and Empty because callers treat it separately.
bool Variant::isIntegral() const {
    switch (type_) {
        case varSmallint:
        case varInteger:
        case varBoolean:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
            return true;
        default:
            return false;
    }
}

bool Variant::isReal() const {
    return type_ == varSingle || type_ == varDouble || type_ == varDate;
}

// ---- conversions ----

int64_t Variant::toInt64() const {
    // Booleans take this path too, so True converts to -1.
    if (isIntegral()) return value_.i64;
    switch (type_) {
        case varEmpty:
            return 0;
        case varSingle:
        case varDouble:
        case varDate:
            return checkedRound(value_.f64, type_);
        case varCurrency:
            // The count is scaled back before rounding: 12500 becomes 1.25 and then 1.
            return checkedRound(static_cast<double>(value_.i64) / 10000.0, type_);
        case varString: {
            double d = 0;
            if (!parseDouble(stringView(&value_.ptr), d)) cannotConvert(type_, "Int64");
            return checkedRound(d, type_);
        }
        // Null and arrays end up here and raise.
        default:
            cannotConvert(type_, "Int64");
    }
}

// Accepts the signed and the unsigned 32-bit range together, from -2147483648 to 4294967295.
// Values above 2147483647 keep their bits, so 4294967295 comes back as -1.
int32_t Variant::toInt() const {
    int64_t v = toInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max()) {
        cannotConvert(type_, "Integer");
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Empty counts as 0, and null, arrays and text that is not a number raise. Int64 values beyond
// 2^53 may be rounded, which is why compare() keeps integers away from this path.
double Variant::toDouble() const {
    if (isIntegral()) return static_cast<double>(value_.i64);
    switch (type_) {
        case varEmpty:
            return 0;
        case varSingle:
        case varDouble:
        case varDate:
            return value_.f64;
        case varCurrency:
            return static_cast<double>(value_.i64) / 10000.0;
        case varString: {
            double d = 0;
            if (!parseDouble(stringView(&value_.ptr), d)) cannotConvert(type_, "Double");
            return d;
        }
        default:
            cannotConvert(type_, "Double");
    }
}

int64_t Variant::toCurrency() const {
    if (type_ == varCurrency) return value_.i64;
    if (isIntegral()) return wrapMul(value_.i64, 10000);
    return checkedRound(toDouble() * 10000.0, type_);
}

bool Variant::toBool() const {
    if (type_ == varString) {
        bool b = false;
        if (parseBool(stringView(&value_.ptr), b)) return b;
    }
    if (type_ == varNull || isArray()) cannotConvert(type_, "Boolean");
    return toDouble() != 0;
}

// Null and arrays raise, while Empty gives an empty text. A Date prints as its plain number.
std::string Variant::toString() const {
    switch (type_) {
        case varEmpty:
            return {};
        case varString:
            return std::string(stringView(&value_.ptr));
        case varBoolean:
            return value_.i64 ? "True" : "False";
        case varSingle:
        case varDouble:
        case varDate:
            // A Single was widened when stored and shows it: 0.1 prints as 0.100000001490116.
            return formatReal(value_.f64);
        case varCurrency:
            return formatCurrency(value_.i64);
        default:
            if (isIntegral()) return std::to_string(value_.i64);
            cannotConvert(type_, "String");
    }
}

// ---- arrays ----

int32_t Variant::arrayLowBound() const {
    if (!isArray()) invalidOperation();
    return static_cast<ArrayBlock*>(value_.ptr)->lowBound;
}

uint32_t Variant::arrayCount() const {
    if (!isArray()) invalidOperation();
    return static_cast<ArrayBlock*>(value_.ptr)->count;
}

// The index counts from 0 whatever the low bound is. In an array with low bound 1, script index 1
// is element 0, and the caller does the subtraction.
Variant& Variant::element(uint32_t index) {
    if (index >= arrayCount()) throw EScriptError("Variant array index out of bounds");
    return static_cast<ArrayBlock*>(value_.ptr)->elements()[index];
}

const Variant& Variant::element(uint32_t index) const {
    // The cast only shares the bounds check. Nothing is modified, and the result is const again.
    return const_cast<Variant*>(this)->element(index);
}

// ---- operators ----

void Variant::apply(VariantOp op, const Variant& other) {
    // Arrays are refused before the null test, so an array combined with null raises instead of
    // giving null.
    if (isArray() || other.isArray()) invalidOperation();
    if (isNull() || other.isNull()) {
        *this = null();
        return;
    }
    Kind a = kindOf(*this);
    Kind b = kindOf(other);
    bool eitherString = a == Kind::String || b == Kind::String;
    // Add joins only when both sides are text, with Empty passing for "" next to a string. "1"
    // plus "2" is "12", but "1" plus the Integer 2 goes on to arithmetic and gives the Double 3.
    if (op == VariantOp::Add && eitherString && (a == Kind::String || isEmpty()) &&
        (b == Kind::String || other.isEmpty())) {
        std::string joined = toString() + other.toString();
        *this = fromString(joined);
        return;
    }
    bool wide = isWide(*this) || isWide(other);
    switch (op) {
        case VariantOp::And:
        case VariantOp::Or:
        case VariantOp::Xor: {
            // Two booleans stay Boolean. A boolean with another type is combined bitwise through
            // its -1 or 0.
            if (a == Kind::Boolean && b == Kind::Boolean) {
                bool x = toBool(), y = other.toBool();
                *this = fromBool(op == VariantOp::And ? (x && y) : op == VariantOp::Or ? (x || y) : (x != y));
                return;
            }
            int64_t x = toInt64(), y = other.toInt64();
            *this = integerResult(op == VariantOp::And  ? (x & y)
                                  : op == VariantOp::Or ? (x | y)
                                                        : (x ^ y),
                                  wide);
            return;
        }
        case VariantOp::Shl:
        case VariantOp::Shr: {
            // Shifts act on the sign-extended 64-bit value and shr fills with zeros, so the
            // Integer -8 shr 1 gives the Int64 0x7FFFFFFFFFFFFFFC.
            auto x = static_cast<uint64_t>(toInt64());
            int64_t count = other.toInt64();
            // C++ leaves shifts by a negative count or by 64 and more undefined, so these give 0
            // explicitly.
            uint64_t result =
                (count < 0 || count >= 64) ? 0 : (op == VariantOp::Shl ? x << count : x >> count);
            *this = integerResult(static_cast<int64_t>(result), wide);
            return;
        }
        case VariantOp::Modulo:
            *this = integerResult(integerDivide(toInt64(), other.toInt64(), true), wide);
            return;
        // The type of the right operand does not matter here: Integer 7 by Double 2.0 gives the
        // Integer 3, Double 7.0 by Integer 2 gives 3.5. A zero divisor raises only in the integer
        // branch.
        case VariantOp::Divide:
            // Real division when this holds a real or currency, integer division otherwise.
            if (a == Kind::Real || a == Kind::Currency || a == Kind::Date) {
                *this = fromDouble(toDouble() / other.toDouble());
            } else {
                *this = integerResult(integerDivide(toInt64(), other.toInt64(), false), wide);
            }
            return;
        default:
            break;
    }
    // Add, subtract, multiply.
    bool real = a == Kind::Real || b == Kind::Real || eitherString;
    // The operand types rank as real or string, then currency, then date, then integer. Date plus
    // Integer stays a Date, Date plus Currency is Currency, and Date plus Double is a Double.
    bool currency = !real && (a == Kind::Currency || b == Kind::Currency);
    bool date = !real && !currency && (a == Kind::Date || b == Kind::Date);
    if (real || date) {
        double x = toDouble(), y = other.toDouble();
        double r = op == VariantOp::Add ? x + y : op == VariantOp::Subtract ? x - y : x * y;
        *this = date ? fromDate(r) : fromDouble(r);
    } else if (currency) {
        int64_t x = toCurrency(), y = other.toCurrency();
        // Both counts carry the factor 10000, so one has to be divided out again: 1.5 times 2 is
        // 15000 * 20000 / 10000 = 30000, or 3. Sums and differences need no correction.
        if (op == VariantOp::Multiply) {
            *this = fromCurrency(
                checkedRound(static_cast<double>(x) * static_cast<double>(y) / 10000.0, varCurrency));
        } else {
            *this = fromCurrency(op == VariantOp::Add ? wrapAdd(x, y) : wrapSub(x, y));
        }
    } else {
        int64_t x = toInt64(), y = other.toInt64();
        *this = integerResult(op == VariantOp::Add        ? wrapAdd(x, y)
                              : op == VariantOp::Subtract ? wrapSub(x, y)
                                                          : wrapMul(x, y),
                              wide);
    }
}

// Null stays null. Reals, dates and currency are negated in place and keep their type, so a Single
// remains a Single.
void Variant::negate() {
    if (isNull()) return;
    if (isArray()) invalidOperation();
    switch (kindOf(*this)) {
        case Kind::Real:
            value_.f64 = -value_.f64;
            return;
        case Kind::Date:
            value_.f64 = -value_.f64;
            return;
        case Kind::Currency:
            value_.i64 = wrapSub(0, value_.i64);
            return;
        case Kind::String:
            *this = fromDouble(-toDouble());
            return;
        // Boolean, Empty and the integers become an Integer or Int64: True gives 1, and the
        // Integer -2147483648 gives the Int64 2147483648.
        default:
            *this = integerResult(wrapSub(0, toInt64()), isWide(*this));
            return;
    }
}

// Null stays null, and the other types depend on content.
void Variant::logicalNot() {
    if (isNull()) return;
    if (type_ == varBoolean) {
        value_.i64 = value_.i64 ? 0 : -1;
        return;
    }
    // The text "true" becomes the Boolean False. Other text has to be numeric and is inverted
    // bitwise, "5" giving the Integer -6.
    if (type_ == varString) {
        bool b = false;
        if (parseBool(stringView(&value_.ptr), b)) {
            *this = fromBool(!b);
            return;
        }
    }
    *this = integerResult(~toInt64(), isWide(*this));
}

// Tries the exact comparisons first, text with text, integers, then currency counts, and falls
// back on doubles. There a NaN makes the result unordered, and text that is not a number raises.
std::partial_ordering Variant::compare(const Variant& other) const {
    if (isArray() || other.isArray()) invalidOperation();
    if (isNull() || other.isNull()) {
        if (isNull() && other.isNull()) return std::partial_ordering::equivalent;
        return isNull() ? std::partial_ordering::less : std::partial_ordering::greater;
    }
    // Empty counts as "" against a string but as 0 against a number. Between two Empty values
    // neither side is text, and they compare as integers.
    bool leftText = isString() || (isEmpty() && other.isString());
    bool rightText = other.isString() || (other.isEmpty() && isString());
    if (leftText && rightText) {
        int c = toString().compare(other.toString());
        return c < 0   ? std::partial_ordering::less
               : c > 0 ? std::partial_ordering::greater
                       : std::partial_ordering::equivalent;
    }
    if ((isIntegral() || isEmpty()) && (other.isIntegral() || other.isEmpty()))
        return toInt64() <=> other.toInt64();
    if (type_ == varCurrency && other.type_ == varCurrency) return value_.i64 <=> other.value_.i64;
    return toDouble() <=> other.toDouble();
}

// False for an unordered result, so a NaN does not equal itself. It raises wherever compare()
// does.
bool Variant::equals(const Variant& other) const {
    return compare(other) == std::partial_ordering::equivalent;
}

}  // namespace kx::script
