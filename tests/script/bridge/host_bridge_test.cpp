// The host bridge driven by compiled scripts: marshalling of every supported C++ kind, class
// imports and their callers, script procedures as native callbacks.
#include "script/bridge/host_bridge.h"

#include <gtest/gtest.h>

#include <array>
#include <span>

#include "script/bridge/declaration_check.h"
#include "script/bridge/native_procedure.h"
#include "script/builtins/component.h"
#include "script/builtins/register_builtins.h"
#include "script/builtins/string_list.h"
#include "script_program.h"

namespace kx::script {
namespace {

using testing::reference;
using testing::ScriptProgram;
using testing::value;

// Builds small bytecode programs by hand and runs them against C++ functions and classes
// registered with the host bridge. A typical test writes types, globals and calls into a
// ScriptProgram, fills a Registry, loads, binds host objects to named variables, runs, and then
// reads the globals back. Loading comes before binding, since variables are found by name in the
// loaded program. Later tests reverse the direction, with native code calling script procedures
// and scripts calling native handlers held in event properties. Error cases compare the engine's
// exact error text.
struct Vec3 {
    float x, y, z;
};

class Thing : public builtins::TObject {
  public:
    // The default argument lets the registration's constructor<>() build a Thing without
    // arguments.
    explicit Thing(int number = 0) : id(number) {}
    ~Thing() override { ++destroyed; }
    int id;
    static inline int destroyed = 0;
};

// One byte wide, with the values 0 to 2 in the same order as mA, mB, mC in the registered TMODE,
// so the number alone carries the meaning across.
enum class Mode : std::uint8_t { A, B, C };

// Takes one parameter of each supported kind and prints them in order, so a value that is shifted,
// truncated or swapped shows up in the text. The order must match the Pascal declaration given at
// registration.
std::string describe(std::int8_t a, std::uint8_t b, std::int16_t c, std::uint16_t d, std::int32_t e,
                     std::uint32_t f, std::int64_t g, bool h, char i, float j, double k, long double l,
                     const std::string& m, const char* n, const Vec3& o, Thing* p,
                     std::span<const std::int32_t> q, Mode r, Variant s, ProcedureValue t) {
    // to_string promotes the 8-bit arguments to int, so they print as numbers and not as
    // characters. A null Thing prints as -1.
    std::string out = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                      std::to_string(d) + " " + std::to_string(e) + " " + std::to_string(f) + " " +
                      std::to_string(g) + " " + (h ? "true" : "false") + " " + i + " " + std::to_string(j) +
                      " " + std::to_string(k) + " " + std::to_string(static_cast<double>(l)) + " " + m + " " +
                      n + " " + std::to_string(o.x + o.y + o.z) + " " + std::to_string(p ? p->id : -1) + " [";
    for (std::int32_t item : q)
        out += std::to_string(item) + ",";
    // An unassigned procedure value prints as 0, a number that no real procedure value can have.
    out += "] " + std::to_string(static_cast<int>(r)) + " " + s.toString() + " " +
           std::to_string(t.assigned() ? t.procedure->procedureNumber() : 0);
    return out;
}

// A fixed object with static lifetime, so tests can compare its address after the script has run.
Thing other(77);

// Changes each of its eight reference parameters in a way that is easy to recognise, so a missed
// write-back leaves the starting value visible in the script's global.
std::int64_t mutate(std::int32_t& a, Vec3& v, std::string& s, Thing*& t, std::vector<std::int32_t>& arr,
                    double& d, std::uint16_t& w, bool& b) {
    a += 1;
    v.x *= 2;
    s += "!";
    t = &other;
    // An empty array is left alone; the caller therefore has to give it a length first if it wants
    // to see 99.
    if (!arr.empty()) arr[0] = 99;
    d /= 2;
    ++w;
    b = !b;
    // 2^40 does not fit in 32 bits, so a result cut to a smaller width would be noticed.
    return std::int64_t{1} << 40;
}

// Registers the types before the two functions whose declarations name them. Each declaration is
// text that must agree with the C++ signature, which declarationProblems checks in several tests.
void registerTestNatives(Registry& reg) {
    registerBuiltins(reg);  // TThing derives from TObject
    reg.record<Vec3>("TVEC3", "record X, Y, Z: Single; end;");
    reg.type("TMODE", "(mA, mB, mC);");
    reg.type("TPROC", "procedure;");
    reg.cls<Thing, builtins::TObject>("TTHING").constructor<>("CREATE", "constructor Create;");
    reg.function(
        "DESCRIBE", describe,
        "function Describe(A: ShortInt; B: Byte; C: SmallInt; D: Word; E: Integer; F: Cardinal; G: Int64; "
        "H: Boolean; I: Char; J: Single; K: Double; L: Extended; const M: string; N: PChar; "
        "const O: TVec3; P: TThing; Q: array of Integer; R: TMode; S: Variant; T: TProc): string;");
    reg.function(
        "MUTATE", mutate,
        "function Mutate(var A: Integer; var V: TVec3; var S: string; var T: TThing; var Arr: array of "
        "Integer; var D: Double; var W: Word; var B: Boolean): Int64;");
}

TEST(HostBridge, TestRegistrationsMatchTheirDeclarations) {
    Registry reg;
    registerTestNatives(reg);
    // Comparing with an empty list, not just testing emptiness, makes a failure print the problems
    // found.
    EXPECT_EQ(declarationProblems(reg), std::vector<std::string>{});
}

TEST(HostBridge, EveryParameterKindReachesTheNativeByValue) {
    ScriptProgram p;
    const auto s8 = p.type(BaseType::S8), u8 = p.type(BaseType::U8), s16 = p.type(BaseType::S16),
               u16 = p.type(BaseType::U16), s32 = p.type(BaseType::S32), u32 = p.type(BaseType::U32),
               s64 = p.type(BaseType::S64), boolean = p.type(BaseType::U8, "BOOLEAN"),
               ch = p.type(BaseType::Char), single = p.type(BaseType::Single), dbl = p.type(BaseType::Double),
               ext = p.type(BaseType::Extended), str = p.type(BaseType::String),
               variant = p.type(BaseType::Variant);
    const auto vec = p.w.addRecordType({single, single, single}, "TVEC3");
    const auto thingType = p.w.addClassType("TTHING", "TTHING");
    // The script names its open array type with a leading "!"; the array of const test uses the
    // same pattern.
    const auto arrayType = p.w.addArrayType(s32, "!OPENARRAYOFINTEGER");
    // The two zero bytes describe a procedure without result and without parameters, matching
    // "procedure;" in the registration.
    const auto procType = p.w.addProcPtrType({0, 0}, "TPROC");
    // The flags tell which arguments go by reference: the array does, the new length does not.
    const auto setLength = p.import("SETARRAYLENGTH", false, {true, false});
    // Procedure number 0 is the null procedure value; HANDLER comes after the import.
    const auto handler = p.w.addProc({static_cast<std::uint8_t>(Opcode::Ret)}, "HANDLER", "-1");

    const auto gVec = p.global(vec);
    // Fills the record with 1, 2 and 3, which describe adds up to 6.000000.
    for (std::uint32_t i = 0; i < 3; ++i)
        p.main.assign(CodeOperand::constIndex(gVec, i), CodeOperand::constantSingle(single, 1.0f + float(i)));
    // The second argument is the exported name, through which the host finds the variable later.
    const auto gThing = p.global(thingType, std::string("THING"));
    const auto gArr = p.global(arrayType);
    // The array needs its length before the element assignments below can address items 0 to 2.
    p.call(setLength, {reference(gArr), value(CodeOperand::constant(s32, 3))});
    for (std::int32_t i = 0; i < 3; ++i)
        p.main.assign(CodeOperand::constIndex(gArr, std::uint32_t(i)), CodeOperand::constant(s32, i + 1));
    const auto gVariant = p.global(variant, CodeOperand::constant(s32, std::int32_t{42}));
    const auto result = p.global(str);
    // Twenty false flags: each argument travels by value, including the record, the array and the
    // object.
    p.call(p.import("DESCRIBE", true, std::vector<bool>(20, false)),
           {value(CodeOperand::constant(s8, std::int8_t{-1})),
            value(CodeOperand::constant(u8, std::uint8_t{2})),
            value(CodeOperand::constant(s16, std::int16_t{-3})),
            value(CodeOperand::constant(u16, std::uint16_t{4})),
            value(CodeOperand::constant(s32, std::int32_t{-5})),
            value(CodeOperand::constant(u32, std::uint32_t{6})),
            value(CodeOperand::constant(s64, std::int64_t{-7})),
            value(CodeOperand::constant(boolean, std::uint8_t{1})),
            value(CodeOperand::constant(ch, std::uint8_t{'A'})),
            value(CodeOperand::constantSingle(single, 1.5f)),
            value(CodeOperand::constantDouble(dbl, 2.5)),
            value(CodeOperand::constantExtended(ext, 3.5L)),
            value(CodeOperand::constantString(str, "m")),
            value(CodeOperand::constantString(str, "n")),
            value(CodeOperand::global(gVec)),
            value(CodeOperand::global(gThing)),
            value(CodeOperand::global(gArr)),
            value(CodeOperand::constant(u8, std::uint8_t{2})),
            value(CodeOperand::global(gVariant)),
            value(CodeOperand::constant(procType, handler))},
           result);

    Registry reg;
    registerTestNatives(reg);
    ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
    Thing thing(5);
    // The lower-case name finds the variable exported as THING, so the lookup ignores case. It has
    // to happen between load and run, because describe reads the object's id during the run.
    ASSERT_TRUE(setVariableToObject(p.exec, "thing", &thing));
    ASSERT_TRUE(p.exec.run()) << p.exec.lastErrorText();
    // The tail "2 42" is the enumeration value C and the Variant; the handler's procedure number
    // follows them.
    EXPECT_EQ(p.text(result),
              "-1 2 -3 4 -5 6 -7 true A 1.500000 2.500000 3.500000 m n 6.000000 5 [1,2,3,] 2 42 " +
                  std::to_string(handler));
}

TEST(HostBridge, ByReferenceParametersAndTheResultComeBack) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), u16 = p.type(BaseType::U16), s64 = p.type(BaseType::S64),
               boolean = p.type(BaseType::U8, "BOOLEAN"), single = p.type(BaseType::Single),
               dbl = p.type(BaseType::Double), str = p.type(BaseType::String);
    const auto vec = p.w.addRecordType({single, single, single}, "TVEC3");
    const auto thingType = p.w.addClassType("TTHING", "TTHING");
    const auto arrayType = p.w.addArrayType(s32, "!OPENARRAYOFINTEGER");
    const auto gA = p.global(s32, CodeOperand::constant(s32, std::int32_t{41}));
    const auto gVec = p.global(vec);
    // Just the first field is set, as mutate touches nothing but x: 1.5 doubles to 3.0.
    p.main.assign(CodeOperand::constIndex(gVec, 0), CodeOperand::constantSingle(single, 1.5f));
    const auto gStr = p.global(str, CodeOperand::constantString(str, "hi"));
    const auto gThing = p.global(thingType);
    const auto gArr = p.global(arrayType);
    // Two elements make the array non-empty, so mutate takes the branch that writes 99 to the
    // first.
    p.call(p.import("SETARRAYLENGTH", false, {true, false}),
           {reference(gArr), value(CodeOperand::constant(s32, 2))});
    const auto gD = p.global(dbl, CodeOperand::constantDouble(dbl, 5.0));
    // The largest Word, so that the increment in mutate has to wrap to 0 without spilling into a
    // wider value.
    const auto gW = p.global(u16, CodeOperand::constant(u16, std::uint16_t{65535}));
    const auto gB = p.global(boolean);
    const auto result = p.global(s64);
    // Eight true flags, and matching reference() arguments, pass the globals themselves instead of
    // copies.
    p.call(p.import("MUTATE", true, std::vector<bool>(8, true)),
           {reference(gA), reference(gVec), reference(gStr), reference(gThing), reference(gArr),
            reference(gD), reference(gW), reference(gB)},
           result);

