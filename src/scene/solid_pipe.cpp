/*
 * Makes a pipe out of two separately revolved walls. Both constructors reach MakePipeBody,
 * directly or through SetDimensions; it revolves an inner and an outer Wall into lists of their
 * own, copies their strips into the body's lists, then reads the walls again to join them with
 * caps and wall faces. The two walls share slices, stacks and sweep, so equal (ring, step) places
 * lie opposite each other. The fields are public, and after a direct change MakePipeBody has to be
 * called for the mesh to follow.
 */
#include "scene/solid_pipe.h"

#include <cmath>

#include "scene/body_factory.h"
#include "scene/primitive_topology.h"
#include "scene/solid_profile.h"

namespace kx::scene {

namespace {

// Passes on the parameters, not the mesh: the constructor builds the polygons anew. The arguments
// are positional, so a new constructor parameter needs its field here in the same place. A source
// that is not a TPipe gives a plain TBody.
TBody* clonePipe(const TBody& source) {
    const auto* p = dynamic_cast<const TPipe*>(&source);
    if (p == nullptr) return new TBody();
    return new TPipe(p->BaseIRad, p->BaseORad, p->TopIRad, p->TopORad, p->Height, p->StartAngle,
                     p->SweepAngle, p->Exponent1, p->Exponent2, p->Slices, p->Stacks, p->Top, p->Bottom,
                     p->Close1, p->Close2);
}

// The initialiser is there for its side effect, tying kPipeIdentity to clonePipe; nothing reads
// the value, hence the attribute.
[[maybe_unused]] const bool registered = registerBodyClass(kPipeIdentity, clonePipe);

// One wall revolved: ring i (0 at z = height) at longitude step m of the strips (m = 0 the end
// of the sweep, m = slices its start).
class Wall {
  public:
    Wall(float topRad, float baseRad, float height, std::int32_t slices, std::int32_t stacks,
         const RevolveOptions& options)
        : stacks_(stacks) {
        std::vector<math::TVec2f> rings;
        // With stacks = 5, topRad = 1 and baseRad = 2, ring 1 has the radius 1.2 and z = 0.8 ·
        // height. stacks must be positive, since 0 would make f = 0 / 0.
        for (std::int32_t i = 0; i <= stacks; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(stacks);
            rings.push_back({topRad + (baseRad - topRad) * f,
                             height * static_cast<float>(stacks - i) / static_cast<float>(stacks)});
        }
        RevolveProfile(lists_, rings, slices, stacks, options);
    }

    std::vector<Polygon>& strips() { return lists_.Polys; }

    // Position and texture coordinate of a ring vertex, as the caps and wall faces take them.
    PolyVertex at(std::int32_t ring, std::int32_t m) const {
        // Strip i holds ring i at its even vertices and ring i + 1 at its odd ones, so the last
        // ring has no strip of its own and is read from the odd side of the strip before it. With
        // stacks = 5, at(5, 2) is vertex 5 of strip 4.
        const bool last = ring == stacks_;
        const PolyVertex& v = lists_.Polys[static_cast<std::size_t>(last ? ring - 1 : ring)]
                                  .Vertices[static_cast<std::size_t>(2 * m + (last ? 1 : 0))];
        // The wall's normal is left behind, because caps and wall faces stand at an angle to the
        // wall.
        PolyVertex copy;
        copy.Position = v.Position;
        copy.TexCoord = v.TexCoord;
        return copy;
    }

