// Value layouts, the assignment table, variants, dynamic arrays, heap values, the stack and
// the arena.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "script/arena.h"
#include "script/errors.h"
#include "script/script_string.h"
#include "script/stack.h"
#include "script/values.h"
#include "script/variant.h"

namespace kx::script {
namespace {

// Owns one plain type per base type. Declare it before the values of a test: locals are destroyed
// in reverse order, and finalising a value still needs its type.
struct Types {
    std::unique_ptr<TPSTypeRec> u8 = makePlainType(BaseType::U8), s8 = makePlainType(BaseType::S8),
                                u16 = makePlainType(BaseType::U16), s16 = makePlainType(BaseType::S16),
                                u32 = makePlainType(BaseType::U32), s32 = makePlainType(BaseType::S32),
                                s64 = makePlainType(BaseType::S64), single = makePlainType(BaseType::Single),
                                dbl = makePlainType(BaseType::Double),
                                ext = makePlainType(BaseType::Extended),
                                str = makePlainType(BaseType::String), chr = makePlainType(BaseType::Char),
                                var = makePlainType(BaseType::Variant),
                                cur = makePlainType(BaseType::Currency),
                                pchar = makePlainType(BaseType::PChar), cls = makePlainType(BaseType::Class),
                                ptr = makePlainType(BaseType::Pointer);
};

// A value of any type in an arena block, finalised on destruction.
struct Value {
    // createHeapValue provides the cell and ~Value hands it back with the same type, because the
    // type decides what has to be released inside it. Copying is deleted, as two owners would
    // destroy one cell twice.
    explicit Value(const TPSTypeRec* t) : type(t), data(static_cast<uint8_t*>(createHeapValue(t))) {}
    ~Value() { destroyHeapValue(data, type); }
    Value(const Value&) = delete;
    const TPSTypeRec* type;
    uint8_t* data;
};

// Fields follow each other without alignment padding: one byte at 0, four bytes at 1 and two at 5
// give a size of 7. Code that reaches a field therefore has to cope with an unaligned address.
TEST(ValueLayout, RecordsArePackedAndSetsRoundUp) {
    Types t;
    TPSTypeRec_Record record;
    record.fieldTypes = {t.u8.get(), t.s32.get(), t.u16.get()};
    record.computeSize();
    EXPECT_EQ(record.realSize, 7u);
    EXPECT_EQ(record.fieldOffsets, (std::vector<uint32_t>{0, 1, 5}));
    // One bit per possible element, rounded up to whole bytes: 8 bits fit in one byte, 9 need two
    // and 256 need 32.
    for (auto [bits, bytes] : {std::pair{7u, 1u}, {8u, 1u}, {9u, 2u}, {256u, 32u}}) {
        TPSTypeRec_Set set(bits);
        set.computeSize();
        EXPECT_EQ(set.realSize, bytes) << bits;
    }
    EXPECT_EQ(t.ext->realSize, 10u);
    // Two pointers and four more bytes, so 20 bytes where a pointer takes 8. The size is not
    // rounded up to the pointer's alignment.
    EXPECT_EQ(t.ptr->realSize, 2 * sizeof(void*) + 4);
    EXPECT_EQ(t.str->realSize, sizeof(void*));
}

// In the 80-bit format the last two bytes, 0x3FFF, are the sign and exponent, and the other eight
// are a full 64-bit significand. A double keeps only 53 of those bits, so a detour through double
// would change the low bytes and fail the comparison.
TEST(ValueLayout, ExtendedRoundTripsBitExactly) {
    uint8_t bytes[10] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFF, 0x3F};
    // Two bytes longer than the value and zeroed, so that a store of more than ten bytes shows up
    // in back[10].
    uint8_t back[12] = {};
    storeExtended(back, loadExtended(bytes));
    EXPECT_EQ(std::memcmp(bytes, back, 10), 0);
    EXPECT_EQ(back[10], 0);  // only 10 bytes are written
}

// The source is widened by its own signedness and then cut to the width of the destination. So -1
// in an S8 becomes 0xFFFFFFFF in a U32, 300 (0x12C) keeps only 0x2C = 44 in a U8, and 0x123456789
// keeps its low 16 bits, 0x6789.
TEST(Assign, IntegerConversionsFollowTheSourceSignedness) {
    Types t;
    struct Case {
        const TPSTypeRec* dest;
        const TPSTypeRec* source;
        int64_t sourceValue;
        int64_t expected;
    } cases[] = {
        {t.u32.get(), t.s8.get(), -1, 4294967295},
        {t.s32.get(), t.u32.get(), 4294967295, -1},
        {t.u8.get(), t.s32.get(), 300, 44},
        {t.s8.get(), t.u32.get(), 255, -1},
        {t.s64.get(), t.s16.get(), -2, -2},
        {t.s64.get(), t.u32.get(), 4294967295, 4294967295},
        {t.u16.get(), t.s64.get(), 0x123456789, 0x6789},
    };
    for (const Case& c : cases) {
        Value source(c.source), dest(c.dest);
        // Writing and reading go through the type, so that one loop serves all the widths. The
        // expected value is what the destination's own type makes of its bits: 255 put into an S8
        // reads as -1.
        writeS64(source.data, c.source, c.sourceValue);
        ASSERT_TRUE(assignValue(dest.data, c.dest, source.data, c.source));
        EXPECT_EQ(readS64(dest.data, c.dest), c.expected) << c.sourceValue;
    }
}

TEST(Assign, RealsStringsAndCurrency) {
    Types t;
    Value cur(t.cur.get()), dbl(t.dbl.get()), str(t.str.get()), chr(t.chr.get());
    store<double>(dbl.data, 1.23456);
    ASSERT_TRUE(assignValue(cur.data, t.cur.get(), dbl.data, t.dbl.get()));
    // Currency is an integer count of ten-thousandths: 1.23456 becomes 12345.6 and is rounded to
    // 12346. The way back divides by 10000 and yields 1.2346, so digits beyond the fourth decimal
    // are lost.
    EXPECT_EQ(load<int64_t>(cur.data), 12346);
    ASSERT_TRUE(assignValue(dbl.data, t.dbl.get(), cur.data, t.cur.get()));
    EXPECT_DOUBLE_EQ(load<double>(dbl.data), 1.2346);
    store<uint8_t>(chr.data, 'x');
    ASSERT_TRUE(assignValue(str.data, t.str.get(), chr.data, t.chr.get()));
    EXPECT_EQ(stringView(str.data), "x");
    Value pchar(t.pchar.get());
    stringAssign(str.data, "hello");
    ASSERT_TRUE(assignValue(pchar.data, t.pchar.get(), str.data, t.str.get()));
    EXPECT_STREQ(static_cast<const char*>(loadPointer(pchar.data)), "hello");
    // The characters must lie in the arena, whose addresses are limited to the low range that the
    // last test of these checks.
    EXPECT_TRUE(arenaContains(loadPointer(pchar.data)));
}

// A combination can be refused in two ways, and callers have to handle both: a reader that does
// not accept the source throws, while a destination that takes no such source makes assignValue
// return false. Even the numeric text "12" is not converted to an integer.
TEST(Assign, RefusedCombinations) {
    Types t;
    Value s32(t.s32.get()), str(t.str.get()), cls(t.cls.get()), ptr(t.ptr.get());
    stringAssign(str.data, "12");
    // A reader refusing its source raises; the interpreter turns it into Exception: Type Mismatch.
    EXPECT_THROW(assignValue(s32.data, t.s32.get(), str.data, t.str.get()), EScriptError);
    EXPECT_FALSE(assignValue(cls.data, t.cls.get(), s32.data, t.s32.get()));
    EXPECT_FALSE(assignValue(ptr.data, t.ptr.get(), s32.data, t.s32.get()));
    TPSTypeRec_Record a, b;
    // Both records get the same field list, and computeSize has to run after the fields are set
    // and before a Value is created from the type.
    a.fieldTypes = b.fieldTypes = {t.s32.get()};
    a.computeSize();
    b.computeSize();
    Value ra(&a), rb(&b);
    EXPECT_FALSE(assignValue(ra.data, &a, rb.data, &b));  // structurally equal, but distinct types
    EXPECT_TRUE(assignValue(ra.data, &a, ra.data, &a));
}

// A variant holding a one-character string converts to that character's code, so "A" gives 65.
// With two characters there is no single code and the assignment throws.
TEST(Assign, VariantCharacterCodes) {
    Types t;
    Value var(t.var.get()), u8(t.u8.get());
    Variant::moveToCell(var.data, Variant::fromString("A"));
    ASSERT_TRUE(assignValue(u8.data, t.u8.get(), var.data, t.var.get()));
    EXPECT_EQ(load<uint8_t>(u8.data), 'A');
    Variant::moveToCell(var.data, Variant::fromString("AB"));
    // Written as try and catch because the exact message matters here, not just the exception's
    // class; FAIL covers the case that nothing is thrown.
    try {
        assignValue(u8.data, t.u8.get(), var.data, t.var.get());
        FAIL() << "no exception";
    } catch (const EScriptError& e) {
        EXPECT_STREQ(e.what(), "Type Mismatch");
    }
}

// The same eight bytes become a date or a double, and the same byte a boolean or an integer,
// depending on the export name of the type alone. A 64-bit integer is refused with false instead
// of being narrowed.
TEST(ToVariant, ExportNamesPickDateAndBoolean) {
    Types t;
    TPSTypeRec date(BaseType::Double), boolean(BaseType::U8);
    date.exportName = "TDATETIME";
    boolean.exportName = "BOOLEAN";
    date.computeSize();
    boolean.computeSize();
    double d = 45000.5;
    uint8_t b = 1;
    Variant v;
    ASSERT_TRUE(toVariant(&d, &date, v));
    EXPECT_EQ(v.type(), varDate);
    ASSERT_TRUE(toVariant(&d, t.dbl.get(), v));
    EXPECT_EQ(v.type(), varDouble);
    ASSERT_TRUE(toVariant(&b, &boolean, v));
    EXPECT_EQ(v.type(), varBoolean);
    ASSERT_TRUE(toVariant(&b, t.u8.get(), v));
    EXPECT_EQ(v.type(), varInteger);
    int64_t big = 5;
    EXPECT_FALSE(toVariant(&big, t.s64.get(), v));
}

TEST(ToVariant, StaticArrayBecomesVariantArray) {
    Types t;
    TPSTypeRec_StaticArray array(t.s32.get(), 3);
    array.computeSize();
    // A plain C++ array can serve as the cell, since a static array keeps its elements inline, one
    // after another.
    int32_t values[3] = {4, 5, 6};
    Variant v;
    ASSERT_TRUE(toVariant(values, &array, v));
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v.arrayLowBound(), 0);
    ASSERT_EQ(v.arrayCount(), 3u);
    EXPECT_EQ(v.element(2).toInt(), 6);
    Variant copy = v;  // deep copy
    copy.element(0) = Variant::fromInt(9);
    EXPECT_EQ(v.element(0).toInt(), 4);
}

