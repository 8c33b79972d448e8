/*
 * Checks how the version and extension strings of a driver are turned into capability flags. The
 * strings are passed in as plain text, so no GL context is needed and odd or empty ones can be
 * tried as well. Two tables of cases drive the parameterized tests, one for version strings and
 * one for extension lists, and single tests cover the number parsing, the GLU version and the
 * extension flags.
 */
#include "render/gl/gl_capabilities.h"

#include <gtest/gtest.h>

namespace kx::render::gl {
namespace {

struct VersionCase {
    const char* version;
    bool gl11, gl12, gl13, gl14, gl15;
};

class GLVersionFlagsTest : public ::testing::TestWithParam<VersionCase> {};

// `gl10` is expected in every case, even for a string without any version, so it is the floor that
// unreadable input falls back to.
TEST_P(GLVersionFlagsTest, SetsEveryFlagUpToTheReportedVersion) {
    const VersionCase& c = GetParam();
    GLCapabilities caps = detectCapabilities(c.version, "", "");
    EXPECT_TRUE(caps.gl10);
    EXPECT_EQ(caps.gl11, c.gl11);
    EXPECT_EQ(caps.gl12, c.gl12);
    EXPECT_EQ(caps.gl13, c.gl13);
    EXPECT_EQ(caps.gl14, c.gl14);
    EXPECT_EQ(caps.gl15, c.gl15);
}

// The major number has to count before the minor: 2.1 has a minor below 5 and still sets `gl15`. A
// number missing on either side of the dot, as in "version .5" and "1.", leaves all the later
// flags off.
INSTANTIATE_TEST_SUITE_P(Versions, GLVersionFlagsTest,
                         ::testing::Values(VersionCase{"1.5.0 NVIDIA 53.03", true, true, true, true, true},
                                           VersionCase{"1.2", true, true, false, false, false},
                                           VersionCase{"2.1 Mesa 7.0", true, true, true, true, true},
                                           VersionCase{"4.5 (Compatibility Profile) Mesa 22.3.6", true, true,
                                                       true, true, true},
                                           VersionCase{"1.1.0", true, false, false, false, false},
                                           VersionCase{"version .5", false, false, false, false, false},
                                           VersionCase{"1.", false, false, false, false, false},
                                           VersionCase{"no digits", false, false, false, false, false},
                                           VersionCase{"", false, false, false, false, false}));

// Both numbers have more than one digit here: taking only the digit on each side of the dot would
// give 0 and 1 instead of 10 and 12. Text before the number and a second dot after it are ignored.
TEST(GLVersionTest, ReadsWholeNumbersAroundTheFirstDot) {
    GLVersion v = parseGLVersion("OpenGL ES 10.12.1");
    EXPECT_EQ(v.major, 10);
    EXPECT_EQ(v.minor, 12);
    GLVersion glu = detectCapabilities("", "", "1.3").glu;
    EXPECT_EQ(glu.major, 1);
    EXPECT_EQ(glu.minor, 3);
}

struct ExtensionCase {
    const char* extensions;
    bool found;
};

class ExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTest, MatchesOnlyTheWholeName) {
    EXPECT_EQ(hasExtension(GetParam().extensions, "GL_ARB_vertex_program"), GetParam().found)
        << GetParam().extensions;
}

// The near misses put extra characters before or after the name, so a plain substring search would
// fail them. A trailing space must not matter.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExtensionTest,
    ::testing::Values(
        ExtensionCase{"GL_ARB_vertex_program", true},
        ExtensionCase{"GL_EXT_abgr GL_ARB_vertex_program GL_ARB_vertex_shader", true},
        ExtensionCase{"GL_ARB_vertex_program ", true}, ExtensionCase{"GL_ARB_vertex_programX", false},
        ExtensionCase{"GL_ARB_vertex_program_two", false}, ExtensionCase{"GL_ARB_vertex_program2", false},
        ExtensionCase{"XGL_ARB_vertex_program", false},
        // The longer name first must not hide the real one further on.
        ExtensionCase{"GL_ARB_vertex_program_two GL_ARB_vertex_program", true}, ExtensionCase{"", false}));

// One of the two extensions is listed and the other is not, so a flag that is set regardless of
// the list, or from the wrong name, is caught.
TEST(ExtensionFlagsTest, DetectsBothProgramExtensions) {
    GLCapabilities caps = detectCapabilities("1.5", "GL_ARB_shader_objects GL_ARB_multitexture", "");
    EXPECT_TRUE(caps.arbShaderObjects);
    EXPECT_FALSE(caps.arbVertexProgram);
}

}  // namespace
}  // namespace kx::render::gl