    Registry reg;
    registerTestNatives(reg);
    // run loads the program and executes it in one step, which suits tests that bind no host
    // objects.
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    EXPECT_EQ(p.integer(gA), 42);
    EXPECT_EQ(load<float>(p.cell(gVec)->data()), 3.0f);
    EXPECT_EQ(p.text(gStr), "hi!");
    // The global started without an object, so the pointer to other can only have come back
    // through the reference.
    EXPECT_EQ(p.object(gThing), &other);
    EXPECT_EQ(load<std::int32_t>(arrayElements(p.cell(gArr)->data())), 99);
    EXPECT_EQ(p.real(gD), 2.5L);
    EXPECT_EQ(p.integer(gW), 0);  // wrapped in 16 bits
    EXPECT_EQ(p.integer(gB), 1);
    EXPECT_EQ(p.integer(result), std::int64_t{1} << 40);
}

TEST(HostBridge, EveryResultKindIsStored) {
    Registry reg;
    registerTestNatives(reg);
    // The plus sign turns the captureless lambda into a plain function pointer, from which the
    // signature can be deduced.
    reg.function(
        "RLD", +[] { return 1.25L; }, "function RLD: Extended;");
    reg.function(
        "RPCHAR", +[] { return "pc"; }, "function RPChar: PChar;");
    reg.function(
        "RVEC",
        +[] {
            return Vec3{1, 2, 3};
        },
        "function RVec: TVec3;");
    reg.function(
        "ROBJ", +[] { return &other; }, "function RObj: TThing;");
    reg.function(
        "RSTR", +[] { return std::string("str"); }, "function RStr: string;");
    reg.function(
        "RBOOL", +[] { return true; }, "function RBool: Boolean;");
    reg.function(
        "RVAR", +[] { return Variant::fromString("v"); }, "function RVar: Variant;");
    reg.function(
        "RU16", +[] { return std::uint16_t{65535}; }, "function RU16: Word;");
    reg.function(
        "RI8", +[] { return std::int8_t{-8}; }, "function RI8: ShortInt;");
    reg.function(
        "RCHAR", +[] { return 'q'; }, "function RChar: Char;");
    EXPECT_EQ(declarationProblems(reg), std::vector<std::string>{});

    ScriptProgram p;
    const auto ext = p.type(BaseType::Extended), str = p.type(BaseType::String),
               single = p.type(BaseType::Single), u8 = p.type(BaseType::U8),
               variant = p.type(BaseType::Variant), u16 = p.type(BaseType::U16), s32 = p.type(BaseType::S32),
               ch = p.type(BaseType::Char);
    const auto vec = p.w.addRecordType({single, single, single}, "TVEC3");
    const auto thingType = p.w.addClassType("TTHING", "TTHING");
    // Each result is stored in a global of the given script type. RI8 goes into a wider S32 on
    // purpose: -8 must be sign-extended, while RU16 checks that 65535 stays positive.
    const struct {
        const char* name;
        std::uint32_t type;
        std::string expected;
    } cases[] = {
        {"RLD", ext, "1.25"},   {"RPCHAR", str, "pc"},  {"RSTR", str, "str"}, {"RBOOL", u8, "1"},
        {"RVAR", variant, "v"}, {"RU16", u16, "65535"}, {"RI8", s32, "-8"},   {"RCHAR", ch, "q"},
    };
    // Runs parallel to cases: globals[i] receives the result of cases[i].
    std::vector<std::uint32_t> globals;
    for (const auto& c : cases) {
        globals.push_back(p.global(c.type));
        p.call(p.import(c.name, true, {}), {}, globals.back());
    }
    // The record and object results have no simple text form, so they are called here and checked
    // separately at the end.
    const auto gVec = p.global(vec);
    p.call(p.import("RVEC", true, {}), {}, gVec);
    const auto gObj = p.global(thingType);
    p.call(p.import("ROBJ", true, {}), {}, gObj);
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TPSCell* cell = p.cell(globals[i]);
        const BaseType base = cell->type->baseType;
        // Chooses the reader by the cell's base type. An Extended is cut to four characters, so
        // "1.250000" compares as "1.25".
        const std::string text =
            base == BaseType::Extended ? std::to_string(double(p.real(globals[i]))).substr(0, 4)
            : base == BaseType::String || base == BaseType::Variant || base == BaseType::Char
                ? p.text(globals[i])
                : std::to_string(p.integer(globals[i]));
        EXPECT_EQ(text, cases[i].expected);
    }
    // Offset 8 is the third Single; reading it shows that the whole record arrived and not just
    // its start.
    EXPECT_EQ(load<float>(byteAt(p.cell(gVec)->data(), 8)), 3.0f);
    EXPECT_EQ(p.object(gObj), &other);
}