// Assignment makes two dynamic arrays share their elements, so a write through one is seen through
// the other. Only setArrayLength separates them: after a is resized, its 7 no longer reaches b,
// which keeps 5.
TEST(DynamicArray, SharedUntilResized) {
    Types t;
    TPSTypeRec_Array type(t.s32.get());
    type.computeSize();
    // Taken once the types exist and compared after the inner scope has destroyed both values, so
    // any element block that is not released shows as a difference.
    std::size_t before = arenaBytesInUse();
    {
        Value a(&type), b(&type);
        setArrayLength(b.data, &type, 2);
        ASSERT_TRUE(assignValue(a.data, &type, b.data, &type));
        store<int32_t>(arrayElements(a.data), 5);
        EXPECT_EQ(load<int32_t>(arrayElements(b.data)), 5);
        setArrayLength(a.data, &type, 3);
        store<int32_t>(arrayElements(a.data), 7);
        EXPECT_EQ(load<int32_t>(arrayElements(b.data)), 5);
        EXPECT_EQ(arrayLength(a.data, &type), 3u);
        // Byte 8 is the start of the third four-byte element, the one that the resize from 2 to 3
        // added.
        EXPECT_EQ(load<int32_t>(arrayElements(a.data) + 8), 0);  // new elements are initialised
        EXPECT_THROW(arrayLength(a.data, t.s32.get()), EScriptError);
        setArrayLength(b.data, &type, 0);
        // An empty array is a null pointer, not a block of length zero, so code that walks the
        // elements has to expect null.
        EXPECT_EQ(loadPointer(b.data), nullptr);
    }
    EXPECT_EQ(arenaBytesInUse(), before);
}

