// The built-in procedures called from compiled scripts: the edge cases in one table, and the
// exception functions inside and after a handler.
#include <gtest/gtest.h>

#include <cstdio>
#include <variant>

#include "../bridge/script_program.h"

namespace kx::script {
namespace {

using testing::ScriptProgram;

// An argument: an integer, a real, a string, or a string variable passed by reference; the
// record of three singles for SIZEOF.
struct Int {
    std::int64_t v;
};
struct Real {
    long double v;
};
struct Str {
    std::string v;
};
// Unlike Str, this needs a global variable behind it, because the native receives an address and
// not a value.
struct VarStr {
    std::string v;
};
struct VarVec3 {};
using Argument = std::variant<Int, Real, Str, VarStr, VarVec3>;

// One table row: the import name, its arguments, the type of the global that receives the result,
// and the text to compare. Failing rows use the same text field for the error message.
struct Case {
    const char* name;
    std::vector<Argument> args;
    BaseType result;
    std::string expected;  // the result as text, or the error text when `fails`
    bool fails = false;
};

std::string resultText(ScriptProgram& p, std::uint32_t g, BaseType base) {
    // The result must be read the way its type stores it. The default branch takes the integer
    // types of the table, S32, S64 and U8.
    switch (base) {
        case BaseType::String:
            return p.text(g);
        case BaseType::Extended:
        case BaseType::Double: {
            char text[64];
            // Ten significant digits hide the last bits of a long double and print whole numbers
            // without a fraction, so 1500 comes out as "1500".
            std::snprintf(text, sizeof text, "%.10Lg", p.real(g));
            return text;
        }
        default:
            return std::to_string(p.integer(g));
    }
}

// Runs NAME(args) with a result of the given base type.
std::pair<bool, std::string> callBuiltin(const Case& c) {
    // A fresh program and executer per row keep the error or the globals of one row from reaching
    // the next.
    ScriptProgram p;
    const auto s64 = p.type(BaseType::S64), ext = p.type(BaseType::Extended), str = p.type(BaseType::String),
               single = p.type(BaseType::Single);
    // Three singles of 4 bytes each give the 12 that the SIZEOF row expects.
    const auto vec = p.w.addRecordType({single, single, single});
    std::vector<testing::CallArg> args;
    std::vector<bool> byRef;
    // Values become constants in the script's code, and var arguments become globals. The byRef
    // flags grow in step with args, since the import declaration and the pushed arguments must
    // agree on which ones are addresses.
    for (const Argument& arg : c.args) {
        if (const auto* i = std::get_if<Int>(&arg)) {
            args.push_back(testing::value(CodeOperand::constant(s64, i->v)));
        } else if (const auto* r = std::get_if<Real>(&arg)) {
            args.push_back(testing::value(CodeOperand::constantExtended(ext, r->v)));
        } else if (const auto* s = std::get_if<Str>(&arg)) {
            args.push_back(testing::value(CodeOperand::constantString(str, s->v)));
        } else if (const auto* vs = std::get_if<VarStr>(&arg)) {
            // Creating the global also emits its first assignment into main. That code precedes
            // the call, which is emitted after the loop, so the native finds the string already
            // set.
            args.push_back(testing::reference(p.global(str, CodeOperand::constantString(str, vs->v))));
        } else {
            args.push_back(testing::reference(p.global(vec)));
        }
        byRef.push_back(args.back().byReference);
    }
    // The result global is created with the type the row names, so a native is also tested for
    // storing into that type.
    const auto result = p.global(p.type(c.result));
    p.call(p.import(c.name, true, byRef), args, result);
    Registry reg;
    // A failed load and a failed run both end here, and the executer's error text takes the place
    // of the result.
    if (!p.run(reg)) return {false, p.exec.lastErrorText()};
    return {true, resultText(p, result, c.result)};
}

TEST(Builtins, EdgeCasesThroughScriptCalls) {
    // The literal is split because a hex escape takes all hex digits that follow, and b and c are
    // hex digits.
    const std::string aUmlaut =
        "\xE4"
        "bc";
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. UPPERCASE leaves the byte
    // E4 alone, while ANSIUPPERCASE raises it to C4. PADL and PADR fill up to a length but do not
    // shorten a longer text. Day 25569 is 1970-01-01, so half a day more is 43200 seconds.
    // Messages beginning with "Exception: " and bare ones such as "Math error" are both compared
    // in full.
    const Case cases[] = {
        {"INTTOSTR", {Int{-5}}, BaseType::String, "-5"},
        // A compiled script that passes the wrong kind of value learns which one.
        {"INTTOSTR", {Str{"5"}}, BaseType::String, "Exception: INTTOSTR: argument 1: Type Mismatch", true},
        {"COPY", {Str{"abc"}, Str{"x"}, Int{1}}, BaseType::String, "Exception: COPY: argument 2: Type Mismatch",
         true},
        {"STRTOINTDEF", {Str{"12a"}, Int{7}}, BaseType::S32, "7"},
        {"STRTOINT", {Str{"$1F"}}, BaseType::S32, "31"},
        {"STRTOINT", {Str{"  -0x10"}}, BaseType::S32, "-16"},
        {"STRTOINT", {Str{"12a"}}, BaseType::S32, "Exception: '12a' is not a valid integer value", true},
        {"STRTOINT64", {Str{"-9223372036854775808"}}, BaseType::S64, "-9223372036854775808"},
        {"INT64TOSTR", {Int{std::int64_t{1} << 40}}, BaseType::String, "1099511627776"},
        {"POS", {Str{""}, Str{"abc"}}, BaseType::S32, "0"},
        {"POS", {Str{"c"}, Str{"abcc"}}, BaseType::S32, "3"},
        {"COPY", {Str{"abcdef"}, Int{0}, Int{2}}, BaseType::String, "ab"},
        {"COPY", {Str{"abc"}, Int{4}, Int{1}}, BaseType::String, ""},
        {"COPY", {Str{"abc"}, Int{2}, Int{100}}, BaseType::String, "bc"},
        {"TRIM", {Str{"\tab  "}}, BaseType::String, "\tab"},
        {"UPPERCASE",
         {Str{aUmlaut}},
         BaseType::String,
         "\xE4"
         "BC"},
        {"ANSIUPPERCASE",
         {Str{aUmlaut}},
         BaseType::String,
         "\xC4"
         "BC"},
        {"ANSILOWERCASE",
         {Str{"\xC4\x8A"
              "X"}},
         BaseType::String,
         "\xE4\x9A"
         "x"},
        {"LENGTH", {Str{"abc"}}, BaseType::S32, "3"},
        {"ROUND", {Real{2.5L}}, BaseType::S32, "2"},
        {"ROUND", {Real{3.5L}}, BaseType::S32, "4"},
        {"ROUND", {Real{-2.5L}}, BaseType::S32, "-2"},
        {"TRUNC", {Real{-2.7L}}, BaseType::S32, "-2"},
        {"TRUNC", {Real{1e300L}}, BaseType::S32, "Math error", true},
        {"INT", {Real{-2.7L}}, BaseType::Extended, "-2"},
        {"ABS", {Int{-3}}, BaseType::Extended, "3"},
        {"FLOATTOSTR", {Real{0.1L}}, BaseType::String, "0.100000000000"},
        {"FLOATTOSTR", {Real{1.5L}}, BaseType::String, "1.500000000000"},
        {"STRTOFLOAT", {Str{" 1.5e3 "}}, BaseType::Extended, "1500"},
        {"STRTOFLOAT", {Str{"1,5"}}, BaseType::Extended, "Exception: Invalid float", true},
        {"STRTOFLOAT", {Str{"inf"}}, BaseType::Extended, "Exception: Invalid float", true},
        {"PADZ", {Str{"42"}, Int{5}}, BaseType::String, "00042"},
        {"PADL", {Str{"abcdefg"}, Int{3}}, BaseType::String, "abcdefg"},
        {"PADR", {Str{"ab"}, Int{4}}, BaseType::String, "ab  "},
        {"REPLICATE", {Int{'x'}, Int{3}}, BaseType::String, "xxx"},
        {"STRINGOFCHAR", {Int{'y'}, Int{-1}}, BaseType::String, ""},
        {"STRGET", {VarStr{"abc"}, Int{3}}, BaseType::S32, "99"},
        {"STRGET", {VarStr{"abc"}, Int{0}}, BaseType::S32, "Out Of String Range", true},
        {"STRGET", {VarStr{"abc"}, Int{4}}, BaseType::S32, "Out Of String Range", true},
        {"SIZEOF", {VarVec3{}}, BaseType::S32, "12"},
        {"!ASSIGNED", {VarStr{""}}, BaseType::U8, "0"},
        {"!ASSIGNED", {VarStr{"a"}}, BaseType::U8, "1"},
        {"EXCEPTIONTOSTRING", {Int{1}, Str{"X\x01Y"}}, BaseType::String, "Cannot Import X"},
        {"DATETIMETOUNIX", {Real{25569}}, BaseType::S64, "0"},
        {"DATETIMETOUNIX", {Real{25569.5}}, BaseType::S64, "43200"},
        {"UNIXTODATETIME", {Int{86400}}, BaseType::Double, "25570"},
        {"ENCODEDATE", {Int{2000}, Int{2}, Int{29}}, BaseType::Double, "36585"},
        {"ENCODEDATE",
         {Int{1900}, Int{2}, Int{29}},
         BaseType::Double,
         "Exception: Invalid argument to date encode",
         true},
        {"DAYOFWEEK", {Real{36585}}, BaseType::S32, "3"},
        {"FORMATDATETIME", {Str{"yyyy/mm/dd hh:nn"}, Real{36585.75}}, BaseType::String, "2000-02-29 18:00"},
        {"STRTODATE", {Str{"2000-02-29"}}, BaseType::Double, "36585"},
        {"DATETOSTR", {Real{2}}, BaseType::String, "1900-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.expected);
        const auto [ok, text] = callBuiltin(c);
        // The text is printed on a mismatch, so an unexpected failure shows its script error.
        EXPECT_EQ(ok, !c.fails) << text;
        EXPECT_EQ(text, c.expected);
    }
}

// Four calls change their strings through a reference, and a last one with a wrong argument stops
// the run. The globals are read afterwards, which also shows that the earlier changes outlast the
// failure.
TEST(Builtins, StringVariablesChangeInPlaceAndMustBeStrings) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String), u8 = p.type(BaseType::U8);
    const auto gDelete = p.global(str, CodeOperand::constantString(str, "abcdef"));
    const auto gInsert = p.global(str, CodeOperand::constantString(str, "ad"));
    const auto gSet = p.global(str, CodeOperand::constantString(str, "abc"));
    const auto gLength = p.global(str, CodeOperand::constantString(str, "abc"));
    const auto gGrown = p.global(str);  // empty: it has no characters to keep
    auto i32 = [&](std::int32_t v) { return testing::value(CodeOperand::constant(s32, v)); };
    // The flags follow the order of the arguments: the string goes by reference, the numbers by
    // value. Three characters from position 2, "bcd", leave "aef".
    p.call(p.import("DELETE", false, {true, false, false}), {testing::reference(gDelete), i32(2), i32(3)});
    // The text goes in before the character at position 2, so "ad" becomes "abcd".
    p.call(p.import("INSERT", false, {false, true, false}),
           {testing::value(CodeOperand::constantString(str, "bc")), testing::reference(gInsert), i32(2)});
    // STRSET takes the character first and the string last, so the by-reference flag moves to the
    // end.
    p.call(p.import("STRSET", false, {false, false, true}),
           {testing::value(CodeOperand::constant(u8, std::uint8_t{'X'})), i32(2), testing::reference(gSet)});
    p.call(p.import("SETLENGTH", false, {true, false}), {testing::reference(gLength), i32(1)});
    p.call(p.import("SETLENGTH", false, {true, false}), {testing::reference(gGrown), i32(3)});
    // A var parameter that is not a string fails the call.
    const auto gNumber = p.global(s32);
    // This call has to stay last, because a failure ends the script and the calls after it would
    // not run.
    p.call(p.import("SETLENGTH", false, {true, false}), {testing::reference(gNumber), i32(1)});
    Registry reg;
    EXPECT_FALSE(p.run(reg));
    EXPECT_EQ(p.exec.lastErrorText(), "Could not call proc");
    EXPECT_EQ(p.text(gDelete), "aef");
    EXPECT_EQ(p.text(gInsert), "abcd");
    EXPECT_EQ(p.text(gSet), "aXc");
    EXPECT_EQ(p.text(gLength), "a");
    // Growing an empty string fills it with zero characters. The explicit length is needed in the
    // comparison, as a plain literal would end at the first zero.
    EXPECT_EQ(p.text(gGrown), std::string(3, '\0'));
}

// The script reads the exception functions at two points: in the except block, where the error is
// current, and after the block has ended, where the type must be back to 0.
TEST(Builtins, ExceptionTypeInsideAndAfterAHandler) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), str = p.type(BaseType::String);
    const auto gText = p.global(str, CodeOperand::constantString(str, "abc"));
    const auto gInside = p.global(s32), gParam = p.global(str), gAfter = p.global(s32), gChar = p.global(s32);
    auto except = p.main.newLabel(), end = p.main.newLabel();
    // The labels name the except block and the place after the whole statement; the two unused
    // slots are marked with kNoLabel. Both labels are bound further down, once the code before
    // them has been written.
    p.main.pushEH(CodeWriter::kNoLabel, except, CodeWriter::kNoLabel, end);
    // Index 9 lies outside "abc", so the call raises and control jumps to the except label.
    p.call(p.import("STRGET", true, {true, false}),
           {testing::reference(gText), testing::value(CodeOperand::constant(s32, std::int32_t{9}))}, gChar);
    // This ends the protected part on the normal path; the raised error skips it.
    p.main.popEH(0);
    p.main.bind(except);
    // The import number is kept, so the calls inside and after the handler use the same procedure.
    const auto exceptionType = p.import("EXCEPTIONTYPE", true, {});
    p.call(exceptionType, {}, gInside);
    p.call(p.import("EXCEPTIONPARAM", true, {}), {}, gParam);
    // This ends the except block, and with it the time in which the error counts as current. The
    // call after the end label depends on it.
    p.main.popEH(2);
    p.main.bind(end);
    p.call(exceptionType, {}, gAfter);
    Registry reg;
    // The run succeeds because the handler took the error; an unhandled one would make run return
    // false.
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    // The range error reaches the script as a custom error, and its text is what EXCEPTIONPARAM
    // returns.
    EXPECT_EQ(p.integer(gInside), static_cast<int>(ErrorCode::CustomError));
    EXPECT_EQ(p.text(gParam), "Out Of String Range");
    EXPECT_EQ(p.integer(gAfter), 0);
}

