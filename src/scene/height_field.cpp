/*
 * Builds the body of a height field from grid parameters that the setters merely store.
 * MakeHeightFieldBody does the work inside the generate callback: it prepares the texts, compiles
 * them once, and hands addGridStrip a vertex function for each strip. That function writes the
 * grid point into the shared expression variables X and Y before it evaluates, so the order of
 * those steps matters. With an image loaded, the texts become weights for its texels instead of
 * direct values.
 */
#include "scene/height_field.h"

#include "scene/body_factory.h"
#include "scene/expression.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

// Carries over parameters and image, but no generated geometry. A source of another class yields a
// plain TBody, not null.
TBody* cloneHeightField(const TBody& source) {
    const auto* h = dynamic_cast<const THeightField*>(&source);
    if (h == nullptr) return new TBody();
    auto* clone = new THeightField(h->XStart, h->XEnd, h->YStart, h->YEnd, h->XSteps, h->YSteps);
    clone->SetFunctions(h->ZFunc, h->RFunc, h->GFunc, h->BFunc, h->SFunc, h->TFunc);
    clone->image = h->image;
    return clone;
}

// Exists for its initializer, which registers the clone function at static initialization.
[[maybe_unused]] const bool registered = registerBodyClass(kHeightFieldIdentity, cloneHeightField);

float ofByte(std::uint8_t value) {
    return static_cast<float>(value) / 255;
}

}  // namespace

THeightField::THeightField() {
    Identity = kHeightFieldIdentity;
    SetName("HeightField");
}

THeightField::THeightField(float xStart, float xEnd, float yStart, float yEnd, std::int32_t xSteps,
                           std::int32_t ySteps)
    : THeightField() {
    // The steps are stored unclamped here; MakeHeightFieldBody raises them before dividing by
    // them.
    ZFunc = RFunc = GFunc = BFunc = SFunc = TFunc = "";
    XStart = xStart;
    XEnd = xEnd;
    YStart = yStart;
    YEnd = yEnd;
    XSteps = xSteps;
    YSteps = ySteps;
}

void THeightField::SetDimensions(float xStart, float xEnd, float yStart, float yEnd, std::int32_t xSteps,
                                 std::int32_t ySteps) {
    XStart = xStart;
    XEnd = xEnd;
    YStart = yStart;
    YEnd = yEnd;
    XSteps = std::max(xSteps, 1);
    YSteps = std::max(ySteps, 1);
}

void THeightField::SetFunctions(const std::string& z, const std::string& r, const std::string& g,
                                const std::string& b, const std::string& s, const std::string& t) {
    ZFunc = z;
    RFunc = r;
    GFunc = g;
    BFunc = b;
    SFunc = s;
    TFunc = t;
}

void THeightField::LoadImage(std::string_view fileName, const core::AssetReader& assets) {
    image = loadTga(fileName, assets);
}

void THeightField::MakeHeightFieldBody() {
    generate([&](TPolyLists& lists) {
        // Repeated here because the fields are public and the constructor does not clamp; both
        // steps are divisors below.
        XSteps = std::max(XSteps, 1);
        YSteps = std::max(YSteps, 1);
        // The prepared texts replace the members, so the original spelling is gone after the first
        // generation.
        for (std::string* text : {&ZFunc, &RFunc, &GFunc, &BFunc, &SFunc, &TFunc})
            *text = PrepareExpression(*text);
        const Expression z(ZFunc), r(RFunc), g(GFunc), b(BFunc), s(SFunc), t(TFunc);
        double& x = *expressionVariable('X');
        double& y = *expressionVariable('Y');
        const auto vertex = [&](std::int32_t j, std::int32_t row) {
            PolyVertex v;
            const float px = XStart + (XEnd - XStart) * static_cast<float>(j) / static_cast<float>(XSteps);
            const float py = YStart + (YEnd - YStart) * static_cast<float>(row) / static_cast<float>(YSteps);
            x = px;
            y = py;
            if (!image) {
                const double height = z.evaluate(), red = r.evaluate(), green = g.evaluate(),
                             blue = b.evaluate();
                const double s0 = s.evaluate(), t0 = t.evaluate();
                v.Position = {px, py, static_cast<float>(height)};
                v.Color = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1};
                v.TexCoord = {static_cast<float>(s0), static_cast<float>(t0), 0, 1};
                return v;
            }
            // Dividing by XSteps + 1 keeps j = XSteps inside the image: width 256 and 10 steps
            // give 10 * 256 / 11 = column 232. The 64-bit product avoids overflow.
            const std::int32_t column =
                static_cast<std::int32_t>(static_cast<std::int64_t>(j) * image->width / (XSteps + 1));
            const std::int32_t line =
                static_cast<std::int32_t>(static_cast<std::int64_t>(row) * image->height / (YSteps + 1));
            const std::uint8_t* texel = image->texel(column, line);
            const double wR = r.evaluate(), wG = g.evaluate(), wB = b.evaluate(), wZ = z.evaluate();
            // All four texts act as weights here, ZFunc on the fourth byte. Weights 2, 0, 0, 0 on
            // a texel whose first byte is 255 give height 2, while the vertex colour stays
            // unweighted.
            const double height =
                wR * ofByte(texel[0]) + wG * ofByte(texel[1]) + wB * ofByte(texel[2]) + wZ * ofByte(texel[3]);
            v.Position = {px, py, static_cast<float>(height)};
            v.Color = {ofByte(texel[0]), ofByte(texel[1]), ofByte(texel[2]), 1};
            // SFunc and TFunc are not evaluated with an image, which is stretched once over the
            // grid.
            v.TexCoord = {static_cast<float>(j) / static_cast<float>(XSteps),
                          static_cast<float>(row) / static_cast<float>(YSteps), 0, 1};
            return v;
        };
        for (std::int32_t i = 0; i < YSteps; ++i)
            addGridStrip(lists, XSteps, i, vertex);
    });
}

}  // namespace kx::scene