// Each field owns memory in another way: a string, a variant holding a string, and an array whose
// elements are strings themselves. Finalising the record has to go down through all three, or the
// byte count at the end stays above its start.
TEST(Finalise, RecordReleasesStringsVariantsAndArrays) {
    Types t;
    TPSTypeRec_Array strings(t.str.get());
    strings.computeSize();
    TPSTypeRec_Record record;
    record.fieldTypes = {t.str.get(), t.var.get(), &strings};
    record.computeSize();
    // computeSize sets this flag when a field needs releasing; a record without it would have its
    // strings left behind.
    EXPECT_TRUE(record.needsFinalise);
    std::size_t before = arenaBytesInUse();
    {
        Value r(&record);
        stringAssign(r.data, "some text");
        Variant::moveToCell(r.data + record.fieldOffsets[1], Variant::fromString("variant text"));
        setArrayLength(r.data + record.fieldOffsets[2], &strings, 4);
        stringAssign(arrayElements(r.data + record.fieldOffsets[2]), "element");
        Value copy(&record);
        // After the copy both records refer to the same contents or to duplicates of them. Each is
        // finalised on its own, so the copy must neither leak nor release what the other still
        // uses.
        ASSERT_TRUE(copyValues(copy.data, r.data, 1, &record));
    }
    EXPECT_EQ(arenaBytesInUse(), before);
}

