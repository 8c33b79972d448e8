// Calc, Compare and the unary operations, as tables of edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/arith.h"
#include "script/exec.h"
#include "script/script_string.h"
#include "script/values.h"
#include "script/variant.h"

namespace kx::script {
namespace {

// Drives calc, compare and the unary operations straight on raw value cells, without compiling a
// script. The fixture hands out one type record per base type and shares one TPSExec between the
// calc and compare calls. The integer tables write both operands through writeS64, run one
// operation and read the answer back at the cell's own width, so wrapping and sign handling show
// in the expected column. Failures come in two forms that the tests keep apart: an ErrorCode
// returned to the caller and a C++ exception thrown from inside the operation.
class ArithTest : public ::testing::Test {
  protected:
    // Finds the record for a base type by linear search and makes it on first use. The vector owns
    // the records through unique_ptr, so pointers handed out earlier stay valid when it grows.
    const TPSTypeRec* t(BaseType base) {
        for (auto& type : types_) {
            if (type->baseType == base) return type.get();
        }
        types_.push_back(makePlainType(base));
        return types_.back().get();
    }
    // dest := dest op source on integer values; answers the destination read back as S64.
    int64_t calcInts(BaseType destType, int64_t dest, uint8_t op, BaseType sourceType, int64_t source) {
        uint8_t d[8] = {}, s[8] = {};
        writeS64(d, t(destType), dest);
        writeS64(s, t(sourceType), source);
        ErrorCode e = calc(exec_, d, t(destType), s, t(sourceType), op);
        EXPECT_EQ(e, ErrorCode::NoError);
        // Widens by the destination's own signedness: U8 250 + 10 is 260, stored as 4, while S8
        // 127 + 1 comes back as -128.
        return readS64(d, t(destType));
    }
    TPSExec exec_;
    std::vector<std::unique_ptr<TPSTypeRec>> types_;
};

TEST_F(ArithTest, IntegerCalcTable) {
    using B = BaseType;
    struct Case {
        B dest;
        int64_t d;
        // Operation number, as the rows use it: 0 add, 1 subtract, 3 divide, 4 remainder, 5 shift
        // left, 6 shift right, 7 and, 8 or, 9 xor. Shift right fills with zeros after narrow
        // values are widened to 32 bits: S8 -128 becomes 0x7FFFFFC0, whose low byte reads as -64.
        // A U32 shift by 33 acts as a shift by 1, but an S64 shift by 64 gives 0.
        uint8_t op;
        B source;
        int64_t s;
        int64_t expected;
    } cases[] = {
        {B::U8, 250, 0, B::U8, 10, 4},
        {B::S8, 127, 0, B::S8, 1, -128},
        {B::U32, 7, 3, B::S32, -1, 0},  // unsigned division by 4294967295
        {B::S32, 7, 3, B::S32, -2, -3},
        {B::S32, -7, 4, B::S32, 2, -1},
        {B::S32, -8, 6, B::S32, 1, 2147483644},
        {B::S8, -128, 6, B::S8, 1, -64},
        {B::U32, 1, 5, B::U32, 33, 2},
        {B::S64, 1, 5, B::S64, 64, 0},
        {B::S64, -1, 6, B::S64, 1, std::numeric_limits<int64_t>::max()},
        {B::S32, std::numeric_limits<int32_t>::min(), 3, B::S32, -1, std::numeric_limits<int32_t>::min()},
        {B::S32, std::numeric_limits<int32_t>::min(), 4, B::S32, -1, 0},
        {B::S64, std::numeric_limits<int64_t>::min(), 3, B::S64, -1, std::numeric_limits<int64_t>::min()},
        {B::S64, std::numeric_limits<int64_t>::min(), 4, B::S64, -1, 0},
        {B::S32, std::numeric_limits<int32_t>::max(), 0, B::S32, 1, std::numeric_limits<int32_t>::min()},
        {B::U16, 3, 1, B::U16, 5, 65534},
        {B::S32, 100, 3, B::S64, -7, -14},  // S64 source divides in 64 bits
        {B::U32, 0xFFFFFFFF, 3, B::S64, 2, 0x7FFFFFFF},
        {B::S32, 5, 0, B::S64, 0x100000003, 8},  // low 32 bits for add
        {B::S32, 6, 7, B::S32, 3, 2},
        {B::S32, 6, 8, B::S32, 3, 7},
        {B::S32, 6, 9, B::S32, 3, 5},
        {B::Char, 'a', 0, B::U8, 1, 'b'},
        {B::S16, -1, 6, B::S16, 4, -1},
        {B::S16, -32768, 6, B::S16, 1, -16384},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calcInts(c.dest, c.d, c.op, c.source, c.s), c.expected)
            << "dest " << int(c.dest) << " " << c.d << " op " << int(c.op) << " " << c.s;
    }
}

TEST_F(ArithTest, CalcFailures) {
    int32_t d = 5, zero = 0;
    // Integer division by zero throws instead of returning an ErrorCode, for divide and remainder
    // alike.
    EXPECT_THROW(calc(exec_, &d, t(BaseType::S32), &zero, t(BaseType::S32), 3), EDivByZero);
    EXPECT_THROW(calc(exec_, &d, t(BaseType::U8), &zero, t(BaseType::U8), 4), EDivByZero);
    EXPECT_EQ(calc(exec_, &d, t(BaseType::S32), &zero, t(BaseType::S32), 11),
              ErrorCode::InvalidOpcodeParameter);
    // Char accepts addition in the integer table, but multiplication is refused.
    EXPECT_EQ(calc(exec_, &d, t(BaseType::Char), &zero, t(BaseType::U8), 2), ErrorCode::TypeMismatch);
    double real = 1;
    EXPECT_EQ(calc(exec_, &real, t(BaseType::Double), &zero, t(BaseType::S32), 4), ErrorCode::TypeMismatch);
    void* object = &d;
    uint32_t typeNo = 0;
    EXPECT_EQ(calc(exec_, &object, t(BaseType::Class), &typeNo, t(BaseType::U32), 10),
              ErrorCode::TypeMismatch);
    uint8_t str[8] = {};
    // The cell now owns a string, so it must be released at the end even though the calc below
    // throws.
    stringAssign(str, "x");
    // An unsupported source raises inside the operation ("Type Mismatch").
    EXPECT_THROW(calc(exec_, &d, t(BaseType::S32), str, t(BaseType::String), 0), EScriptError);
    stringRelease(str);
}

TEST_F(ArithTest, RealsStringsAndCurrency) {
    double d = 1.0;
    int32_t zero = 0;
    // Real division by an integer zero yields infinity and NoError, where the integer case throws.
    EXPECT_EQ(calc(exec_, &d, t(BaseType::Double), &zero, t(BaseType::S32), 3), ErrorCode::NoError);
    EXPECT_TRUE(std::isinf(d));
    uint8_t text[8] = {}, c = 'c';
    stringAssign(text, "ab");
    EXPECT_EQ(calc(exec_, text, t(BaseType::String), &c, t(BaseType::Char), 0), ErrorCode::NoError);
    EXPECT_EQ(stringView(text), "abc");
    // Source and destination are the same cell, so the append must still read its operand
    // correctly while changing it.
    EXPECT_EQ(calc(exec_, text, t(BaseType::String), text, t(BaseType::String), 0), ErrorCode::NoError);
    EXPECT_EQ(stringView(text), "abcabc");
    stringRelease(text);
    int64_t cur = 15000;  // 1.5
    double half = 0.5;
    // Currency is an int64 scaled by 10000, so 0.5 counts as 5000 and 15000 + 5000 = 20000.
    EXPECT_EQ(calc(exec_, &cur, t(BaseType::Currency), &half, t(BaseType::Double), 0), ErrorCode::NoError);
    EXPECT_EQ(cur, 20000);
    int64_t two = 20000;
    // Both factors carry the scale, so it is divided out once: 20000 * 20000 / 10000 = 40000, or
    // 4.0.
    EXPECT_EQ(calc(exec_, &cur, t(BaseType::Currency), &two, t(BaseType::Currency), 2), ErrorCode::NoError);
    EXPECT_EQ(cur, 40000);
}

TEST_F(ArithTest, CompareTable) {
    using B = BaseType;
    struct Case {
        B left;
        int64_t l;
        // Comparison number, separate from calc's numbering: 2 greater, 3 less, 4 not equal, 5
        // equal; 1 holds for equal operands.
        uint8_t op;
        B right;
        int64_t r;
        bool expected;
    } cases[] = {
        {B::U32, 0xFFFFFFFF, 2, B::U32, 1, true},  // unsigned
        {B::S32, -1, 3, B::U32, 1, true},          // a U32 right side is taken as signed
        {B::S32, -1, 3, B::S64, 0x100000000, true},
        {B::S8, -5, 3, B::S8, 3, true},
        {B::U8, 200, 3, B::S8, -56, true},  // -56 read unsigned is 4294967240
        {B::S64, -3, 1, B::S64, -3, true},
        {B::U16, 4, 4, B::U16, 4, false},
        {B::S32, 7, 5, B::S32, 7, true},
    };
    for (const Case& c : cases) {
        // The result starts at 9, neither true nor false, so a compare that writes nothing fails
        // the check.
        uint8_t l[8] = {}, r[8] = {}, result = 9;
        writeS64(l, t(c.left), c.l);
        writeS64(r, t(c.right), c.r);
        ASSERT_EQ(compare(exec_, &result, t(B::U8), l, t(c.left), r, t(c.right), c.op), ErrorCode::NoError);
        EXPECT_EQ(result, c.expected ? 1 : 0) << c.l << " op " << int(c.op) << " " << c.r;
    }
}

TEST_F(ArithTest, CompareSpecialKinds) {
    uint8_t result = 0, a = 65;
    uint8_t text[8] = {};
    stringAssign(text, "A");
    // A U8 on the left is matched against the string as a character: 65 equals "A".
    ASSERT_EQ(compare(exec_, &result, t(BaseType::U8), &a, t(BaseType::U8), text, t(BaseType::String), 5),
              ErrorCode::NoError);
    EXPECT_EQ(result, 1);
    stringRelease(text);

    TPSTypeRec_Set set7(7);
    set7.computeSize();
    // Bit 6 of the single set byte stands for element 6, the highest of a seven-element set.
    uint8_t bits = 0x40;
    uint32_t element = 6;
    ASSERT_EQ(compare(exec_, &result, t(BaseType::U8), &element, t(BaseType::U32), &bits, &set7, 6),
              ErrorCode::NoError);
    EXPECT_EQ(result, 1);
    // Element 7 still has a bit in that byte but lies outside 0..6, so it is an error and not
    // merely false.
    element = 7;
    EXPECT_EQ(compare(exec_, &result, t(BaseType::U8), &element, t(BaseType::U32), &bits, &set7, 6),
              ErrorCode::OutOfRecordFieldsRange);
    uint8_t sub = 0x40, super = 0x41;
    // On sets, operation 0 asks whether the left contains the right: 0x41 includes 0x40. Operation
    // 2 has no meaning for sets.
    ASSERT_EQ(compare(exec_, &result, t(BaseType::U8), &super, &set7, &sub, &set7, 0), ErrorCode::NoError);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(compare(exec_, &result, t(BaseType::U8), &super, &set7, &sub, &set7, 2),
              ErrorCode::TypeMismatch);

    uint8_t p1[kProcPtrSize] = {}, p2[kProcPtrSize] = {};
    p1[0] = p2[0] = 3;
    ASSERT_EQ(compare(exec_, &result, t(BaseType::U8), p1, t(BaseType::ProcPtr), p2, t(BaseType::ProcPtr), 5),
              ErrorCode::NoError);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(compare(exec_, &result, t(BaseType::U8), p1, t(BaseType::ProcPtr), p2, t(BaseType::ProcPtr), 2),
              ErrorCode::TypeMismatch);
    EXPECT_EQ(compare(exec_, &result, t(BaseType::U8), p1, t(BaseType::ProcPtr), p2, t(BaseType::ProcPtr), 8),
              ErrorCode::InvalidOpcodeParameter);
    // The operands compare well enough; the String destination is what cannot take a truth value.
    EXPECT_EQ(compare(exec_, &result, t(BaseType::String), &a, t(BaseType::U8), &a, t(BaseType::U8), 5),
              ErrorCode::TypeMismatch);
}

TEST_F(ArithTest, UnaryOperations) {
    // The smallest S32 has no positive counterpart, so negation wraps back to itself.
    int32_t v = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(negate(&v, t(BaseType::S32)), ErrorCode::NoError);
    EXPECT_EQ(v, std::numeric_limits<int32_t>::min());
    int64_t w = 0;
    EXPECT_EQ(boolNot(&w, t(BaseType::S64)), ErrorCode::NoError);
    EXPECT_EQ(w, 1);
    uint16_t u = 0x00FF;
    EXPECT_EQ(intNot(&u, t(BaseType::U16)), ErrorCode::NoError);
    EXPECT_EQ(u, 0xFF00);
    uint8_t var[16] = {};
    // Logical not on an integer Variant also changes its type to Boolean: 0 becomes True.
    Variant::moveToCell(var, Variant::fromInt(0));
    EXPECT_EQ(boolNot(var, t(BaseType::Variant)), ErrorCode::NoError);
    EXPECT_EQ(Variant::fromCell(var).type(), varBoolean);
    EXPECT_TRUE(Variant::fromCell(var).toBool());
    Variant::clearCell(var);
    uint8_t text[8] = {};
    EXPECT_EQ(negate(text, t(BaseType::String)), ErrorCode::TypeMismatch);
    EXPECT_EQ(intNot(text, t(BaseType::Double)), ErrorCode::TypeMismatch);
}

}  // namespace
}  // namespace kx::script