TEST(Builtins, VariantsAndDynamicArrays) {
    ScriptProgram p;
    const auto s32 = p.type(BaseType::S32), variant = p.type(BaseType::Variant), u8 = p.type(BaseType::U8),
               u16 = p.type(BaseType::U16);
    const auto arrayType = p.w.addArrayType(s32);
    const auto gArr = p.global(arrayType), gLen = p.global(s32);
    // SETARRAYLENGTH needs the array by reference because it resizes the variable itself; the
    // length is then read back through a second native.
    p.call(p.import("SETARRAYLENGTH", false, {true, false}),
           {testing::reference(gArr), testing::value(CodeOperand::constant(s32, std::int32_t{4}))});
    p.call(p.import("GETARRAYLENGTH", true, {true}), {testing::reference(gArr)}, gLen);
    const auto gNull = p.global(variant), gEmpty = p.global(u8), gIsNull = p.global(u8),
               gType = p.global(u16);
    // Null is a value of its own: after this call VARISNULL answers 1 and VARISEMPTY answers 0 for
    // the same variable.
    p.call(p.import("NULL", true, {}), {}, gNull);
    p.call(p.import("VARISEMPTY", true, {false}), {testing::value(CodeOperand::global(gNull))}, gEmpty);
    p.call(p.import("VARISNULL", true, {false}), {testing::value(CodeOperand::global(gNull))}, gIsNull);
    // The string is assigned to a variant global, so the variant takes on the type of its content,
    // and VARTYPE reports 256 for it.
    const auto gString = p.global(variant, CodeOperand::constantString(p.type(BaseType::String), "s"));
    p.call(p.import("VARTYPE", true, {false}), {testing::value(CodeOperand::global(gString))}, gType);
    Registry reg;
    ASSERT_TRUE(p.run(reg)) << p.exec.lastErrorText();
    EXPECT_EQ(p.integer(gLen), 4);
    EXPECT_EQ(p.integer(gEmpty), 0);
    EXPECT_EQ(p.integer(gIsNull), 1);
    EXPECT_EQ(p.integer(gType), 256);
}

}  // namespace
}  // namespace kx::script
