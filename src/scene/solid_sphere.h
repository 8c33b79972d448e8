// TSphere: sphere and super-ellipsoid, a latitude profile revolved about the Z axis; partial
// sweeps may be closed and the first and last ring capped.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class TSphere : public TBody {
  public:
    TSphere();  // Standard
    TSphere(float rad, float longitudeStart, float longitudeSweep, float latitudeStart, float latitudeEnd,
            float exponent1, float exponent2, std::int32_t slices, std::int32_t stacks, bool close, bool top,
            bool bottom);

    void SetDimensions(float rad, float longitudeStart, float longitudeSweep, float latitudeStart,
                       float latitudeEnd, float exponent1, float exponent2, std::int32_t slices,
                       std::int32_t stacks, bool close, bool top, bool bottom);
    void MakeSphereBody();

    float Rad = 1;
    float LongitudeStart = 0;
    float LongitudeSweep = 360;
    float LatitudeStart = 0;  // 0 is the pole at +Z
    float LatitudeEnd = 180;
    float Exponent1 = 1;  // latitude
    float Exponent2 = 1;  // longitude
    std::int32_t Slices = 10;
    std::int32_t Stacks = 5;
    bool Close = false;
    bool Top = false;
    bool Bottom = false;
};

}  // namespace kx::scene
