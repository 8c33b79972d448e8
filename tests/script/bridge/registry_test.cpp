// The host registry: registration shapes, first registration wins, the declaration check.
#include "script/bridge/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/bridge/declaration_check.h"
#include "script/bridge/imports_printer.h"
#include "script/builtins/register_builtins.h"

namespace kx::script {
namespace {

// Three floats take 12 bytes, the same as three packed Singles; the declaration check compares
// these sizes, so a field added here must also be added to the Pascal record text.
struct Vec3 {
    float x, y, z;
};

// Both parameters are const references, which lets the Pascal side declare them as const A, B.
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The tests use only the signature: the non-const reference is what obliges a declaration to say
// var or out, and the float result pairs with Single.
float normalize(Vec3& v) {
    return v.x;
}
int twice(int v) {
    return 2 * v;
}

// Stands for a subsystem object whose method is registered together with a pointer to one
// instance, so the script sees a plain procedure without a Self.
struct Framework {
    int frames = 0;
    void swapBuffers() { ++frames; }
};

// Supplies one virtual and one non-virtual member, so that virtualMethod and an inherited property
// reader can both be registered.
class Base : public core::TObject {
  public:
    virtual int kind() const { return 1; }
    int count() const { return 3; }
};
class Derived : public Base {
  public:
    int kind() const override { return 2; }
    // The reader takes the index, and the writer below takes the index and then the value; this
    // pair is the shape of an indexed property.
    std::string item(int i) const { return std::to_string(i); }
    void setItem(int, const std::string&) {}
};

// Registers one of each shape with declarations that agree with the C++ side, then checks that the
// declaration check stays silent and that lookups give the expected entries.
TEST(Registry, RegistersTheShapesSubsystemsUse) {
    Registry reg;
    Framework framework;
    reg.record<Vec3>("TVEC3F", "record X, Y, Z: Single; end;");
    reg.function("VECTORCROSS", cross, "function VectorCross(const A, B: TVec3f): TVec3f;");
    reg.function("VECTORNORMALIZE", normalize, "function VectorNormalize(var V: TVec3f): Single;");
    reg.method("SWAPBUFFERS", &Framework::swapBuffers, &framework, "procedure SwapBuffers;");
    reg.constant("GL_QUADS", 7);
    // 0xFFFFFFFF is 4294967295, above the Integer maximum of 2147483647, so this constant must
    // come out as Cardinal while 7 stays Integer.
    reg.constant("BIG", 0xFFFFFFFFu);
    reg.constant("NAME", "kx");
    reg.cls<Base>("TBASE").virtualMethod("KIND", &Base::kind, "function Kind: Integer;");
    // Naming Base as the second template argument links the entry to TBASE, which has to be
    // registered too. COUNT uses a reader inherited from Base, and its null writer matches a
    // declaration that says only read.
    reg.cls<Derived, Base>("TDERIVED")
        .constructor<>("CREATE", "constructor Create;")
        .property("COUNT", &Base::count, nullptr, "property Count: Integer read;")
        .property("ITEMS", &Derived::item, &Derived::setItem,
                  "property Items[I: Integer]: string read write;");

    EXPECT_EQ(declarationProblems(reg), std::vector<std::string>{});
    // Lookup ignores case, so vectorCross finds VECTORCROSS. The ASSERT stops the test before a
    // null entry is dereferenced.
    ASSERT_NE(reg.findFunction("vectorCross"), nullptr);
    EXPECT_EQ(reg.findFunction("VECTORCROSS")->decl.params.size(), 2u);
    EXPECT_EQ(reg.findConstant("GL_QUADS")->type.name, "Integer");
    EXPECT_EQ(reg.findConstant("BIG")->type.name, "Cardinal");
    const ClassEntry* derived = reg.findClass("TDerived");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->parent, reg.findClass("TBASE"));
    // ownMember looks only at the class itself, whereas findMember also searches the parents, and
    // the entry it returns still names TBASE as owner. Derived overrides kind in C++, but that
    // alone registers nothing under TDERIVED.
    EXPECT_EQ(derived->ownMember("KIND"), nullptr);
    ASSERT_NE(derived->findMember("KIND"), nullptr);
    EXPECT_EQ(derived->findMember("KIND")->owner, reg.findClass("TBASE"));
    Derived object;
    Base base;
    // The instance test follows the C++ inheritance: a Derived object counts as a TBASE, but a
    // plain Base is not a TDERIVED.
    EXPECT_TRUE(reg.findClass("TBASE")->isInstance(object));
    EXPECT_FALSE(derived->isInstance(base));
}

TEST(Registry, FirstRegistrationWinsAndTheSecondIsReported) {
    Registry reg;
    reg.function("TWICE", twice, "function Twice(V: Integer): Integer;");
    // The name differs only in case, so it collides with TWICE. The signature differs on purpose:
    // an Int32 first parameter afterwards proves that the first entry was kept and not
    // overwritten.
    reg.function("twice", normalize, "function Twice(var V: TVec3f): Single;");
    EXPECT_EQ(reg.functions().size(), 1u);
    EXPECT_EQ(reg.findFunction("TWICE")->binding.signature.params[0].kind, ValueKind::Int32);
    EXPECT_THAT(reg.problems(), testing::ElementsAre(testing::HasSubstr("TWICE is registered twice")));
}

// Each case breaks one agreement between the Pascal text and the C++ entry. In the record case,
// for example, X and Y make 2 * 4 = 8 packed bytes against the 12 of Vec3.
TEST(Registry, DeclarationCheckFindsEveryKindOfDisagreement) {
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // do all their work on the registry they are given.
        void (*registerIt)(Registry&);
        const char* problem;
    } cases[] = {
        {"arity", [](Registry& r) { r.function("TWICE", twice, "function Twice: Integer;"); },
         "0 declared parameters but the C++ entry takes 1"},
        {"by reference",
         [](Registry& r) {
             // The record is registered first so that TVec3f is a known type and the const
             // parameter is the disagreement under test.
             r.record<Vec3>("TVEC3F", "record X, Y, Z: Single; end;");
             r.function("N", normalize, "function N(const V: TVec3f): Single;");
         },
         "a C++ non-const reference needs var or out"},
        {"result", [](Registry& r) { r.function("TWICE", twice, "procedure Twice(V: Integer);"); },
         "declared as a procedure"},
        {"type", [](Registry& r) { r.function("TWICE", twice, "function Twice(V: Word): Integer;"); },
         "C++ int32 for WORD"},
        {"unknown type", [](Registry& r) { r.function("TWICE", twice, "function Twice(V: TFoo): Integer;"); },
         "unknown type TFOO"},
        {"name", [](Registry& r) { r.function("THRICE", twice, "function Twice(V: Integer): Integer;"); },
         "declared as Twice but registered as THRICE"},
        {"record size", [](Registry& r) { r.record<Vec3>("TVEC3F", "record X, Y: Single; end;"); },
         "packed size 8 but the C++ struct has 12 bytes"},
        {"parse", [](Registry& r) { r.function("TWICE", twice, "function Twice(V Integer): Integer;"); },
         "expected ':'"},
        {"property writer",
         [](Registry& r) {
             // The reader is valid and the writer is null, so the word write in the declaration
             // has nothing behind it.
             r.cls<Base>("TBASE").property("COUNT", &Base::count, nullptr,
                                           "property Count: Integer read write;");
         },
         "write in the declaration and a writer disagree"},
        {"unregistered parent", [](Registry& r) { r.cls<Derived, Base>("TDERIVED"); },
         "its parent class is not registered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registry reg;
        c.registerIt(reg);
        // A substring of any one reported problem is enough, so a case still passes when its
        // mistake leads to further messages.
        EXPECT_THAT(declarationProblems(reg), testing::Contains(testing::HasSubstr(c.problem)));
    }
}

TEST(Registry, ImportsPrintEveryRegistrationAsPascal) {
    Registry reg;
    registerBuiltins(reg);
    // The three added constants cover how values are printed: an integer, a string whose quote
    // must be doubled to 'it''s', and a fraction.
    reg.constant("GL_QUADS", 7);
    reg.constant("GREETING", "it's");
    reg.constant("HALF", 0.5);
    const std::string text = formatImports(reg);
    // Each fragment is searched for anywhere in the text, so new built-ins do not disturb the
    // test, but indentation and line ends are part of the match. The TSTRINGLIST fragment also
    // requires the constructor to come directly after the class heading.
    for (const char* line : {
             "  TOBJECT = class;\n",
             "  TPOINT = record X: Integer; Y: Integer; end;\n",
             "  TSTRINGLIST = class(TSTRINGS)\n    constructor Create;\n",
             "    procedure Assign(Source: TPersistent); virtual;\n",
             "    property Strings[Index: Integer]: string read write;\n",
             "  GL_QUADS: Integer = 7;\n",
             "  GREETING: String = 'it''s';\n",
             "  HALF: Double = 0.5;\n",
             "function IntToStr(I: Integer): string;\n",
             "function Assigned(var Value): Boolean; { imported as !ASSIGNED }\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // Classes are declared before the procedure types that name them.
    EXPECT_LT(text.find("TOBJECT = class;"), text.find("TNOTIFYEVENT"));
}

}  // namespace
}  // namespace kx::script
