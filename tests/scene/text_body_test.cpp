// TGLText as a body: the generation frame over the text geometry of a pinned font (DejaVu Sans of
// fonts-dejavu-core), its identity, bounds, normals, properties and clone.
#include "scene/text_body.h"

#include "render/gl/gl_entry_points.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kx::scene {
namespace {

using math::TVec3f;

// Builds TGLText bodies and reads them back through their primitive accessors, without drawing.
// The fixture skips when the font file is absent, resolves the GL entry points before a test and
// clears them afterwards, so bodies must be generated within that span. make() returns a raw
// pointer that the caller has to own. Generation happens in the constructor and again in
// MakeGLTextBody; assigning a property in between leaves the existing primitives alone.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextBodyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        render::gl::resolveEntryPoints(nullptr);  // the tessellator: GLU alone, no context
    }
    // Runs even after SetUp has skipped, so clearing also happens when nothing was resolved.
    void TearDown() override { render::gl::clearEntryPoints(); }

    static TGLText* make(const std::string& text, bool lines = false, float extrusion = 0.3f) {
        return new TGLText(kDejaVuSans, 0.05f, extrusion, 0, 0, 0, 0, 0, 0, text, lines);
    }
};

TEST_F(TextBodyTest, TextGivesTwoPrimitivesPerLetterFromZeroBackToTheExtrusion) {
    struct Case {
        const char* text;
        bool lines;
        std::vector<std::int32_t> modes;
    };
    // The modes are OpenGL's: 1 is GL_LINES, 4 GL_TRIANGLES, 7 GL_QUADS. A solid letter gives its
    // faces, then its walls; the space in "i i" adds nothing, so three characters give four
    // primitives.
    for (const Case& c : {Case{"Quilm", false, {4, 7, 4, 7, 4, 7, 4, 7, 4, 7}}, Case{"i i", false, {4, 7, 4, 7}},
                          Case{"Quilm", true, {1, 1, 1, 1, 1}}, Case{"", false, {}}}) {
        std::unique_ptr<TGLText> body(make(c.text, c.lines));
        EXPECT_EQ(body->GetIdentity(), kGLTextIdentity);
        EXPECT_EQ(body->GetName(), "Text");
        std::vector<std::int32_t> modes;
        for (std::int32_t p = 0; p < body->GetPrimitives(); ++p) modes.push_back(body->GetPrimitiveMode(p));
        EXPECT_EQ(modes, c.modes) << c.text;
    }
    std::unique_ptr<TGLText> solid(make("Quilm"));
    EXPECT_FLOAT_EQ(solid->Min.z, -0.3f);
    EXPECT_FLOAT_EQ(solid->Max.z, 0.0f);
    EXPECT_GT(solid->Max.x, 2.8f);  // the ink of m ends just before the five advances (2.95 em)
    EXPECT_LT(solid->Max.x, 2.95f);
    std::unique_ptr<TGLText> outline(make("Quilm", true));
    EXPECT_FLOAT_EQ(outline->Min.z, 0.0f);
}

TEST_F(TextBodyTest, TheStandardTextIsFiveSolidLettersOfTheFaceFontconfigChoosesForArial) {
    TGLText standard;
    EXPECT_EQ(standard.Font, "Arial");
    EXPECT_EQ(standard.Text, "Quilm");
    EXPECT_EQ(standard.GetPrimitives(), 10);
    EXPECT_FLOAT_EQ(standard.Min.z, -0.3f);
    EXPECT_FLOAT_EQ(standard.Max.z, 0.0f);
}

TEST_F(TextBodyTest, FacesGetFlatNormalsOutOfTheLetters) {
    std::unique_ptr<TGLText> body(make("l"));
    int front = 0, back = 0;
    for (std::int32_t v = 0; v < body->GetPrimitiveVerts(0); ++v) {
        TVec3f p, n;
        body->GetPrimitiveVert(0, v, p);
        body->GetPrimitiveNorm(0, v, n);
        // A vertex counts at z 0 with a normal towards +z, or behind it with one towards -z. A
        // normal tilted by smoothing would match neither and break the sum below.
        if (p.z == 0 && n.z > 0.99f) ++front;
        if (p.z < 0 && n.z < -0.99f) ++back;
    }
    EXPECT_GT(front, 0);
    EXPECT_EQ(front + back, body->GetPrimitiveVerts(0));
}

TEST_F(TextBodyTest, PropertiesRegenerateOnlyWhenAskedAndClonesKeepThem) {
    std::unique_ptr<TGLText> body(make("Q"));
    body->Text = "Qu";
    body->Extrusion = 1;
    // Still the faces and walls of Q alone; u adds its two after the call below.
    EXPECT_EQ(body->GetPrimitives(), 2);
    body->MakeGLTextBody();
    EXPECT_EQ(body->GetPrimitives(), 4);
    EXPECT_FLOAT_EQ(body->Min.z, -1.0f);
    std::unique_ptr<TBody> clone(body->Clone());
    auto* text = dynamic_cast<TGLText*>(clone.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, "Qu");
    EXPECT_EQ(text->Font, kDejaVuSans);
    EXPECT_TRUE(clone->IsSameAs(body.get(), false));
}

TEST_F(TextBodyTest, AFontThatCannotBeOpenedRaisesAndLeavesTheBody) {
    std::unique_ptr<TGLText> body(make("Q"));
    const std::string broken = std::filesystem::temp_directory_path() / "not_a_font.ttf";
    { std::ofstream(broken) << "not a font"; }
    // The block above has closed the stream, so the text is in the file before the font is opened.
    body->Font = broken;
    EXPECT_THROW(body->MakeGLTextBody(), std::runtime_error);
    EXPECT_EQ(body->GetPrimitives(), 2);
}

}  // namespace
}  // namespace kx::scene