  private:
    std::int32_t stacks_;
    TPolyLists lists_;
};

// A quad strip pairing a vertex of one wall with the same vertex of the other, at the (ring,
// step) places given in strip order.
void addPairedStrip(TPolyLists& lists, const Wall& first, const Wall& second,
                    const std::vector<std::pair<std::int32_t, std::int32_t>>& places) {
    std::vector<PolyVertex> strip;
    for (const auto& [ring, m] : places) {
        strip.push_back(first.at(ring, m));
        strip.push_back(second.at(ring, m));
    }
    lists.addPolygon(kQuadStrip, std::move(strip));
}

// The steps of one ring in strip order, for a cap.
std::vector<std::pair<std::int32_t, std::int32_t>> alongRing(std::int32_t ring, std::int32_t slices) {
    std::vector<std::pair<std::int32_t, std::int32_t>> places;
    for (std::int32_t m = 0; m <= slices; ++m)
        places.emplace_back(ring, m);
    return places;
}

// The rings at one step from the top down, for a wall face.
std::vector<std::pair<std::int32_t, std::int32_t>> downWall(std::int32_t m, std::int32_t stacks) {
    std::vector<std::pair<std::int32_t, std::int32_t>> places;
    for (std::int32_t ring = 0; ring <= stacks; ++ring)
        places.emplace_back(ring, m);
    return places;
}

}  // namespace

TPipe::TPipe() {
    Identity = kPipeIdentity;
    SetName("Pipe");
    MakePipeBody();
}

TPipe::TPipe(float baseIRad, float baseORad, float topIRad, float topORad, float height, float startAngle,
             float sweepAngle, float exponent1, float exponent2, std::int32_t slices, std::int32_t stacks,
             bool top, bool bottom, bool close1, bool close2) {
    Identity = kPipeIdentity;
    SetName("Pipe");
    SetDimensions(baseIRad, baseORad, topIRad, topORad, height, startAngle, sweepAngle, exponent1, exponent2,
                  slices, stacks, top, bottom, close1, close2);
}

void TPipe::SetDimensions(float baseIRad, float baseORad, float topIRad, float topORad, float height,
                          float startAngle, float sweepAngle, float exponent1, float exponent2,
                          std::int32_t slices, std::int32_t stacks, bool top, bool bottom, bool close1,
                          bool close2) {
    BaseIRad = baseIRad;
    BaseORad = baseORad;
    TopIRad = topIRad;
    TopORad = topORad;
    Height = height;
    StartAngle = startAngle;
    SweepAngle = sweepAngle;
    Exponent1 = std::fabs(exponent1);
    Exponent2 = std::fabs(exponent2);
    // Fewer than three slices enclose no area over a full turn, and zero stacks would divide by
    // zero in Wall.
    Slices = std::max(slices, 3);
    Stacks = std::max(stacks, 1);
    Top = top;
    Bottom = bottom;
    Close1 = close1;
    Close2 = close2;
    MakePipeBody();
}

void TPipe::MakePipeBody() {
    // Repeats the lower bound for counts written straight to the public fields, which bypass
    // SetDimensions. Without strips, Wall::at would index an empty list.
    if (Slices <= 0 || Stacks <= 0) return;
    generate(
        [&](TPolyLists& lists) {
            Wall inner(TopIRad, BaseIRad, Height, Slices, Stacks, {StartAngle, SweepAngle, Exponent1});
            Wall outer(TopORad, BaseORad, Height, Slices, Stacks, {StartAngle, SweepAngle, Exponent2});
            for (const Polygon& strip : outer.strips())
                lists.addPolygon(strip.Mode, strip.Vertices);
            for (const Polygon& strip : inner.strips()) {
                lists.addPolygon(strip.Mode, strip.Vertices);
                // Only the copy in lists is flipped, so inner.at() below still finds the vertex
                // order it counts on. The index means the polygon just added, so these two calls
                // must stay together.
                lists.PolyInvertOrientation(lists.polyCount() - 1);
            }
            if (Top) {
                if (TopIRad != 0) {
                    // Rising m goes back in longitude, which is counter-clockwise seen from +Z.
                    // Taking inner before outer therefore turns the top cap upwards for a positive
                    // sweep; the bottom cap swaps the two walls, and its fan runs m downwards, to
                    // face the other way.
                    addPairedStrip(lists, inner, outer, alongRing(0, Slices));
                } else {  // a disc: the inner wall's first vertex lies on the axis
                    std::vector<PolyVertex> fan{inner.at(0, 0)};
                    for (std::int32_t m = 0; m <= Slices; ++m)
                        fan.push_back(outer.at(0, m));
                    lists.addPolygon(kTriangleFan, std::move(fan));
                }
            }
            if (Bottom) {
                if (BaseIRad != 0) {
                    addPairedStrip(lists, outer, inner, alongRing(Stacks, Slices));
                } else {
                    std::vector<PolyVertex> fan{inner.at(Stacks, 0)};
                    for (std::int32_t m = Slices; m >= 0; --m)
                        fan.push_back(outer.at(Stacks, m));
                    lists.addPolygon(kTriangleFan, std::move(fan));
                }
            }
            if (Close1) addPairedStrip(lists, outer, inner, downWall(0, Stacks));
            if (Close2) addPairedStrip(lists, inner, outer, downWall(Slices, Stacks));
        },
        [&] { ComputeFlatNormalVectors(); });
}

}  // namespace kx::scene