// Had the copy kept the same target, both cells would own it and it would be released twice. An
// owning copy therefore gets a target of its own with equal contents.
TEST(Pointer, CopyOfAnOwningPointerCopiesTheTarget) {
    Types t;
    Value owner(t.ptr.get()), copy(t.ptr.get());
    void* target = createHeapValue(t.str.get());
    stringAssign(target, "owned");
    // The last argument makes the cell the owner of the target, which is why the test does not
    // destroy the target itself.
    setPointerRaw(owner.data, target, t.str.get(), true);
    ASSERT_TRUE(copyValues(copy.data, owner.data, 1, t.ptr.get()));
    EXPECT_TRUE(pointerOwns(copy.data));
    EXPECT_NE(pointerTarget(copy.data), target);
    EXPECT_EQ(stringView(pointerTarget(copy.data)), "owned");
}

// Readers throw on a type they do not accept, while writers answer false. A new pointer cell has
// no target, so reading through it throws as well.
TEST(Readers, RefuseWhatTheyDoNotAccept) {
    Types t;
    Value str(t.str.get()), s32(t.s32.get()), ptr(t.ptr.get());
    EXPECT_THROW(readS64(str.data, t.str.get()), EScriptError);
    EXPECT_THROW(readReal(str.data, t.str.get()), EScriptError);
    EXPECT_THROW(readString(s32.data, t.s32.get()), EScriptError);
    EXPECT_THROW(readS32(ptr.data, t.ptr.get()), EScriptError);  // null pointer target
    // Not owning, because s32 releases its own cell. The write of -9 then goes through the pointer
    // into that cell, and the read follows the same way back.
    setPointerRaw(ptr.data, s32.data, t.s32.get(), false);
    EXPECT_TRUE(writeS32(ptr.data, t.ptr.get(), -9));  // writers follow pointers
    EXPECT_EQ(readS32(ptr.data, t.ptr.get()), -9);
    EXPECT_FALSE(writeString(s32.data, t.s32.get(), "x"));
}

// The operands' types choose the result: an integer plus a double gives a double, two strings are
// joined, 7 divided by 2 stays an integer and gives 3, and null stays null whatever is added.
// Comparisons convert as well, so "10" equals 10, and 2 is less than 2.5 instead of equal to a
// truncated 2.
TEST(Variant, OperatorsAndComparisons) {
    Variant a = Variant::fromInt(7);
    a.apply(VariantOp::Add, Variant::fromDouble(0.5));
    EXPECT_EQ(a.type(), varDouble);
    EXPECT_DOUBLE_EQ(a.toDouble(), 7.5);
    Variant s = Variant::fromString("ab");
    s.apply(VariantOp::Add, Variant::fromString("c"));
    EXPECT_EQ(s.toString(), "abc");
    Variant i = Variant::fromInt(7);
    i.apply(VariantOp::Divide, Variant::fromInt(2));  // integer division for an integer
    EXPECT_EQ(i.toInt(), 3);
    Variant z = Variant::fromInt(1);
    EXPECT_THROW(z.apply(VariantOp::Modulo, Variant::fromInt(0)), EDivByZero);
    Variant n = Variant::null();
    n.apply(VariantOp::Add, Variant::fromInt(1));
    EXPECT_TRUE(n.isNull());
    EXPECT_TRUE(Variant::fromString("10").equals(Variant::fromInt(10)));
    EXPECT_TRUE(Variant::fromInt(2).compare(Variant::fromDouble(2.5)) < 0);
    EXPECT_THROW(Variant::fromString("x").toInt(), EScriptError);
    // 2147483647 + 1 does not fit 32 bits; the result must widen to 2147483648 and not wrap to a
    // negative number.
    Variant big = Variant::fromInt(std::numeric_limits<int32_t>::max());
    big.apply(VariantOp::Add, Variant::fromInt(1));
    EXPECT_EQ(big.toInt64(), int64_t{1} << 31);
}

