/*
 * Runs ARB assembly programs against a real GL context and checks both sides of what they keep:
 * the record in the program object or table, and the driver's copy read back through gl queries. A
 * program takes its text and local parameters, uploads them, and binds itself on Display unless
 * the applied-state cache says it is already in effect. Environment parameters and matrices live
 * in process-wide tables instead, filled by free functions and sent by UpdateVPEnvParams. The
 * tests that fill registries or those tables empty them again before they end.
 */
#include "render/program.h"

#include <gtest/gtest.h>

#include "math/construct.h"
#include "math/matrix.h"
#include "render/asset_registries.h"
#include "render/gl/gl_api.h"
#include "render/program_environment.h"
#include "render_gl_fixture.h"
#include "scene/applied_state.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

// Transforms the vertex by the current matrices and takes the colour from local parameter 3, so a
// test must set index 3 for the program to have a defined tint.
constexpr const char* kPassThrough =
    "!!ARBvp1.0\n"
    "PARAM tint = program.local[3];\n"
    "DP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\n"
    "MOV result.color, tint;\n"
    "END\n";

// The query goes to whichever program is bound to the target, so the one under test must be bound
// when this is called. GL writes four floats starting at x, which relies on x, y, z and w lying
// next to each other.
math::TVec4f localParameter(GLenum target, GLuint index) {
    math::TVec4f value{};
    gl::glGetProgramLocalParameterfvARB(target, index, &value.x);
    return value;
}

void expectVec(const math::TVec4f& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

using ProgramTest = RenderGLTest;

TEST_F(ProgramTest, RegistryNamesProgramsByCountAndTheyStartWithoutParameters) {
    // The registries receive the programs as unique_ptr, so these raw pointers are only borrowed
    // and must not be used after clearAllAssets.
    auto* first = static_cast<TProgram*>(addVertexProgram(std::make_unique<TVertexProgram>()));
    auto* fragment = static_cast<TProgram*>(addFragmentProgram(std::make_unique<TFragmentProgram>()));
    // Both names end in 1 because vertex and fragment programs are counted separately. This needs
    // registries that are empty when the test starts.
    EXPECT_EQ(first->GetName(), "VertexProgram1");
    EXPECT_EQ(fragment->GetName(), "FragmentProgram1");
    EXPECT_EQ(first->GetIdentity(), 12);
    EXPECT_EQ(fragment->target(), GL_FRAGMENT_PROGRAM_ARB);
    EXPECT_EQ(first->GetParamNum(), 0);
    clearAllAssets();
}

TEST_F(ProgramTest, CompiledTextRunsWithItsLocalParameters) {
    TVertexProgram program;
    // Set before there is any text: the value has to wait in the record and reach the driver along
    // with the program.
    program.SetParam(3, 0.25f, 0.5f, 0.75f, 1);
    program.SetProgramString(kPassThrough);
    GLint errorPosition = 0;
    // GL reports -1 when the last program string loaded without an error, otherwise the position
    // where parsing failed.
    gl::glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    EXPECT_EQ(errorPosition, -1) << gl::glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    expectVec(localParameter(GL_VERTEX_PROGRAM_ARB, 3), 0.25f, 0.5f, 0.75f, 1);

    math::TVec4f value{};
    program.GetParam(3, value);
    expectVec(value, 0.25f, 0.5f, 0.75f, 1);
    // Index 4 was never set. The old contents of value must be overwritten with the default 1, 0,
    // 0, 0, and asking must not add a record.
    program.GetParam(4, value);
    expectVec(value, 1, 0, 0, 0);
    EXPECT_EQ(program.GetParamNum(), 1);

    program.SetParam(3, 1, 1, 1, 1);  // the same record, uploaded at once
    EXPECT_EQ(program.GetParamNum(), 1);
    expectVec(localParameter(GL_VERTEX_PROGRAM_ARB, 3), 1, 1, 1, 1);
    program.RemoveParam(9);  // none: nothing changes
    EXPECT_EQ(program.GetParamNum(), 1);
    program.RemoveParam(3);
    EXPECT_EQ(program.GetParamNum(), 0);
}

TEST_F(ProgramTest, DisplayBindsOnlyWhatIsNotInEffect) {
    TVertexProgram a;
    TVertexProgram b;
    a.Compile();
    b.Compile();
    a.Display();
    GLint bound = 0;
    gl::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a.programId());
    // With b bound directly, the cache still names a. If the next Display issued a bind, the query
    // would return a; finding b proves that it did not.
    gl::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, b.programId());  // behind the cache's back
    a.Display();  // the cache says a is in effect: no call
    gl::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), b.programId());
    // Emptying the cache is what makes Display bind again after GL state was changed directly.
    scene::invalidateShaderUpdate();
    a.Display();
    gl::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a.programId());
}

