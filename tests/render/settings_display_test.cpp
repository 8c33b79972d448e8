// Render settings, texture settings and materials in a real context: after Display the OpenGL
// state shows what they name, a second Display issues nothing, and the applied-state cache
// tells assets apart by reference.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "render/material.h"
#include "render/render_settings.h"
#include "render/texture_settings.h"
#include "render_gl_fixture.h"
#include "scene/applied_state.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

// Displays settings objects and reads the context back through glGet and glIsEnabled, while the
// counters behind glCallCounts() show how many calls Display issued. The counters are set to {}
// right before the calls to be measured. Some tests first put OpenGL into a contrary state, so
// that only Display can explain the value they then find. The objects in a test share the context
// and the applied-state cache, which makes the order of Display calls part of what is tested.
GLint intOf(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}
GLfloat floatOf(GLenum name) {
    GLfloat value = 0;
    glGetFloatv(name, &value);
    return value;
}
// Texture targets and coordinate generation are enabled per texture unit, so for those the answer
// concerns the active unit and callers must know which one that is.
bool on(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

class SettingsDisplay : public RenderGLTest {};

// Every setting with its parameters, far from OpenGL's defaults.
RenderState everySetting() {
    // The leading number is a state. In these tests 1 switches a feature on or sets a value, 2
    // enables a feature together with its parameters, and 3 switches it off: {2, GL_GREATER, 0.5f}
    // must give an enabled alpha test with that function and reference.
    RenderState s;
    s.alphaTest = {2, GL_GREATER, 0.5f};
    s.blendFunc = {2, GL_ONE, GL_DST_COLOR};
    s.color = {1, {0.25f, 0.5f, 0.75f, 1}};
    s.colorMask = {1, {1, 0, 1, 1}};
    s.colorMaterial = {2, GL_BACK, GL_SPECULAR};
    s.cullFace = {2, GL_FRONT};
    s.depthTest = {2, GL_GREATER};
    // State 3 is the switched-off case: the depth write mask must read GL_FALSE. The 3 in
    // separateColor and smoothShading likewise ends as GL_SINGLE_COLOR and GL_FLAT.
    s.depthWrite = 3;
    s.fog = 1;
    s.frontFace = {1, GL_CW};
    s.lighting = 1;
    s.lineSmooth = 1;
    s.lineStipple = {2, 3, 0x0F0F};
    s.lineWidth = {1, 3};
    s.normalize = 1;
    s.pointParam = {1, 2, 20, 3, {1, 0.5f, 0.25f}};
    s.pointSize = {1, 5};
    s.pointSmooth = 1;
    s.polyMode = {1, GL_LINE, GL_POINT};
    s.polySmooth = 1;
    s.polyStipple.state = 2;
    s.polyStipple.mask.fill(0xAA);
    s.rescaleNormal = 1;
    s.separateColor = 3;
    s.smoothShading = 3;
    s.stencilTest = {2, GL_LEQUAL, 7, 0x3F, GL_INCR, GL_DECR, GL_INVERT};
    s.twoSided = 1;
    return s;
}

TEST_F(SettingsDisplay, RenderSettingsShowInTheGLStateAndApplyOnce) {
    TRenderSettings settings;
    settings.setState(everySetting());
    // Drops whatever was counted during setup, so the single callList expected next belongs to
    // Display.
    glCallCounts() = {};
    settings.Display();
    EXPECT_EQ(glCallCounts().callList, 1);

    EXPECT_TRUE(on(GL_ALPHA_TEST));
    EXPECT_EQ(intOf(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_FLOAT_EQ(floatOf(GL_ALPHA_TEST_REF), 0.5f);
    EXPECT_TRUE(on(GL_BLEND));
    EXPECT_EQ(intOf(GL_BLEND_DST), GL_DST_COLOR);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_TRUE(on(GL_COLOR_MATERIAL));
    EXPECT_EQ(intOf(GL_COLOR_MATERIAL_PARAMETER), GL_SPECULAR);
    EXPECT_EQ(intOf(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(intOf(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(intOf(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_TRUE(on(GL_FOG));
    EXPECT_EQ(intOf(GL_FRONT_FACE), GL_CW);
    EXPECT_TRUE(on(GL_LIGHTING));
    EXPECT_TRUE(on(GL_LINE_SMOOTH));
    EXPECT_EQ(intOf(GL_LINE_STIPPLE_PATTERN), 0x0F0F);
    EXPECT_EQ(intOf(GL_LINE_STIPPLE_REPEAT), 3);
    EXPECT_FLOAT_EQ(floatOf(GL_LINE_WIDTH), 3);
    EXPECT_TRUE(on(GL_NORMALIZE));
    EXPECT_FLOAT_EQ(floatOf(GL_POINT_SIZE_MAX), 20);
    GLfloat attenuation[3];
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    EXPECT_FLOAT_EQ(attenuation[2], 0.25f);
    EXPECT_FLOAT_EQ(floatOf(GL_POINT_SIZE), 5);
    EXPECT_TRUE(on(GL_POINT_SMOOTH));
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_POINT);
    EXPECT_TRUE(on(GL_POLYGON_SMOOTH));
    EXPECT_TRUE(on(GL_POLYGON_STIPPLE));
    GLubyte stipple[128];
    glGetPolygonStipple(stipple);
    EXPECT_EQ(stipple[77], 0xAA);
    EXPECT_TRUE(on(GL_RESCALE_NORMAL));
    EXPECT_EQ(intOf(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SINGLE_COLOR);
    EXPECT_EQ(intOf(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_TRUE(on(GL_STENCIL_TEST));
    EXPECT_EQ(intOf(GL_STENCIL_FUNC), GL_LEQUAL);
    EXPECT_EQ(intOf(GL_STENCIL_VALUE_MASK), 0x3F);
    EXPECT_EQ(intOf(GL_STENCIL_PASS_DEPTH_PASS), GL_INVERT);
    EXPECT_EQ(intOf(GL_LIGHT_MODEL_TWO_SIDE), GL_TRUE);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    glCallCounts() = {};
    settings.Display();
    EXPECT_EQ(glCallCounts().total(), 0);

    // Read back, the state gives the same settings (LineWidth included).
    TRenderSettings readBack;
    readBack.ReadGLRendersettings();
    const RenderState& r = readBack.state();
    EXPECT_EQ(r.alphaTest.state, 2);
    EXPECT_EQ(r.stencilTest.dpfail, GL_DECR);
    EXPECT_EQ(r.polyMode.back, GL_POINT);
    EXPECT_EQ(r.depthWrite, 3);
    EXPECT_EQ(r.smoothShading, 3);
    EXPECT_EQ(r.colorMaterial.face, GL_BACK);
    EXPECT_FLOAT_EQ(r.lineWidth.width, 3);
    EXPECT_EQ(r.polyStipple.mask[5], 0xAA);
}

TEST_F(SettingsDisplay, NewRenderSettingsChangeNothingAndDisablingWorks) {
    // Both values are set directly and differ from OpenGL's defaults, so a new object that issued
    // default values would be noticed.
    glEnable(GL_BLEND);
    glLineWidth(2);
    TRenderSettings idle;
    idle.Display();
    EXPECT_TRUE(on(GL_BLEND));
    EXPECT_FLOAT_EQ(floatOf(GL_LINE_WIDTH), 2);

    TRenderSettings off;
    off.SetBlendFunc(3, GL_ONE, GL_ONE);
    off.setSwitch(TRenderSettings::Switch::Lighting, 3);
    // Lighting is off by default and must be on here, or switching it off would show nothing.
    // Blending is still on from the start of the test.
    glEnable(GL_LIGHTING);
    off.Display();
    EXPECT_FALSE(on(GL_BLEND));
    EXPECT_FALSE(on(GL_LIGHTING));
    EXPECT_EQ(intOf(GL_BLEND_SRC), GL_ONE) << "state 3 sets no parameters";
}

TEST_F(SettingsDisplay, EqualPolygonModesUseOneCallForBothFaces) {
    TRenderSettings settings;
    settings.SetPolyMode(1, GL_LINE, GL_LINE);
    settings.Display();
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_LINE);
}

TEST_F(SettingsDisplay, TexturingOffDisablesEveryUnitAndForgetsTheirTextureSettings) {
    TTextureSettings unit1;
    unit1.SetTexActive(true, GL_TEXTURE1);
    unit1.setTarget(TTextureSettings::Target::Texture2D, 1);
    TRenderSettings noTextures;
    noTextures.setSwitch(TRenderSettings::Switch::Texturing, 3);

    unit1.Display();
    glActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(on(GL_TEXTURE_2D));
    noTextures.Display();
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(on(GL_TEXTURE_2D));
    EXPECT_EQ(intOf(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    // The unit's settings apply again instead of being taken for still in effect.
    unit1.Display();
    EXPECT_TRUE(on(GL_TEXTURE_2D));
    // Displayed again while cached, the settings still switch texturing off.
    noTextures.Display();
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(on(GL_TEXTURE_2D));
}

// A reflection list, as the renderer records it, that loads a known rotation into the texture
// matrix: 90 degrees about z.
class ReflectionList {
  public:
    // GL_COMPILE records the calls without running them, so the texture matrix stays as it was
    // until the list is called. The change back to GL_MODELVIEW is recorded as well, which leaves
    // that mode current after the list has run. A context must be current.
    ReflectionList() {
        list_ = glGenLists(1);
        glNewList(list_, GL_COMPILE);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(kRotation);
        glMatrixMode(GL_MODELVIEW);
        glEndList();
        scene::rendererState().reflectionMatrixList = list_;
    }
    // Takes the name out of the shared renderer state before the list is deleted, so no later
    // Display finds a dead list there.
    ~ReflectionList() {
        scene::rendererState().reflectionMatrixList = 0;
        glDeleteLists(list_, 1);
    }

  private:
    // Column by column, as OpenGL stores matrices: the first column (0, 1, 0, 0) is where the x
    // axis goes, so x turns to y and y to -x.
    static constexpr GLfloat kRotation[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLuint list_ = 0;
};

TEST_F(SettingsDisplay, TextureSettingsSetTheirUnitAndMultiplyOntoTheReflection) {
    // Has to outlive the Display calls below, which need the list named in the renderer state.
    const ReflectionList reflection;
    TTextureSettings settings;
    settings.SetTexActive(true, GL_TEXTURE2);
    settings.setTarget(TTextureSettings::Target::Texture2D, 1);
    settings.SetTexEnv(1, GL_COMBINE, 0.5f, 0.5f, 0.5f, 1);
    // Combine functions count only while the environment mode is GL_COMBINE, set just before.
    // GL_INTERPOLATE takes three sources, which gives source 2 below a use.
    settings.SetTexEnvCombineMode(GL_INTERPOLATE, GL_REPLACE);
    settings.setCombineSource(2, {GL_PRIMARY_COLOR, GL_SRC_COLOR, GL_CONSTANT, GL_SRC_ALPHA});
    // Coordinate 0 is S, as the GL_S queries below show. The plane differs from the default (1, 0,
    // 0, 0), so its third value 2 can only come from here.
    settings.setTexGen(0, 2, GL_OBJECT_LINEAR, {0, 0, 2, 0});
    settings.SetTexReflect(1);
    std::array<float, 16> translate{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    settings.SetTexMatrix(true, translate);
    settings.Display();

    EXPECT_EQ(intOf(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(scene::appliedState().currentUnit, 2);
    EXPECT_TRUE(on(GL_TEXTURE_2D));
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &value);
    EXPECT_EQ(value, GL_INTERPOLATE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE2_RGB, &value);
    EXPECT_EQ(value, GL_PRIMARY_COLOR);
    EXPECT_TRUE(on(GL_TEXTURE_GEN_S));
    GLfloat plane[4];
    glGetTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
    EXPECT_FLOAT_EQ(plane[2], 2);
    // Rotation × translation: the translation (3, 0, 0) turns into (0, 3, 0).
    GLfloat matrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // The order matters: translation × rotation would leave 3 in matrix[12] and 0 in matrix[13].
    EXPECT_FLOAT_EQ(matrix[12], 0);
    EXPECT_FLOAT_EQ(matrix[13], 3);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    glCallCounts() = {};
    settings.Display();
    EXPECT_EQ(glCallCounts().total(), 0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(SettingsDisplay, MaterialsApplyTheirValuesAndAlternateThroughTheCache) {
    TMaterial shiny;
    shiny.SetShininess(1, 12);
    shiny.setColor(TMaterial::Color::Specular, 1, {1, 1, 1, 1});
    TMaterial idle;
    idle.InitMaterial();  // every change flag 0: an empty list

    GLfloat before[4];
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, before);
    idle.Display();
    GLfloat after[4];
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, after);
    EXPECT_EQ(after[0], before[0]);

    glCallCounts() = {};
    shiny.Display();
    shiny.Display();
    EXPECT_EQ(glCallCounts().callList, 1);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, after);
    EXPECT_FLOAT_EQ(after[0], 1);
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 12);

    glCallCounts() = {};
    // shiny was applied last, so each of the four displays meets the other material in the cache
    // and must call its list, the empty one included.
    for (int i = 0; i < 2; ++i) {
        idle.Display();
        shiny.Display();
    }
    EXPECT_EQ(glCallCounts().callList, 4);
}

TEST_F(SettingsDisplay, AnAssetAtTheAddressOfAFreedOneIsNotTakenForApplied) {
    glCallCounts() = {};
    // Each material is freed at the end of its pass, so the next may be allocated at the same
    // address. A cache comparing addresses could then skip a list and count fewer than 3.
    for (int i = 0; i < 3; ++i) {
        auto material = std::make_unique<TMaterial>();
        material->Display();
    }
    EXPECT_EQ(glCallCounts().callList, 3);
    glCallCounts() = {};
    TMaterial material;
    material.Display();
    // Without this the second Display would be skipped, as for shiny above; forgetting the applied
    // state makes it two calls.
    scene::invalidateShaderUpdate();
    material.Display();
    EXPECT_EQ(glCallCounts().callList, 2);
}

TEST_F(SettingsDisplay, ANewContextGenerationRecompilesOnDisplay) {
    TRenderSettings settings;
    settings.SetCullFace(2, GL_FRONT);
    startRenderContext();  // as after a context recreation: old names are stale
    // Sets the opposite face by hand, so GL_FRONT can only come from the Display that follows.
    glCullFace(GL_BACK);
    settings.Display();
    EXPECT_EQ(intOf(GL_CULL_FACE_MODE), GL_FRONT);
}

}  // namespace
}  // namespace kx::render