// Indexes from 0 count from the bottom and negative ones from the top, with -1 the topmost cell.
// With 20001 cells, -20001 is the bottom one and -20002 lies outside, which answers null.
TEST(Stack, CellsNeverMoveAndAccessorsConvert) {
    Types t;
    TPSStack stack;
    TPSCell* first = stack.push(t.s32.get());
    uint8_t* firstData = first->data();
    for (int i = 0; i < 20000; ++i)
        stack.push(t.str.get());
    // Pointers to a cell's data stay valid while the stack grows, so growth must add memory and
    // not move what is already there.
    EXPECT_EQ(stack.item(0)->data(), firstData);
    stack.setInt(0, 42);
    EXPECT_EQ(stack.getInt(0), 42);
    stack.setString(-1, "top");
    EXPECT_EQ(stack.getString(-1), "top");
    EXPECT_EQ(stack.getStringLength(-1), 3u);
    EXPECT_THROW(stack.getStringLength(0), EScriptError);
    EXPECT_EQ(stack.at(-20001), first);
    EXPECT_EQ(stack.at(-20002), nullptr);
    try {
        stack.setString(0, "no");
        FAIL();
    } catch (const EScriptError& e) {
        // The lower-case "m" differs from the "Type Mismatch" of a variant assignment; both
        // spellings are checked exactly, so they cannot be merged.
        EXPECT_STREQ(e.what(), "Type mismatch");
    }
    stack.popTo(1);
    EXPECT_EQ(stack.count(), 1u);
    stack.setByteLimit(64);
    // One 16-byte cell is left, so 64 bytes have room for three more and the fourth push throws,
    // well inside the ten tries.
    EXPECT_THROW(for (int i = 0; i < 10; ++i) stack.push(t.s32.get()), EOutOfMemory);
}

// The inline push and pop keep their own copy of the current chunk's top: the byte count and the
// limit must come out exactly as if every cell went through the full path.
TEST(Stack, ByteCountAndLimitStayExactAcrossChunks) {
    Types t;
    // 72 and 100 are not multiples of the 16-byte cell: they admit 4 and 6 cells, because a cell
    // must fit the limit as a whole. A push that throws leaves both the loop's count and the bytes
    // in use as they were.
    for (std::size_t limit : {std::size_t{64}, std::size_t{72}, std::size_t{100}}) {
        TPSStack stack;
        stack.setByteLimit(limit);
        uint32_t pushed = 0;
        try {
            for (; pushed < 100; ++pushed)
                stack.push(t.s32.get());  // 16-byte cells
        } catch (const EOutOfMemory&) {
        }
        EXPECT_EQ(pushed, limit / 16) << "limit " << limit;
        EXPECT_EQ(stack.bytesUsed(), pushed * 16u);
    }
    TPSStack stack;
    for (int i = 0; i < 10000; ++i)  // several chunks; strings take the full pop
        stack.push(i % 7 == 0 ? t.str.get() : t.s32.get());
    std::size_t full = stack.bytesUsed();
    stack.popTo(3);
    // The three cells left are a string and two integers of 16 bytes each.
    EXPECT_EQ(stack.bytesUsed(), 48u);
    // Starts at 3 so that every position gets the type it had before; the total then has to match
    // to the byte.
    for (int i = 3; i < 10000; ++i)
        stack.push(i % 7 == 0 ? t.str.get() : t.s32.get());
    EXPECT_EQ(stack.bytesUsed(), full);
    // A limit lowered below what is in use holds until enough is popped.
    stack.setByteLimit(full - 64);
    EXPECT_THROW(stack.push(t.s32.get()), EOutOfMemory);
    stack.popTo(stack.count() - 3);  // 48 bytes off: still over
    EXPECT_THROW(stack.push(t.s32.get()), EOutOfMemory);
    while (stack.bytesUsed() + 16 > full - 64)
        stack.pop();
    EXPECT_NO_THROW(stack.push(t.s32.get()));
    stack.clear();
    EXPECT_EQ(stack.bytesUsed(), 0u);
}

TEST(Arena, AddressesFitThirtyTwoBits) {
    void* small = arenaAllocate(16);
    void* large = arenaAllocate(3 << 20);
    for (void* p : {small, large}) {
        // The bound is 2^31 and not 2^32, so an address also stays positive in a signed 32-bit
        // integer.
        EXPECT_LT(reinterpret_cast<uintptr_t>(p), uintptr_t{1} << 31);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    }
    arenaFree(small);
    arenaFree(large);
    // 4 GiB can never fit below that bound, so the request has to throw.
    EXPECT_THROW(arenaAllocate(std::size_t{4} << 30), EOutOfMemory);
}

}  // namespace
}  // namespace kx::script