std::string joinConst(std::span<const TaggedItem> items) {
    // Indexed by the numeric value of TaggedItem::Kind, so the letters must keep the order of that
    // enumeration.
    static constexpr const char* kLetters = "NIRSPLCO";
    std::string out;
    for (const TaggedItem& item : items) {
        out += kLetters[static_cast<int>(item.kind)];
        if (item.kind == TaggedItem::Kind::Real)
            out += std::to_string(static_cast<double>(item.real)).substr(0, 3);
        else if (!item.text.empty())
            out += item.text;
        else if (item.kind != TaggedItem::Kind::Null)
            out += std::to_string(item.object ? 1 : item.integer);
        // The blank follows null items as well, which is why the expected text ends in "N ".
        out += " ";
    }
    return out;
}

// Changes every field of each item whatever its kind. The test then shows that each global takes
// back the field that fits its type: 5 becomes 6, "s" becomes "s!", 1.5 becomes 3.0.
void bumpConst(std::vector<TaggedItem>& items) {
    for (TaggedItem& item : items) {
        item.integer += 1;
        item.real *= 2;
        item.text += "!";
        item.object = &other;
    }
}

TEST(HostBridge, ArraysOfConstPassTaggedItemsAndWriteThemBack) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String), ext = p.type(BaseType::Extended),
               ch = p.type(BaseType::Char), s64 = p.type(BaseType::S64);
    const auto thingType = p.w.addClassType("TTHING", "TTHING");
    // The elements are pointers, so one array can refer to variables of different types.
    const auto arrayType = p.w.addArrayType(p.pointer, "!OPENARRAYOFCONST");
    const std::uint32_t items[] = {
        p.global(s32, CodeOperand::constant(s32, std::int32_t{5})),
        p.global(str, CodeOperand::constantString(str, "s")),
        p.global(ext, CodeOperand::constantExtended(ext, 1.5L)),
        p.global(ch, CodeOperand::constant(ch, std::uint8_t{'c'})),
        p.global(thingType),
        p.global(s64, CodeOperand::constant(s64, std::int64_t{7})),
    };
    const auto gArr = p.global(arrayType);
    // Seven elements for six items: the last stays unset and must reach the native function as a
    // null item.
    p.call(p.import("SETARRAYLENGTH", false, {true, false}),
           {reference(gArr), value(CodeOperand::constant(s32, std::int32_t{7}))});
    // setPtr makes the element refer to the global instead of copying its value; changes made by
    // BUMPCONST reach the original variables this way.
    for (std::uint32_t i = 0; i < std::size(items); ++i)
        p.main.setPtr(CodeOperand::constIndex(gArr, i), CodeOperand::global(items[i]));
    const auto gText = p.global(str);
    // JOINCONST comes first, so its text shows the values before BUMPCONST changes them.
    p.call(p.import("JOINCONST", true, {false}), {value(CodeOperand::global(gArr))}, gText);
    p.call(p.import("BUMPCONST", false, {true}), {reference(gArr)});
    Registry reg;
    registerTestNatives(reg);
    reg.function("JOINCONST", joinConst, "function JoinConst(const Items: array of const): string;");
    reg.function("BUMPCONST", bumpConst, "procedure BumpConst(var Items: array of const);");
    EXPECT_EQ(declarationProblems(reg), std::vector<std::string>{});
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    // The Char prints as its code, 99 for 'c', because it arrives in the integer field. The unset
    // object prints as O0.
    EXPECT_EQ(p.text(gText), "I5 Ss R1.5 C99 O0 L7 N ");
    EXPECT_EQ(p.integer(items[0]), 6);
    EXPECT_EQ(p.text(items[1]), "s!");
    EXPECT_EQ(p.real(items[2]), 3.0L);
    EXPECT_EQ(p.integer(items[3]), 'd');
    // The item held no object before; its kind alone is enough for the new pointer to be stored.
    EXPECT_EQ(p.object(items[4]), &other);
    EXPECT_EQ(p.integer(items[5]), 8);
}

