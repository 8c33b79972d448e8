/*
 * Generates a gear from a few radii and one repeated angular pattern. MakeGearBody takes a
 * GearOutline from the fields, then emits the flat faces, the outer rim and the bore wall from it.
 * These share no vertices, but they compute their edges from the same radii and angles, so a
 * change to the tooth pattern has to be made in all of them. Each surface sets its own normals.
 */
#include "scene/solid_gear.h"

#include <cmath>

#include "scene/body_factory.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

TBody* cloneGear(const TBody& source) {
    const auto* g = dynamic_cast<const TGear*>(&source);
    if (g == nullptr) return new TBody();
    return new TGear(g->StartAngle, g->SweepAngle, g->IRad, g->ORad, g->Width, g->ToothDepth, g->Teeth);
}

[[maybe_unused]] const bool registered = registerBodyClass(kGearIdentity, cloneGear);

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

TVec3f at(float r, double theta, float z) {
    return {r * static_cast<float>(std::cos(theta)), r * static_cast<float>(std::sin(theta)), z};
}

TVec3f radial(double theta) {
    return at(1, theta, 0);
}

// The outward unit normal of a flank from p to q; a flank of no length faces along the radius
// through its middle.
TVec3f flankNormal(const TVec3f& p, const TVec3f& q) {
    // Turning the edge a quarter clockwise gives the outside of an outline that runs
    // counter-clockwise: from (1, 0) to (1, 1) the normal is (1, 0). The points must therefore be
    // passed in order of rising angle.
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) return {dy / length, -dx / length, 0};
    // The sum of the points has the same direction as their midpoint, so it need not be halved.
    return radial(std::atan2(p.y + q.y, p.x + q.x));
}

class GearOutline {
  public:
    explicit GearOutline(const TGear& g)
        : teeth(std::max(g.Teeth, 1)),
          r0(g.IRad),
          r1(g.ORad - g.ToothDepth / 2),
          r2(g.ORad + g.ToothDepth / 2),
          zf(g.Width / 2),
          zb(-g.Width / 2),
          d(g.SweepAngle / static_cast<float>(teeth) / 4 * kRadiansPerDegree),
          start_(g.StartAngle),
          sweep_(g.SweepAngle) {}

    // The start angle of tooth k (any k, the ends extend the pitch).
    double theta(std::int32_t k) const {
        // For 16 teeth over a full circle from 0, k = -1 gives -22.5 degrees and k = 16 gives 360.
        return (start_ + sweep_ * static_cast<float>(k) / static_cast<float>(teeth)) * kRadiansPerDegree;
    }
    // Where the rim ends: the sweep's end, or exactly angle 0 for a plain full circle.
    double rimEnd() const {
        // The sine of a rounded full turn is not quite zero; using 0 makes the last rim vertices
        // equal the first ones exactly.
        return start_ == 0 && sweep_ == 360 ? 0.0 : (start_ + sweep_) * kRadiansPerDegree;
    }

    // Stays ahead of d: members are initialised in declaration order, and d's initialiser divides
    // by teeth.
    const std::int32_t teeth;
    const float r0, r1, r2, zf, zb;
    const double d;  // a quarter of the angular pitch

  private:
    float start_, sweep_;
};

void addFace(TPolyLists& lists, std::int32_t mode, const std::vector<TVec3f>& points, const TVec3f& normal) {
    lists.NextPoly(mode, 0);
    for (const TVec3f& p : points) {
        lists.NextVertexv(p);
        lists.VertexNormalv(normal);
    }
}