TEST_F(ProgramTest, StreamRecordHoldsTargetAndTextButNoParameters) {
    TFragmentProgram program;
    program.SetName("Glow");
    program.SetProgramString("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    program.SetParam(1, 2, 2, 2, 2);
    core::ByteWriter out;
    program.WriteToStream(out);
    // Header, then 8 bytes for target and text length, then the text. The parameter set above adds
    // nothing to the size.
    EXPECT_EQ(out.size(), scene::TShader::kHeaderSize + 8 + program.GetProgramString().size());

    TFragmentProgram back;
    core::ByteReader in(out.result());
    back.ReadFromStream(in);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.GetName(), "Glow");
    EXPECT_EQ(back.GetProgramString(), program.GetProgramString());
    EXPECT_EQ(back.GetParamNum(), 0);
    core::ByteWriter again;
    back.WriteToStream(again);
    EXPECT_EQ(again.result(), out.result());

    std::string lying = out.result();
    // Overwrites the first byte of the length. The text has 49 characters, so even if only the low
    // byte changes, 127 asks for more than is left and the reader must throw.
    lying[scene::TShader::kHeaderSize + 4] = '\x7f';  // a text longer than the record
    core::ByteReader short_(lying);
    EXPECT_THROW(back.ReadFromStream(short_), core::StreamError);
}

TEST_F(ProgramTest, EnvironmentTablesAreAddressedByPositionAndBoundMatricesFollowTheirObject) {
    clearProgramEnvironment();
    SetVPEnvParam(7, 1, 2, 3, 4);
    SetVPEnvParam(2, 5, 6, 7, 8);
    SetVPEnvParam(7, 9, 9, 9, 9);  // the same entry
    ProgramParameter entry;
    // Position is the order of first setting, not the parameter index: 7 went in first and sits at
    // 0, 2 sits at 1. Setting 7 again replaced its value in place, so position 2 is already past
    // the end.
    ASSERT_TRUE(GetVPEnvParam(1, entry));
    EXPECT_EQ(entry.index, 2);
    ASSERT_TRUE(GetVPEnvParam(0, entry));
    expectVec(entry.value, 9, 9, 9, 9);
    EXPECT_FALSE(GetVPEnvParam(2, entry));
    EXPECT_FALSE(GetVPEnvParam(-1, entry));

    // On the heap because the test deletes it while it is still bound.
    auto* object = new scene::TObj;
    object->GlobalMatrix = math::MatrixTranslation(1, 2, 3);
    scene::rendererState().viewMatrix = math::MatrixTranslation(0, 0, -10);
    BindProgramMatrix(0, object);
    UpdateVPEnvParams();
    ProgramMatrixEntry matrix;
    ASSERT_TRUE(GetProgramMatrix(0, matrix));
    EXPECT_EQ(matrix.object, object);
    // Element 14 is the z translation: 3 from the object and -10 from the view give -7.
    EXPECT_FLOAT_EQ(matrix.matrix.m[14], -7);
    math::TVec4f env{};
    gl::glGetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 7, &env.x);
    expectVec(env, 9, 9, 9, 9);
    GLint mode = 0;
    // The update must end in modelview mode, or later matrix calls would change the wrong stack.
    gl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    delete object;  // the entry lets go of it and keeps its last matrix
    ASSERT_TRUE(GetProgramMatrix(0, matrix));
    EXPECT_EQ(matrix.object, nullptr);
    EXPECT_FLOAT_EQ(matrix.matrix.m[14], -7);
    SetProgramMatrix(0, math::MatrixIdentity());
    ASSERT_TRUE(GetProgramMatrix(0, matrix));
    EXPECT_FLOAT_EQ(matrix.matrix.m[14], 0);
    clearProgramEnvironment();
}

}  // namespace
}  // namespace kx::render
