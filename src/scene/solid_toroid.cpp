/*
 * Sweeps a closed cross-section around the Z axis. MakeToroidBody lets ProfilePoints draw the
 * section as a full circle, moves it away from the axis and passes it to RevolveProfile, so each
 * strip is one segment of the section running along the sweep. The end fans are then gathered from
 * the first or last vertices of those strips. This relies on the strips being the first polygons
 * in the list, with the fans appended after them.
 */
#include "scene/solid_toroid.h"

#include <cmath>

#include "math/vector.h"
#include "scene/body_factory.h"
#include "scene/primitive_topology.h"
#include "scene/solid_profile.h"

namespace kx::scene {

namespace {

TBody* cloneToroid(const TBody& source) {
    const auto* t = dynamic_cast<const TToroid*>(&source);
    if (t == nullptr) return new TBody();
    return new TToroid(t->IRad, t->ORad, t->StartAngle, t->SweepAngle, t->Exponent1, t->Exponent2, t->Slices,
                       t->Stacks, t->Top, t->Bottom);
}

[[maybe_unused]] const bool registered = registerBodyClass(kToroidIdentity, cloneToroid);

// A fan closing the tube: the mean of the rim as its centre, all with the normal of the fan's
// vertices 0, slices / 2 and slices - 1.
void addEndFan(TPolyLists& lists, const std::vector<PolyVertex>& rim, std::int32_t slices) {
    // The centre is the mean of the rim, so it lies in the plane of the section and inside the
    // tube whatever the exponent.
    PolyVertex centre;
    centre.TexCoord = {0, 0, 0, 1};
    TVec3f sum{0, 0, 0};
    // The rim starts and ends at strip 0, so its vertices 1 to slices are every strip once.
    for (std::int32_t k = 1; k <= slices; ++k)
        sum = math::VectorAdd(sum, rim[static_cast<std::size_t>(k)].Position);
    centre.Position = math::VectorScale(sum, 1.0f / static_cast<float>(slices));
    std::vector<PolyVertex> fan{centre};
    for (const PolyVertex& v : rim) {
        // The strip's normal is not taken over, as the fan is flat and gets one normal of its own
        // below.
        PolyVertex copy;
        copy.Position = v.Position;
        copy.TexCoord = v.TexCoord;
        fan.push_back(copy);
    }
    // The two rim vertices are less than half a turn apart, which keeps the normal on the same
    // side for different counts. With slices = 10 they are fan vertices 5 and 9, four steps of 36
    // degrees. The minimum of 3 in SetDimensions keeps all three vertices distinct: 0, 1 and 2.
    const TVec3f normal = math::TriNormal(fan[0].Position, fan[static_cast<std::size_t>(slices / 2)].Position,
                                          fan[static_cast<std::size_t>(slices - 1)].Position);
    for (PolyVertex& v : fan)
        v.Normal = normal;
    lists.addPolygon(kTriangleFan, std::move(fan));
}

}  // namespace

TToroid::TToroid() {
    Identity = kToroidIdentity;
    SetName("Toroid");
    MakeToroidBody();
}

TToroid::TToroid(float iRad, float oRad, float startAngle, float sweepAngle, float exponent1, float exponent2,
                 std::int32_t slices, std::int32_t stacks, bool top, bool bottom) {
    Identity = kToroidIdentity;
    SetName("Toroid");
    SetDimensions(iRad, oRad, startAngle, sweepAngle, exponent1, exponent2, slices, stacks, top, bottom);
}

void TToroid::SetDimensions(float iRad, float oRad, float startAngle, float sweepAngle, float exponent1,
                            float exponent2, std::int32_t slices, std::int32_t stacks, bool top,
                            bool bottom) {
    IRad = iRad;
    ORad = oRad;
    StartAngle = startAngle;
    SweepAngle = sweepAngle;
    Exponent1 = std::fabs(exponent1);
    Exponent2 = std::fabs(exponent2);
    Slices = std::max(slices, 3);
    Stacks = std::max(stacks, 1);
    Top = top;
    Bottom = bottom;
    MakeToroidBody();
}

void TToroid::MakeToroidBody() {
    // Guards against counts set directly on the fields; strip(0) below needs at least one strip.
    if (Slices <= 0 || Stacks <= 0) return;
    generate(
        [&](TPolyLists& lists) {
            const float centreLine = (std::fabs(ORad) + std::fabs(IRad)) / 2;
            // Slices + 1 points over 360 degrees bring the last one back onto the first, which
            // closes the tube.
            auto section = ProfilePoints(Slices, std::fabs(ORad) - std::fabs(IRad), 0, 360, Exponent1);
            for (math::TVec2f& p : section)
                p.x += centreLine;
            // Here the steps around the Z axis are Stacks and the rings are the Slices of the
            // section, the reverse of the sphere and the pipe.
            RevolveProfile(lists, section, Stacks, Slices, {StartAngle, SweepAngle, Exponent2});
            const auto strip = [&](std::int32_t i) -> const std::vector<PolyVertex>& {
                return lists.Polys[static_cast<std::size_t>(i)].Vertices;
            };
            if (Top) {  // the end of the sweep: vertex 0 of every strip, turning backwards
                // The rim holds copies of the vertices, since addEndFan appends to the same list
                // and may move the polygons that strip() refers to.
                std::vector<PolyVertex> rim{strip(0)[0]};
                for (std::int32_t i = Slices - 1; i >= 0; --i)
                    rim.push_back(strip(i)[0]);
                addEndFan(lists, rim, Slices);
            }
            if (Bottom) {  // the start of the sweep: the last ring vertex of every strip
                // Each strip has 2 · Stacks + 2 vertices, the last pair lying at the start of the
                // sweep. Index 2 · Stacks is the strip's own ring and the one after it belongs to
                // the next ring; with Stacks = 20 that is vertex 40 of 42.
                const auto last = static_cast<std::size_t>(2 * Stacks);
                std::vector<PolyVertex> rim;
                for (std::int32_t i = 0; i < Slices; ++i)
                    rim.push_back(strip(i)[last]);
                rim.push_back(strip(0)[last]);
                addEndFan(lists, rim, Slices);
            }
        },
        [&] {
            // Stops at Slices so that the end fans, which follow the strips, keep their flat
            // normal and a sharp edge to the tube.
            for (std::int32_t i = 0; i < Slices; ++i)
                PrimitiveComputeSmoothNormalVectors(i);
        });
}

}  // namespace kx::scene