// Sets of up to 32 elements travel as integer masks, larger ones as their bytes.
std::uint32_t sets(std::uint8_t small, const std::array<std::uint8_t, 5>& large, std::uint16_t& middle,
                   Mode& mode) {
    // Sets bit 10, the last element of the eleven-element set: 0x001 becomes 0x401.
    middle = static_cast<std::uint16_t>(middle | 0x400);
    mode = Mode::C;
    // The shift binds tighter than the or, so the fifth byte of the large set lands above the
    // small set: 0x81 << 8 | 0x05 = 0x8105.
    return small | static_cast<std::uint32_t>(large[4]) << 8;
}

// Builds a Pascal enumeration with the given number of names, so enumeration(3) gives "(e0, e1,
// e2)".
std::string enumeration(int count) {
    std::string text = "(";
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ", e" : "e") + std::to_string(i);
    return text + ")";
}

TEST(HostBridge, SetsAndEnumerationsRoundTrip) {
    ScriptProgram p;
    const auto u32 = p.type(BaseType::U32), u8 = p.type(BaseType::U8);
    // The sizes cover one byte, five bytes and two bytes. Eight and eleven elements fit an integer
    // mask, whereas forty do not.
    const auto small = p.w.addSetType(8), large = p.w.addSetType(40), middle = p.w.addSetType(11);
    // Data sits in the last byte alone, bits 0 and 7 of it, so a set cut to 32 elements would
    // arrive empty.
    const auto gLarge = p.global(large, CodeOperand::constantBytes(large, {0, 0, 0, 0, 0x81}));
    const auto gMiddle = p.global(middle, CodeOperand::constantBytes(middle, {0x01, 0x00}));
    const auto gMode = p.global(u8);
    const auto result = p.global(u32);
    p.call(p.import("SETS", true, {false, false, true, true}),
           {value(CodeOperand::constantBytes(small, {0x05})), value(CodeOperand::global(gLarge)),
            reference(gMiddle), reference(gMode)},
           result);
    Registry reg;
    registerTestNatives(reg);
    // The enumerations are registered before the sets that refer to them by name.
    reg.type("TE8", enumeration(8)).type("TE40", enumeration(40)).type("TE11", enumeration(11));
    reg.type("TSMALL", "set of TE8").type("TLARGE", "set of TE40").type("TMIDDLE", "set of TE11");
    reg.function("SETS", sets,
                 "function Sets(S: TSmall; const L: TLarge; var M: TMiddle; var Mode: TMode): Cardinal;");
    EXPECT_EQ(declarationProblems(reg), std::vector<std::string>{});
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    EXPECT_EQ(p.integer(result), 0x8105);
    EXPECT_EQ(load<std::uint16_t>(p.cell(gMiddle)->data()), 0x401);
    EXPECT_EQ(p.integer(gMode), 2);
}

TEST(HostBridge, ADeclarationThatDisagreesWithTheSignatureIsNeverCalled) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32);
    const auto g = p.global(s32);
    // MUTATE takes eight by-reference parameters; the script states one value parameter.
    p.call(p.import("MUTATE", true, {false}), {value(CodeOperand::constant(s32, 1))}, g);
    Registry reg;
    registerTestNatives(reg);
    EXPECT_FALSE(p.run(reg));
    // The mismatch stops the call with an error, so mutate never gets to treat the plain value as
    // eight references.
    EXPECT_EQ(p.exec.lastErrorText(), "Could not call proc");
}

TEST(HostBridge, TheFirstRegistrationOfANameStays) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String);
    const auto g = p.global(str);
    p.call(p.import("INTTOSTR", true, {false}), {value(CodeOperand::constant(s32, std::int32_t{5}))}, g);
    Registry reg;
    // Offers a different function under a built-in's name before the program is loaded. The text
    // "5" at the end can come only from the built-in, as this one would answer "replaced".
    reg.function(
        "INTTOSTR", +[](std::int32_t) { return std::string("replaced"); },
        "function IntToStr(I: Integer): string;");
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    EXPECT_EQ(p.text(g), "5");
}

// ---- classes -----------------------------------------------------------------------------

Bytes accessorTail(std::uint32_t count) {
    // Writes the count as four bytes, lowest first: accessorTail(2) is 2, 0, 0, 0. The tests pass
    // 1 for a plain property and 2 for one with an index.
    return {std::uint8_t(count), std::uint8_t(count >> 8), std::uint8_t(count >> 16),
            std::uint8_t(count >> 24)};
}

