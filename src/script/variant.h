// The script variant: the classic OLE model (empty, null, integers, reals, currency, date,
// boolean, strings, arrays of variants) with its usual conversions, operators and comparisons.
// A variant takes 16 bytes in a cell: the 16-bit type code, 6 unused bytes, then an 8-byte
// payload. 8-bit strings use type code 256 and share the script string blocks; arrays are
// blocks of variants in the script arena and are copied deeply.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::script {

enum VarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varBoolean = 11,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varString = 0x100,
    varVariant = 12,
    varArray = 0x2000,
};

// The variant operators of Calc, in operator-byte order.
enum class VariantOp : uint8_t { Add, Subtract, Multiply, Divide, Modulo, Shl, Shr, And, Or, Xor };

// Exceptions of variant operations (invalid operation, conversion failure) are EScriptError;
// integer division by zero raises EDivByZero.
class Variant {
  public:
    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { clear(); }

    static Variant null();
    static Variant fromInt(int32_t value);
    static Variant fromInt64(int64_t value);
    static Variant fromByte(uint8_t value);
    static Variant fromWord(uint16_t value);
    static Variant fromLongWord(uint32_t value);
    static Variant fromShortInt(int8_t value);
    static Variant fromSmallint(int16_t value);
    static Variant fromSingle(float value);
    static Variant fromDouble(double value);
    static Variant fromDate(double value);
    static Variant fromCurrency(int64_t count);  // in 1/10000 units
    static Variant fromBool(bool value);
    static Variant fromString(std::string_view text);
    // An array of count empty variants with bounds lowBound .. lowBound + count - 1.
    static Variant makeArray(int32_t lowBound, uint32_t count);

    // Cell access. A cell's bytes may be unaligned; these copy through memcpy.
    static Variant fromCell(const void* cell);         // a copy (shares strings)
    static void toCell(void* cell, const Variant& v);  // replaces what the cell held
    static void moveToCell(void* cell, Variant&& v);
    static void clearCell(void* cell);

    uint16_t type() const { return type_; }
    bool isEmpty() const { return type_ == varEmpty; }
    bool isNull() const { return type_ == varNull; }
    bool isArray() const { return (type_ & varArray) != 0; }
    bool isString() const { return type_ == varString; }
    bool isIntegral() const;  // the integer types and boolean
    bool isReal() const;      // single, double, date
    void clear();

    // Conversions; each raises EScriptError when the variant cannot be converted.
    int32_t toInt() const;
    int64_t toInt64() const;
    double toDouble() const;
    int64_t toCurrency() const;  // count in 1/10000 units
    bool toBool() const;
    std::string toString() const;

    // Arrays.
    int32_t arrayLowBound() const;
    uint32_t arrayCount() const;
    Variant& element(uint32_t index);
    const Variant& element(uint32_t index) const;

    // The Calc operators; *this := *this op other.
    void apply(VariantOp op, const Variant& other);
    void negate();
    void logicalNot();  // bitwise for integers, logical for booleans
    // Three-way comparison; raises EScriptError for incomparable values. Null equals null only
    // and orders before everything else.
    std::partial_ordering compare(const Variant& other) const;
    bool equals(const Variant& other) const;

  private:
    uint16_t type_ = varEmpty;
    uint8_t reserved_[6] = {};
    union {
        int64_t i64;
        int32_t i32;
        double f64;
        float f32;
        void* ptr;
    } value_ = {0};
};

static_assert(sizeof(Variant) == 16);

}  // namespace kx::script
