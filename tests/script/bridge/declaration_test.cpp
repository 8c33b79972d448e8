// The Pascal declaration parser of host registrations.
#include "script/bridge/declaration.h"

#include <gtest/gtest.h>

namespace kx::script {
namespace {

// Checks the parser of Pascal declarations by formatting the parsed result again and comparing it
// with a canonical text. Routine and type declarations go through separate parse and format pairs.
// The canonical form gives each name its own mode and type and drops empty parentheses and the
// final semicolon. Malformed input must throw DeclarationError, with the column of the problem in
// its message.
TEST(Declaration, RoutineFormsRoundTripThroughTheFormatter) {
    const struct {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"function VectorCross(const A, B: TVec3f): TVec3f;",
         "function VectorCross(const A: TVec3f; const B: TVec3f): TVec3f"},
        {"procedure SwapBuffers;", "procedure SwapBuffers"},
        {"procedure P();", "procedure P"},
        {"procedure Normalize(var V: TVec3f; out Len: Single)",
         "procedure Normalize(var V: TVec3f; out Len: Single)"},
        {"function Sum(const Items: array of Integer): Integer;",
         "function Sum(const Items: array of Integer): Integer"},
        {"procedure Format(Args: array of const);", "procedure Format(Args: array of const)"},
        {"constructor Create(AOwner: TComponent);", "constructor Create(AOwner: TComponent)"},
        {"property Strings[Index: Integer]: string read write;",
         "property Strings[Index: Integer]: string read write"},
        {"property Count: Integer read;", "property Count: Integer read"},
        {"function SizeOf(var Value): Integer;", "function SizeOf(var Value): Integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatRoutine(parseRoutine(c.text)), c.canonical);
    }
}

TEST(Declaration, ParametersKeepModesAndTypes) {
    // The group "var B, C: Word" expands to two parameters that share mode and type, which is why
    // four are expected from three groups.
    const RoutineDecl decl = parseRoutine("function F(A: Byte; var B, C: Word; out D: string): Int64;");
    ASSERT_EQ(decl.params.size(), 4u);
    EXPECT_EQ(decl.kind, RoutineKind::Function);
    EXPECT_EQ(decl.params[0].mode, ParamMode::Value);
    EXPECT_TRUE(decl.params[1].byReference());
    EXPECT_TRUE(decl.params[2].byReference());
    // key() is the upper-case form of the type name, so spelling variants in declarations compare
    // equal.
    EXPECT_EQ(decl.params[2].type.key(), "WORD");
    EXPECT_EQ(decl.params[3].mode, ParamMode::Out);
    EXPECT_EQ(decl.result->key(), "INT64");
}

TEST(Declaration, TypeFormsRoundTripThroughTheFormatter) {
    const struct {
        const char* text;
        // Numbers are normalised too: the hexadecimal bound $1 comes back as plain 1.
        const char* canonical;
    } cases[] = {
        {"record X, Y, Z: Single; end;", "record X: Single; Y: Single; Z: Single; end"},
        {"record Left, Top: Integer end", "record Left: Integer; Top: Integer; end"},
        {"set of TFontStyle", "set of TFontStyle"},
        {"(dupIgnore, dupAccept, dupError);", "(dupIgnore, dupAccept, dupError)"},
        {"array[0..15] of Single", "array[0..15] of Single"},
        {"array[-1..$1] of Byte", "array[-1..1] of Byte"},
        {"array of Integer", "array of Integer"},
        {"procedure(Sender: TObject) of object;", "procedure(Sender: TObject) of object"},
        {"function(X: Double): Double", "function(X: Double): Double"},
        {"Cardinal", "Cardinal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatTypeDecl(parseTypeDecl(c.text)), c.canonical);
    }
}

TEST(Declaration, MalformedTextIsRejectedWithTheColumn) {
    const char* bad[] = {
        "",
        "func F;",
        "function F(A: Integer);",  // no result type
        "procedure P(A Integer);",  // no colon
        "procedure P(A: Integer",   // unterminated
        "procedure P; extra",
        "property Count: Integer;",  // neither read nor write
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseRoutine(text), DeclarationError);
    }
    // In order: a record without fields, reversed bounds, a bound too large for an integer, a
    // missing element type, a name missing after a comma, and a record without its end.
    const char* badTypes[] = {
        "record end", "array[3..1] of Byte", "array[0..99999999999999999999] of Byte", "set of",
        "(a, )",      "record X: Single"};
    for (const char* text : badTypes) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseTypeDecl(text), DeclarationError);
    }
    // The loop over bad already requires this same text to throw, so just the message is checked
    // here.
    try {
        parseRoutine("procedure P(A Integer);");
    } catch (const DeclarationError& error) {
        // Columns count from 1: "procedure P(A " takes 14 characters, so the unexpected word
        // starts at 15.
        EXPECT_NE(std::string(error.what()).find("column 15"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace kx::script