// A compiled script that passes the wrong kind of value learns which routine and which argument.
TEST(HostBridge, ArgumentErrorsNameTheRoutineAndTheArgument) {
    const struct {
        const char* name;
        // Selects the call form: a member called on LIST, or the plain function HALF with a string
        // where the Double belongs.
        bool member;
        // A plain function's message carries the prefix "Exception: ", a member's does not.
        // Arguments count from 1 and leave out the object, so ADD's string is argument 1.
        const char* error;
    } cases[] = {
        {"plain function", false, "Exception: HALF: argument 2: Type Mismatch"},
        {"class member", true, "TSTRINGS.ADD: argument 1: Type Mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptProgram p;
        const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String);
        const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
        const auto gList = p.global(listType, std::string("LIST"));
        const auto gResult = p.global(s32);
        const auto text = value(CodeOperand::constantString(str, "x"));
        if (c.member) {
            // ADD(S: string): an Integer where the string goes.
            p.call(p.classImport("TSTRINGS|ADD", Bytes{0, 1, 0}),
                   {value(CodeOperand::global(gList)), value(CodeOperand::constant(s32, std::int32_t{1}))}, gResult);
        } else {
            p.call(p.import("HALF", true, {false, false}), {value(CodeOperand::constant(s32, std::int32_t{1})), text},
                   gResult);
        }
        // The built-ins are registered into this registry directly, then HALF is added to it.
        Registry reg;
        registerBuiltins(reg);
        reg.function("HALF", [](std::int32_t a, double b) { return static_cast<std::int32_t>(a / b); },
                     "function Half(A: Integer; B: Double): Integer;");
        ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
        builtins::TStringList list;
        setVariableToObject(p.exec, "LIST", &list);
        EXPECT_FALSE(p.exec.run());
        EXPECT_EQ(p.exec.lastErrorText(), c.error);
    }
}

TEST(HostBridge, ClassImportEdgeCases) {
    const struct {
        const char* name;
        const char* import;  // the member import under test, called on the object in LIST
        // For a method, the second byte tells whether there is a result and further bytes stand
        // for parameters; a property uses the four bytes of accessorTail.
        Bytes tail;
        // False when the import itself is refused: the program then fails in load and is never
        // run.
        bool loads;
        // Leaves LIST unset. FREE accepts that, whereas a method call or a property read ends the
        // run with an error.
        bool nullObject;
        const char* error;  // empty when the run succeeds
    } cases[] = {
        {"FREE of TOBJECT", "TOBJECT|FREE", {0, 0}, true, false, ""},
        {"FREE of null does nothing", "TOBJECT|FREE", {0, 0}, true, true, ""},
        {"parent-only member under the child",
         "TSTRINGLIST|FREE",
         {0, 0},
         false,
         false,
         "Cannot Import class:TSTRINGLIST|FREE|"},
        {"method on null", "TSTRINGS|CLEAR", {0, 0}, true, true, "Could not call proc"},
        {"property read on null", "TSTRINGS|COUNT", accessorTail(1), true, true, "Could not call proc"},
        {"unknown class", "TNOTHING|FREE", {0, 0}, false, false, "Cannot Import class:TNOTHING|FREE|"},
        {"write of a read-only property", "TSTRINGS|COUNT@", accessorTail(1), false, false,
         "Cannot Import class:TSTRINGS|COUNT@|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptProgram p;
        const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
        const auto s32 = p.type(BaseType::S32);
        const auto gList = p.global(listType, std::string("LIST"));
        const auto gResult = p.global(s32);
        const auto member = p.classImport(c.import, c.tail);
        // The methods in this table have two-byte tails, so a length of four identifies the
        // property accessors, which need a place for their result.
        const bool isProperty = c.tail.size() == 4;
        p.call(member, {value(CodeOperand::global(gList))},
               isProperty ? std::optional(gResult) : std::nullopt);
        Registry reg;
        if (!c.loads) {
            EXPECT_FALSE(p.load(reg));
            EXPECT_EQ(p.exec.lastErrorText(), c.error);
            continue;
        }
        ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
        // Allocated on the heap because the script's FREE destroys the object in one of the cases.
        auto* list = new builtins::TStringList;
        if (!c.nullObject) setVariableToObject(p.exec, "LIST", list);
        const bool ok = p.exec.run();
        // An empty error text marks a case that must succeed.
        EXPECT_EQ(ok, *c.error == '\0') << p.exec.lastErrorText();
        if (!ok) {
            EXPECT_EQ(p.exec.lastErrorText(), c.error);
        }
        // Frees the list unless the script has done it. In the FREE of null case the list was
        // never given to the script, so it is still owned here.
        if (c.nullObject || std::string(c.import) != "TOBJECT|FREE") delete list;
    }
}

class Widget : public builtins::TComponent {
  public:
    using TComponent::TComponent;
};
// C++ could default-construct it, yet its registration names no constructor, and the test expects
// creation through the ancestor's import to fail.
class Unconstructible : public Thing {};

TEST(HostBridge, ConstructorsCreateTheClassTheScriptNames) {
    const struct {
        const char* name;
        const char* constructor;  // the import
        // The constructor import names one class and the type number another; the object created
        // must be of the latter.
        const char* typeName;     // the class the script names through the type number
        bool creates;
    } cases[] = {
        {"static constructor of an ancestor", "TOBJECT|CREATE", "TTHING", true},
        {"virtual constructor", "TCOMPONENT|CREATE", "TWIDGET", true},
        {"class without its own constructor", "TOBJECT|CREATE", "TUNCONSTRUCTIBLE", false},
        {"class outside the constructor's class", "TTHING|CREATE", "TSTRINGLIST", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptProgram p;
        const auto u32 = p.type(BaseType::U32);
        const auto classType = p.w.addClassType(c.typeName, std::string(c.typeName));
        const auto gObject = p.global(classType);
        // Just the virtual constructor takes an owner, which adds one argument on the stack and
        // one byte to the import's tail.
        const bool virtualOne = std::string(c.constructor) == "TCOMPONENT|CREATE";
        // Parameters first (the owner for TComponent), then the type number, the result on top.
        if (virtualOne) p.main.push(CodeOperand::global(gObject));
        // The type number goes above the parameters and tells the constructor which class to
        // create.
        p.main.push(CodeOperand::constant(u32, classType));
        // Passed by reference, since the new object is written into this variable. Before the call
        // it is null, which is also the value pushed as the owner.
        p.main.pushVar(CodeOperand::global(gObject));
        p.main.call(p.classImport(c.constructor, virtualOne ? Bytes{0, 1, 0} : Bytes{0, 1}));
        Registry reg;
        registerTestNatives(reg);
        // Registers the virtual constructor on the derived class, so that a call through
        // TCOMPONENT|CREATE can end up making a Widget.
        reg.cls<Widget, builtins::TComponent>("TWIDGET").virtualConstructor<builtins::TComponent*>(
            "CREATE", "constructor Create(AOwner: TComponent);");
        reg.cls<Unconstructible, Thing>("TUNCONSTRUCTIBLE");
        ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
        EXPECT_EQ(p.exec.run(), c.creates) << p.exec.lastErrorText();
        auto* created = static_cast<builtins::TObject*>(p.object(gObject));
        EXPECT_EQ(created != nullptr, c.creates);
        if (created == nullptr) continue;
        // Compares the dynamic C++ type: being merely an ancestor, such as TObject for TTHING,
        // would not pass.
        EXPECT_EQ(typeid(*created), *reg.findClass(c.typeName)->cppType);
        EXPECT_TRUE(reg.findClass("TOBJECT")->isInstance(*created));
        EXPECT_FALSE(reg.findClass("TSTRINGS")->isInstance(*created));
        // The program does not free what it created, so the test does.
        delete created;
    }
}

TEST(HostBridge, PropertiesWithAnIndexReadAndWriteTheRightItem) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String);
    const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
    const auto gList = p.global(listType, std::string("LIST"));
    const auto gRead = p.global(str);
    // Reading: the index, the object above it, the result on top.
    p.call(p.classImport("TSTRINGS|STRINGS", accessorTail(2)),
           {value(CodeOperand::global(gList)), value(CodeOperand::constant(s32, std::int32_t{1}))}, gRead);
    // Writing: the new value deepest, then the index, the object on top.
    p.main.push(CodeOperand::constantString(str, "z"));
    p.main.push(CodeOperand::constant(s32, std::int32_t{0}));
    // The object is on top of the stack here, while the read above has it over the index with the
    // result on top.
    p.main.push(CodeOperand::global(gList));
    p.main.call(p.classImport("TSTRINGS|STRINGS@", accessorTail(2)));
    // Removes the value, the index and the object; the callee leaves its arguments for the caller
    // to pop.
    for (int i = 0; i < 3; ++i)
        p.main.pop();
    Registry reg;
    ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
    builtins::TStringList list;
    list.SetCommaText("a,b,c");
    setVariableToObject(p.exec, "LIST", &list);
    ASSERT_TRUE(p.exec.run()) << p.exec.lastErrorText();
    // The read runs before the write. Item 1 of "a,b,c" is "b", and the write then replaces item
    // 0.
    EXPECT_EQ(p.text(gRead), "b");
    EXPECT_EQ(list.GetCommaText(), "z,b,c");
}

