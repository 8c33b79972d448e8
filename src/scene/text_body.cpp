/*
 * Keeps a body's text parameters and its polygons in step. Construction or SetDimensions stores
 * the parameters, then rebuilds the geometry: glyph outlines are read first and handed to the
 * body's generate step afterwards. A clone function is registered during static initialization
 * under the identity that both constructors assign.
 */
#include "scene/text_body.h"

#include "scene/body_factory.h"
#include "scene/poly_lists.h"

namespace kx::scene {
namespace {

// The copy is built from the eleven parameters, so its polygons are made afresh and the font must
// still open. A source of another class gives a plain TBody. The caller receives a raw pointer
// from new.
TBody* cloneText(const TBody& source) {
    const auto* t = dynamic_cast<const TGLText*>(&source);
    if (t == nullptr) return new TBody();
    return new TGLText(t->Font, t->Deviation, t->Extrusion, t->Escapement, t->Baseline, t->Weight, t->Italic,
                       t->Underline, t->Strikeout, t->Text, t->Lines);
}

[[maybe_unused]] const bool registered = registerBodyClass(kGLTextIdentity, cloneText);

}  // namespace

TGLText::TGLText() {
    Identity = kGLTextIdentity;
    SetName("Text");
    MakeGLTextBody();
}

TGLText::TGLText(const std::string& font, float deviation, float extrusion, float escapement, float baseline,
                 float weight, std::int32_t italic, std::int32_t underline, std::int32_t strikeout,
                 const std::string& text, bool lines) {
    Identity = kGLTextIdentity;
    SetName("Text");
    SetDimensions(font, deviation, extrusion, escapement, baseline, weight, italic, underline, strikeout, text, lines);
}

void TGLText::SetDimensions(const std::string& font, float deviation, float extrusion, float escapement,
                            float baseline, float weight, std::int32_t italic, std::int32_t underline,
                            std::int32_t strikeout, const std::string& text, bool lines) {
    Font = font;
    Deviation = deviation;
    Extrusion = extrusion;
    Escapement = escapement;
    Baseline = baseline;
    Weight = weight;
    Italic = italic;
    Underline = underline;
    Strikeout = strikeout;
    Text = text;
    Lines = lines;
    // Must come last, because parameters() reads the fields assigned above.
    MakeGLTextBody();
}

TextParameters TGLText::parameters() const {
    return {Font, Deviation, Extrusion, Escapement, Baseline, Weight, Italic != 0, Underline != 0, Strikeout != 0, Lines};
}

void TGLText::MakeGLTextBody() {
    // The outlines are read before anything changes, so a font that cannot be opened leaves the
    // body as it was.
    const std::vector<TextGlyph> glyphs = buildTextGlyphs(parameters(), Text);
    // The second callback is needed because appendTextPolygons writes the normal (0, 0, 1) for
    // back faces and walls too.
    generate([&](TPolyLists& lists) { appendTextPolygons(glyphs, lists); }, [this] { ComputeFlatNormalVectors(); });
}

}  // namespace kx::scene