void addDiscsAndTeeth(TPolyLists& lists, const GearOutline& g) {
    std::vector<TVec3f> frontDisc, frontTeeth, backDisc, backTeeth;
    // The pass with k == teeth adds the disc vertices that close the gap after the last tooth; no
    // tooth starts there.
    for (std::int32_t k = 0; k <= g.teeth; ++k) {
        const double t = g.theta(k);
        frontDisc.insert(frontDisc.end(), {at(g.r0, t, g.zf), at(g.r1, t, g.zf), at(g.r0, t + 2 * g.d, g.zf),
                                           at(g.r1, t + 3 * g.d, g.zf)});
        // Rim before bore, the reverse of the front disc, so that the strip faces backwards. The
        // back teeth are reversed for the same reason.
        backDisc.insert(backDisc.end(), {at(g.r1, t, g.zb), at(g.r0, t, g.zb), at(g.r1, t + 3 * g.d, g.zb),
                                         at(g.r0, t + 2 * g.d, g.zb)});
        if (k == g.teeth) continue;
        frontTeeth.insert(frontTeeth.end(), {at(g.r1, t, g.zf), at(g.r2, t + g.d, g.zf),
                                             at(g.r2, t + 2 * g.d, g.zf), at(g.r1, t + 3 * g.d, g.zf)});
        backTeeth.insert(backTeeth.end(), {at(g.r1, t + 3 * g.d, g.zb), at(g.r2, t + 2 * g.d, g.zb),
                                           at(g.r2, t + g.d, g.zb), at(g.r1, t, g.zb)});
    }
    addFace(lists, kQuadStrip, frontDisc, {0, 0, 1});
    addFace(lists, kQuads, frontTeeth, {0, 0, 1});
    addFace(lists, kQuadStrip, backDisc, {0, 0, -1});
    addFace(lists, kQuads, backTeeth, {0, 0, -1});
}

void addRim(TPolyLists& lists, const GearOutline& g) {
    lists.NextPoly(kQuadStrip, 0);
    // Adds the front and back vertex at one angle with a shared normal. Front first makes the
    // strip face outwards.
    const auto pair = [&](float r, double angle, const TVec3f& normal) {
        for (const float z : {g.zf, g.zb}) {
            lists.NextVertexv(at(r, angle, z));
            lists.VertexNormalv(normal);
        }
    };
    for (std::int32_t k = 0; k < g.teeth; ++k) {
        const double t = g.theta(k);
        // The root before a tooth faces along the start of the tooth before it (for the first
        // tooth, the pitch extended backwards).
        pair(g.r1, t, radial(g.theta(k - 1)));
        pair(g.r2, t + g.d, flankNormal(at(g.r1, t, 0), at(g.r2, t + g.d, 0)));
        pair(g.r2, t + 2 * g.d, radial(t));
        pair(g.r1, t + 3 * g.d, flankNormal(at(g.r2, t + 2 * g.d, 0), at(g.r1, t + 3 * g.d, 0)));
    }
    // Closes the last gap. On a full circle this normal points the same way as that of the first
    // pair, so the shading meets at the seam.
    pair(g.r1, g.rimEnd(), radial(g.theta(g.teeth - 1)));
}

void addBore(TPolyLists& lists, const GearOutline& g) {
    lists.NextPoly(kQuadStrip, 0);
    for (std::int32_t k = 0; k <= g.teeth; ++k) {
        const double t = g.theta(k);
        const TVec3f inward = {-static_cast<float>(std::cos(t)), -static_cast<float>(std::sin(t)), 0};
        // Back before front turns the strip towards the axis. The angles t and t + 2d are those of
        // the discs' inner vertices, so the edges coincide.
        for (const TVec3f& p : {at(g.r0, t, g.zb), at(g.r0, t, g.zf), at(g.r0, t + 2 * g.d, g.zb),
                                at(g.r0, t + 2 * g.d, g.zf)}) {
            lists.NextVertexv(p);
            lists.VertexNormalv(inward);
        }
    }
}

}  // namespace

TGear::TGear() {
    Identity = kGearIdentity;
    SetName("Gear");
    MakeGearBody();
}

TGear::TGear(float startAngle, float sweepAngle, float iRad, float oRad, float width, float toothDepth,
             std::int32_t teeth) {
    Identity = kGearIdentity;
    SetName("Gear");
    SetDimensions(startAngle, sweepAngle, iRad, oRad, width, toothDepth, teeth);
}

void TGear::SetDimensions(float startAngle, float sweepAngle, float iRad, float oRad, float width,
                          float toothDepth, std::int32_t teeth) {
    StartAngle = startAngle;
    SweepAngle = sweepAngle;
    IRad = iRad;
    ORad = oRad;
    Width = width;
    ToothDepth = toothDepth;
    // Stored as given; GearOutline raises a count below one to one when the body is built.
    Teeth = teeth;
    MakeGearBody();
}

void TGear::MakeGearBody() {
    generate([&](TPolyLists& lists) {
        const GearOutline outline(*this);
        addDiscsAndTeeth(lists, outline);
        addRim(lists, outline);
        addBore(lists, outline);
    });
}

}  // namespace kx::scene