TEST(HostBridge, ANativeExceptionInAMemberIsACustomErrorTheScriptCanHandle) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String);
    const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
    const auto gList = p.global(listType, std::string("LIST"));
    const auto gRead = p.global(str);
    const auto gParam = p.global(str);
    auto except = p.main.newLabel(), end = p.main.newLabel();
    // Opens a frame with an except part and no finally part; the missing parts are marked
    // kNoLabel, and end is where execution continues afterwards.
    p.main.pushEH(CodeWriter::kNoLabel, except, CodeWriter::kNoLabel, end);
    // The list is empty, so index 7 makes the native getter throw.
    p.call(p.classImport("TSTRINGS|STRINGS", accessorTail(2)),
           {value(CodeOperand::global(gList)), value(CodeOperand::constant(s32, std::int32_t{7}))}, gRead);
    // Ends the protected block. It is reached only without an exception; otherwise control goes to
    // the except label.
    p.main.popEH(0);
    p.main.bind(except);
    // Reads the message inside the handler, before popEH(2) closes it.
    p.call(p.import("EXCEPTIONPARAM", true, {}), {}, gParam);
    p.main.popEH(2);
    p.main.bind(end);
    Registry reg;
    ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
    builtins::TStringList list;
    setVariableToObject(p.exec, "LIST", &list);
    // The run succeeds although native code threw, because the script handled the error.
    ASSERT_TRUE(p.exec.run()) << p.exec.lastErrorText();
    EXPECT_EQ(p.text(gParam), "List index out of bounds (7)");
}

TEST(HostBridge, SetToNullAndClassCast) {
    ScriptProgram p;
    const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
    const auto stringsType = p.w.addClassType("TSTRINGS", "TSTRINGS");
    const auto u32 = p.type(BaseType::U32);
    const auto gList = p.global(listType, std::string("LIST"));
    const auto gCast = p.global(stringsType);
    const auto gCleared = p.global(listType, std::string("CLEARED"));
    // Cast: type number deepest, then the object, the result on top.
    p.main.push(CodeOperand::constant(u32, stringsType));
    p.main.push(CodeOperand::global(gList));
    p.main.pushVar(CodeOperand::global(gCast));
    // The special import "class:+" casts an object and "class:-" sets an object variable to null.
    p.main.call(p.w.addSpecialImport("class:+"));
    for (int i = 0; i < 3; ++i)
        p.main.pop();
    // By reference, as the variable itself is to be cleared.
    p.main.pushVar(CodeOperand::global(gCleared));
    p.main.call(p.w.addSpecialImport("class:-"));
    p.main.pop();
    Registry reg;
    ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
    builtins::TStringList list;
    setVariableToObject(p.exec, "LIST", &list);
    // CLEARED first receives an object; a variable that was null from the start would prove
    // nothing.
    setVariableToObject(p.exec, "CLEARED", &list);
    ASSERT_TRUE(p.exec.run()) << p.exec.lastErrorText();
    EXPECT_EQ(p.object(gCast), &list);
    EXPECT_EQ(p.object(gCleared), nullptr);
}

TEST(HostBridge, ACastToAnUnrelatedClassFails) {
    ScriptProgram p;
    const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
    // A list of strings does not descend from TSTREAM, so the cast must be refused at run time;
    // loading still succeeds.
    const auto streamType = p.w.addClassType("TSTREAM", "TSTREAM");
    const auto u32 = p.type(BaseType::U32);
    const auto gList = p.global(listType, std::string("LIST"));
    const auto gCast = p.global(streamType);
    p.main.push(CodeOperand::constant(u32, streamType));
    p.main.push(CodeOperand::global(gList));
    p.main.pushVar(CodeOperand::global(gCast));
    p.main.call(p.w.addSpecialImport("class:+"));
    Registry reg;
    ASSERT_TRUE(p.load(reg));
    builtins::TStringList list;
    setVariableToObject(p.exec, "LIST", &list);
    EXPECT_FALSE(p.exec.run());
    EXPECT_EQ(p.exec.lastErrorText(), "Could not call proc");
}

