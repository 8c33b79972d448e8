/*
 * Makes a sphere by handing a latitude arc from ProfilePoints to RevolveProfile. Exponent1 shapes
 * the arc and Exponent2 the sweep; if either differs from 1 the normals are recomputed, otherwise
 * those of the revolution stay. Constructors and SetDimensions all end in MakeSphereBody, which
 * has to be called again after fields are changed directly.
 */
#include "scene/solid_sphere.h"

#include <cmath>

#include "scene/body_factory.h"
#include "scene/solid_profile.h"

namespace kx::scene {

namespace {

TBody* cloneSphere(const TBody& source) {
    const auto* s = dynamic_cast<const TSphere*>(&source);
    if (s == nullptr) return new TBody();
    return new TSphere(s->Rad, s->LongitudeStart, s->LongitudeSweep, s->LatitudeStart, s->LatitudeEnd,
                       s->Exponent1, s->Exponent2, s->Slices, s->Stacks, s->Close, s->Top, s->Bottom);
}

[[maybe_unused]] const bool registered = registerBodyClass(kSphereIdentity, cloneSphere);

}  // namespace

TSphere::TSphere() {
    Identity = kSphereIdentity;
    SetName("Sphere");
    MakeSphereBody();
}

TSphere::TSphere(float rad, float longitudeStart, float longitudeSweep, float latitudeStart,
                 float latitudeEnd, float exponent1, float exponent2, std::int32_t slices,
                 std::int32_t stacks, bool close, bool top, bool bottom) {
    Identity = kSphereIdentity;
    SetName("Sphere");
    SetDimensions(rad, longitudeStart, longitudeSweep, latitudeStart, latitudeEnd, exponent1, exponent2,
                  slices, stacks, close, top, bottom);
}

void TSphere::SetDimensions(float rad, float longitudeStart, float longitudeSweep, float latitudeStart,
                            float latitudeEnd, float exponent1, float exponent2, std::int32_t slices,
                            std::int32_t stacks, bool close, bool top, bool bottom) {
    Rad = std::fabs(rad);
    LongitudeStart = longitudeStart;
    LongitudeSweep = longitudeSweep;
    LatitudeStart = latitudeStart;
    LatitudeEnd = latitudeEnd;
    Exponent1 = std::fabs(exponent1);
    Exponent2 = std::fabs(exponent2);
    // A negative count stands for its magnitude and zero becomes one: -8 gives 8 slices, 0 gives
    // 1.
    Slices = std::max(absoluteCount(slices), 1);
    Stacks = std::max(absoluteCount(stacks), 1);
    Close = close;
    Top = top;
    Bottom = bottom;
    MakeSphereBody();
}

void TSphere::MakeSphereBody() {
    // An exact comparison is enough, because 1 is the stored default and even a slight difference
    // means the surface is no longer a true sphere.
    const bool super = Exponent1 != 1 || Exponent2 != 1;
    generate(
        [&](TPolyLists& lists) {
            // The defaults place six rings at 0, 36, 72, 108, 144 and 180 degrees, giving five
            // strips. The end rings have radius 0, so a cap only shows when the latitude range
            // stops short of a pole: with Rad = 1 and LatitudeStart = 30, ring 0 has r = 0.5.
            const auto rings = ProfilePoints(Stacks, Rad, LatitudeStart, LatitudeEnd, Exponent1);
            RevolveProfile(lists, rings, Slices, Stacks,
                           {LongitudeStart, LongitudeSweep, Exponent2, Close, Top, Bottom});
        },
        // A plain sphere keeps the exact radial normals of the revolution.
        super ? std::function<void()>([&] {
            ComputeFlatNormalVectors();
            ComputeSmoothNormalVectors();
        })
              : std::function<void()>{});
}

}  // namespace kx::scene
