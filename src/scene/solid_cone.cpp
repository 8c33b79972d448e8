/*
 * Computes the rings of a straight-sided solid and leaves its surface to RevolveProfile.
 * SetDimensions normalises the arguments into the public fields, and MakeConeBody works from those
 * fields, so a field changed directly takes effect at the next MakeConeBody. The registered clone
 * function passes the fields back through the constructor, which generates the copy's geometry
 * anew.
 */
#include "scene/solid_cone.h"

#include <cmath>

#include "scene/body_factory.h"
#include "scene/solid_profile.h"

namespace kx::scene {

namespace {

TBody* cloneCone(const TBody& source) {
    const auto* c = dynamic_cast<const TCone*>(&source);
    // A source of another class yields a plain TBody, not null.
    if (c == nullptr) return new TBody();
    return new TCone(c->BaseRad, c->ApexRad, c->Height, c->Startangle, c->SweepAngle, c->Exponent, c->Slices,
                     c->Stacks, c->Close, c->Top, c->Bottom);
}

[[maybe_unused]] const bool registered = registerBodyClass(kConeIdentity, cloneCone);

}  // namespace

TCone::TCone() {
    Identity = kConeIdentity;
    SetName("Cone");
    MakeConeBody();
}

TCone::TCone(float baseRad, float apexRad, float height, float startAngle, float sweepAngle, float exponent,
             std::int32_t slices, std::int32_t stacks, bool close, bool top, bool bottom) {
    Identity = kConeIdentity;
    SetName("Cone");
    SetDimensions(baseRad, apexRad, height, startAngle, sweepAngle, exponent, slices, stacks, close, top,
                  bottom);
}

void TCone::SetDimensions(float baseRad, float apexRad, float height, float startAngle, float sweepAngle,
                          float exponent, std::int32_t slices, std::int32_t stacks, bool close, bool top,
                          bool bottom) {
    BaseRad = std::fabs(baseRad);
    ApexRad = std::fabs(apexRad);
    // Height keeps its sign, unlike the radii: a negative one puts the apex ring below z = 0.
    Height = height;
    Startangle = startAngle;
    SweepAngle = sweepAngle;
    Exponent = std::fabs(exponent);
    Slices = std::max(absoluteCount(slices), 1);
    // MakeConeBody divides by Stacks, so zero must not get through.
    Stacks = std::max(absoluteCount(stacks), 1);
    Close = close;
    Top = top;
    Bottom = bottom;
    MakeConeBody();
}

void TCone::MakeConeBody() {
    generate(
        [&](TPolyLists& lists) {
            std::vector<math::TVec2f> rings;
            // One ring more than there are stacks, apex first. ApexRad 1, BaseRad 2, Height 4 and
            // two stacks give the (radius, z) pairs (1, 4), (1.5, 2) and (2, 0).
            for (std::int32_t i = 0; i <= Stacks; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(Stacks);
                rings.push_back({ApexRad + (BaseRad - ApexRad) * f,
                                 Height * static_cast<float>(Stacks - i) / static_cast<float>(Stacks)});
            }
            RevolveProfile(lists, rings, Slices, Stacks,
                           {Startangle, SweepAngle, Exponent, Close, Top, Bottom});
        },
        [&] { ComputeFlatNormalVectors(); });
}

}  // namespace kx::scene