// ---- script procedures as callbacks ----------------------------------------------------

struct EventState {
    // Not owned. It must be set before the run and refer to the program that calls FIRE.
    TPSExec* exec = nullptr;
    std::uint16_t changed = 0;
    std::int64_t bigResult = 0;
    std::string caught;
    // Counts of the engine's exception frames around the failing callback, used to see that no
    // frame is left behind.
    std::size_t framesBefore = 0, framesAfter = 0;
};
// Global, because fireEvents is registered as a plain function without arguments and has no other
// way to reach the test's data.
EventState events;

// Runs while the script is in the middle of its call to FIRE, so each callback re-enters the same
// engine. The three calls cover a reference parameter, a 64-bit result and an exception.
void fireEvents() {
    std::uint16_t v = 7;
    // The script adds 5 to the variable itself, so v goes from 7 to 12.
    Callback<void(std::uint16_t&)>(ProcedureValue{procedureByName(*events.exec, "ONEVENT")})(v);
    events.changed = v;
    events.bigResult = Callback<std::int64_t()>(ProcedureValue{procedureByName(*events.exec, "BIG")})();
    events.framesBefore = events.exec->exceptionFrameCount();
    try {
        Callback<void()>(ProcedureValue{procedureByName(*events.exec, "FAILING")})();
    } catch (const EPSException& error) {
        // The script's exception arrives as a C++ exception and is handled here; it does not
        // travel on into the calling script.
        events.caught = error.what();
    }
    events.framesAfter = events.exec->exceptionFrameCount();
}

TEST(HostBridge, ScriptProceduresRunAsNativeCallbacks) {
    ScriptProgram p;
    const auto u8 = p.type(BaseType::U8), u16 = p.type(BaseType::U16), s64 = p.type(BaseType::S64),
               str = p.type(BaseType::String), s32 = p.type(BaseType::S32);
    const auto fire = p.import("FIRE", false, {});  // procedure number 0 is never a callback
    {
        CodeWriter code;  // procedure OnEvent(var W: Word): W := W + 5
        // param(1) is the reference parameter, so the addition writes directly to the caller's
        // variable.
        code.calc(CalcOp::Add, CodeOperand::param(1), CodeOperand::constant(u16, std::uint16_t{5}));
        code.ret();
        // The -1 means no result; the pair states a parameter passed by reference and its type.
        p.w.addProc(code.finish(), "ONEVENT", ScriptWriter::exportDeclaration(-1, {{true, u16}}));
    }
    {
        CodeWriter code;  // function Big: Int64 = 2^40
        // With a result and no parameters, param(1) is the place of the result.
        code.assign(CodeOperand::param(1), CodeOperand::constant(s64, std::int64_t{1} << 40));
        code.ret();
        p.w.addProc(code.finish(), "BIG", ScriptWriter::exportDeclaration(s64, {}));
    }
    {
        CodeWriter code;  // procedure Failing: RaiseException(ecCustomError, 'boom')
        // Writes the call into this procedure's own code instead of the main program.
        p.call(code, p.import("RAISEEXCEPTION", false, {false, false}),
               {value(CodeOperand::constant(u8, std::uint8_t{24})),
                value(CodeOperand::constantString(str, "boom"))});
        code.ret();
        p.w.addProc(code.finish(), "FAILING", "-1");
    }
    // main: try Fire except Handled := 1 end; After := 1
    const auto gHandled = p.global(s32), gAfter = p.global(s32);
    auto except = p.main.newLabel(), end = p.main.newLabel();
    // This frame surrounds the call to FIRE and must stay untouched by the frames used inside the
    // callbacks.
    p.main.pushEH(CodeWriter::kNoLabel, except, CodeWriter::kNoLabel, end);
    p.call(fire, {});
    p.main.popEH(0);
    p.main.bind(except);
    p.main.assign(CodeOperand::global(gHandled), CodeOperand::constant(s32, std::int32_t{1}));
    p.main.popEH(2);
    p.main.bind(end);
    p.main.assign(CodeOperand::global(gAfter), CodeOperand::constant(s32, std::int32_t{1}));

    Registry reg;
    reg.function("FIRE", fireEvents, "procedure Fire;");
    // Clears whatever an earlier run left in the global before attaching this program's engine.
    events = EventState{};
    events.exec = &p.exec;
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    EXPECT_EQ(events.changed, 12);
    EXPECT_EQ(events.bigResult, std::int64_t{1} << 40);
    EXPECT_EQ(events.caught, "boom");
    // Equal counts show that the failing callback removed what it added and kept the outer
    // script's frame.
    EXPECT_EQ(events.framesAfter, events.framesBefore);
    // The main program's except part did not run, as the native side had already handled the
    // exception.
    EXPECT_EQ(p.integer(gHandled), 0);
    EXPECT_EQ(p.integer(gAfter), 1);

    // One record per procedure; no record for number 0, all bits set or unknown names.
    EXPECT_EQ(procedureByName(p.exec, "ONEVENT"), procedureByName(p.exec, "onEvent"));
    // Number 0 is the null procedure value, so it yields no record; kNone and unknown names behave
    // the same way.
    EXPECT_EQ(procedureAsCallback(p.exec, 0), nullptr);
    EXPECT_EQ(procedureAsCallback(p.exec, kNone), nullptr);
    EXPECT_EQ(procedureByName(p.exec, "MISSING"), nullptr);
}

