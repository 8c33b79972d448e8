// The generated table against the system headers, and the registrations against their
// declarations.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <variant>

#include "render/gl/gl_entries.h"
#include "render/gl/gl_entry_table.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "render/gl/register_gl.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"

// Every entry point's type equals the system prototype and every constant its header value.
#include "render/gl/gl_header_check.inc"

namespace kx::render {
namespace {

// gtest builds a new fixture object for each test, so each one checks a registry that registerGL
// has just filled. handles is declared before reg and is therefore destroyed after it.
class GLRegistration : public ::testing::Test {
  protected:
    void SetUp() override { registerGL(reg, handles, core::Log()); }
    core::HandleTable handles;
    script::Registry reg;
};

TEST_F(GLRegistration, DeclarationsMatchTheirSignatures) {
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems themselves.
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
}

TEST_F(GLRegistration, RegistersEveryFunctionOnceInTableOrder) {
    const auto& functions = reg.functions();
    // This has to be an ASSERT, because front(), back() and index 10 below need a filled list.
    ASSERT_EQ(functions.size(), 610u);
    // The registry's own name is in upper case, while decl.name keeps the declared spelling. That
    // is why the loop below can compare decl.name directly with the table.
    EXPECT_EQ(functions.front().name, "ADDRUINT");
    EXPECT_EQ(functions[10].name, "GLACCUM");
    EXPECT_EQ(functions.back().name, "GLUENDPOLYGON");
    // The entry points follow the ten address functions in the same order; the engine's own entry
    // points come last and have no script function.
    std::size_t next = 10;
    for (const gl::EntryInfo& entry : gl::kEntries) {
        const std::string_view name = entry.name;
        // These two have no script function. Skipping them leaves next where it is, so the
        // following table entry is compared with the same registry slot.
        if (name == "gluTessCallback" || name == "glGetVertexAttribPointervARB") continue;
        ASSERT_LT(next, functions.size()) << entry.name;
        EXPECT_EQ(functions[next++].decl.name, entry.name);
    }
    // If next stops short of the end, functions were registered that the table does not account
    // for. With 610 functions, the loop has to match 600 entries after the first ten.
    EXPECT_EQ(next, functions.size());
}

TEST_F(GLRegistration, DeclaresTheScriptTypesOfTheMappings) {
    struct Case {
        const char* name;
        const char* declaration;
    };
    // Pointer parameters such as Params and Indices are declared as plain Integer, since a script
    // passes addresses as 32-bit numbers.
    const Case cases[] = {
        {"glVertex3f", "procedure glVertex3f(X, Y, Z: Single);"},
        {"glColor4ub", "procedure glColor4ub(Red, Green, Blue, Alpha: Byte);"},
        {"glClearDepth", "procedure glClearDepth(Depth: Double);"},
        {"glIsEnabled", "function glIsEnabled(Cap: Integer): Boolean;"},
        {"glGetIntegerv", "procedure glGetIntegerv(Pname, Params: Integer);"},
        {"gluNewQuadric", "function gluNewQuadric: Integer;"},
        {"glDrawRangeElements",
         "procedure glDrawRangeElements(Mode, Start, AEnd, Count, AType, Indices: Integer);"},
        {"AddrInt", "function AddrInt(var X: Integer): Integer;"},
        {"glGetString", "function glGetString(Name: Integer): String;"},
    };
    for (const Case& c : cases) {
        const auto* entry = reg.findFunction(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        // Both sides go through formatRoutine, so the expected text is compared by its parsed
        // meaning and not by its own spacing.
        EXPECT_EQ(script::formatRoutine(entry->decl),
                  script::formatRoutine(script::parseRoutine(c.declaration)))
            << c.name;
    }
}

TEST_F(GLRegistration, DeclaresTheConstantsOfEveryGroup) {
    struct Case {
        const char* name;
        // The alternative held here also states the type the constant must be registered with.
        std::variant<std::int64_t, long double> value;
    };
    // In GL_CLIENT_ALL_ATTRIB_BITS, 32 set bits read as a signed number give -1; widening them
    // without a sign would give 4294967295 and fail.
    const Case cases[] = {
        {"GL_QUADS", std::int64_t{7}},
        {"GL_COLOR_BUFFER_BIT", std::int64_t{0x4000}},
        {"GL_TEXTURE_3D", std::int64_t{0x806F}},                 // 1.2
        {"GL_TEXTURE0", std::int64_t{0x84C0}},                   // 1.3
        {"GL_GENERATE_MIPMAP", std::int64_t{0x8191}},            // 1.4
        {"GL_ARRAY_BUFFER", std::int64_t{0x8892}},               // 1.5
        {"GL_VERTEX_PROGRAM_ARB", std::int64_t{0x8620}},         // ARB programs
        {"GL_OBJECT_COMPILE_STATUS_ARB", std::int64_t{0x8B81}},  // ARB shader objects
        {"GL_VERTEX_SHADER_ARB", std::int64_t{0x8B31}},          // the kinds they create
        {"GL_FRAGMENT_SHADER_ARB", std::int64_t{0x8B30}},
        {"GLU_SMOOTH", std::int64_t{100000}},
        {"GL_CLIENT_ALL_ATTRIB_BITS", std::int64_t{-1}},  // keeps its bit pattern
        {"GLU_TESS_MAX_COORD", 1.0e150L},
    };
    for (const Case& c : cases) {
        const auto* entry = reg.findConstant(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        if (const auto* number = std::get_if<std::int64_t>(&c.value)) {
            // std::get throws if the registered value holds the other alternative, so an integer
            // registered as a floating-point number fails here too.
            EXPECT_EQ(std::get<std::int64_t>(entry->value), *number) << c.name;
        } else {
            // Dividing by the expected value turns the tolerance into a relative one. Near 1e150
            // neighbouring doubles lie far more than 1 apart, so an absolute tolerance of 1e-12
            // would mean exact equality.
            EXPECT_NEAR(static_cast<double>(std::get<long double>(entry->value) / 1.0e150L), 1.0, 1e-12);
        }
    }
}

TEST(GLEntryTable, NamesAreUniqueAndGluNamesComeFromGlu) {
    std::set<std::string> names;
    for (const gl::EntryInfo& info : gl::kEntries) {
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        // Comparing the two conditions checks both directions: a GLU entry must start with "glu",
        // and an entry of another library must not.
        EXPECT_EQ(info.library == gl::Library::Glu, std::string(info.name).starts_with("glu")) << info.name;
    }
}

}  // namespace
}  // namespace kx::render