TEST(HostBridge, EventPropertiesCallScriptProceduresOnChange) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String);
    const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
    // No result and one value parameter, the sender, which is the shape of a TNotifyEvent handler.
    const auto procType = p.w.addProcPtrType({0, 0, 0}, "TNOTIFYEVENT");
    const auto gList = p.global(listType, std::string("LIST"));
    const auto gChanges = p.global(s32), gHandler = p.global(procType);
    const auto add = p.classImport("TSTRINGS|ADD", {0, 1, 0});
    CodeWriter onChange;  // procedure OnChange(Sender: TObject): Inc(Changes)
    // Counts its calls in a global, so the test can tell how often the list announced a change.
    onChange.inc(CodeOperand::global(gChanges));
    onChange.ret();
    const auto handler =
        p.w.addProc(onChange.finish(), "ONCHANGE", ScriptWriter::exportDeclaration(-1, {{false, listType}}));
    // List.OnChange := OnChange; List.Add('a'); List.Add('b'); Handler := List.OnChange
    p.main.push(CodeOperand::constant(procType, handler));
    p.main.push(CodeOperand::global(gList));
    // The "@" marks the write accessor. The new value lies below the object on the stack, as with
    // indexed properties but without an index.
    p.main.call(p.classImport("TSTRINGLIST|ONCHANGE@", accessorTail(1)));
    p.main.pop();
    p.main.pop();
    const auto gIndex = p.global(s32);
    for (const char* item : {"a", "b"})
        p.call(add, {value(CodeOperand::global(gList)), value(CodeOperand::constantString(str, item))},
               gIndex);
    p.call(p.classImport("TSTRINGLIST|ONCHANGE", accessorTail(1)), {value(CodeOperand::global(gList))},
           gHandler);
    Registry reg;
    ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
    builtins::TStringList list;
    setVariableToObject(p.exec, "LIST", &list);
    ASSERT_TRUE(p.exec.run()) << p.exec.lastErrorText();
    // One call for each of the two Add calls; the assignment of the handler itself does not count
    // as a change.
    EXPECT_EQ(p.integer(gChanges), 2);
    // Holds the result of the second Add, the index of "b".
    EXPECT_EQ(p.integer(gIndex), 1);
    // Reading the property gives back the script's own procedure number, stored in the first 32
    // bits of the cell.
    EXPECT_EQ(load<std::uint32_t>(p.cell(gHandler)->data()), handler);
    // The list holds the same record that a later lookup by number returns, so one procedure is
    // not wrapped twice.
    EXPECT_EQ(list.GetOnChange().value().procedure, procedureAsCallback(p.exec, handler));
}

TEST(HostBridge, NativeProceduresInEventPropertiesAreCalledFromScriptsAndFromNativeCode) {
    const struct {
        const char* name;
        // The same layout as method tails: the second byte is the result flag. {0, 1, 0} therefore
        // claims a result that the native handler does not have.
        Bytes declaration;  // of the script's procedure type
        // When set, FORGE replaces the object word of HANDLER, and the call through it must be
        // refused.
        bool forged;        // the value's words are overwritten before the call
        bool callSucceeds;
    } cases[] = {
        {"matching procedure type", {0, 0, 0}, false, true},
        {"procedure type with a result", {0, 1, 0}, false, false},
        {"forged object word", {0, 0, 0}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptProgram p;
        const auto str = p.type(BaseType::String), s32 = p.type(BaseType::S32);
        const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
        const auto procType = p.w.addProcPtrType(c.declaration, "TNOTIFYEVENT");
        const auto gList = p.global(listType, std::string("LIST"));
        const auto gHandler = p.global(procType, std::string("HANDLER"));
        const auto gIndex = p.global(s32);
        // Handler := List.OnChange; List.Add('x'); [forge]; Handler(List)
        p.call(p.classImport("TSTRINGLIST|ONCHANGE", accessorTail(1)), {value(CodeOperand::global(gList))},
               gHandler);
        p.call(p.classImport("TSTRINGS|ADD", {0, 1, 0}),
               {value(CodeOperand::global(gList)), value(CodeOperand::constantString(str, "x"))}, gIndex);
        // The import is written in each case, but the call just in the forged one, so the cases
        // differ as little as possible.
        const auto forge = p.import("FORGE", false, {});
        if (c.forged) p.call(forge, {});
        p.main.push(CodeOperand::global(gList));
        // Calls whatever procedure the variable holds instead of a fixed procedure number.
        p.main.callVar(CodeOperand::global(gHandler));
        p.main.pop();
        Registry reg;
        // Static, because a lambda that becomes a function pointer cannot capture; both are set
        // again for each case before the program runs.
        static std::uint32_t forgedVariable = 0;
        static TPSExec* forgeExec = nullptr;
        reg.function(
            "FORGE",
            +[] {
                TPSCell* cell = forgeExec->global(forgedVariable);
                // Stores the address of the variable's own cell: real memory, but not an object of
                // the expected kind, so the call has to tell the two apart.
                storePointer(byteAt(cell->data(), kProcPtrObjectOffset), cell);  // not a native procedure
            },
            "procedure Forge;");
        forgedVariable = gHandler;
        forgeExec = &p.exec;
        ASSERT_TRUE(p.load(reg)) << p.exec.lastErrorText();
        builtins::TStringList list;
        std::vector<builtins::TObject*> senders;
        // The handler records each sender, which gives both the number of calls and their
        // argument. It is held here for the whole run, while the list's event gets a bare pointer.
        auto handler = makeNativeProcedure<void(builtins::TObject*)>(
            [&senders](builtins::TObject* sender) { senders.push_back(sender); });
        list.SetOnChange(builtins::TNotifyEvent(ProcedureValue{handler.get()}));
        setVariableToObject(p.exec, "LIST", &list);
        EXPECT_EQ(p.exec.run(), c.callSucceeds) << p.exec.lastErrorText();
        // Even in the failing cases the Add before the call has already reached the handler once,
        // so one sender is expected there and two in the matching case.
        if (!c.callSucceeds) {
            EXPECT_EQ(p.exec.lastErrorText(), "Could not call proc");
        }
        // Add reached the handler through Callback; the script's call through CallVar.
        EXPECT_EQ(senders, std::vector<builtins::TObject*>(c.callSucceeds ? 2 : 1, &list));
    }
}

TEST(HostBridge, SettingVariablesToObjectsByName) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32);
    const auto listType = p.w.addClassType("TSTRINGLIST", "TSTRINGLIST");
    const auto gCount = p.global(s32, std::string("COUNT"));
    const auto gList = p.global(listType, std::string("LIST"));
    Registry reg;
    ASSERT_TRUE(p.load(reg));
    builtins::TStringList list;
    // The result tells that the variable exists, not that it took the object: COUNT is an Integer
    // and keeps its 0.
    EXPECT_TRUE(setVariableToObject(p.exec, "count", &list));
    EXPECT_EQ(p.integer(gCount), 0);
    EXPECT_TRUE(setVariableToObject(p.exec, "LIST", &list));
    EXPECT_EQ(p.object(gList), &list);
    // An unknown name is reported through the result, without an exception.
    EXPECT_FALSE(setVariableToObject(p.exec, "MISSING", &list));
}

}  // namespace
}  // namespace kx::script
