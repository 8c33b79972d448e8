// TCone: cone, truncated cone and cylinder (the standard cone is a unit cylinder), a straight
// profile from the apex ring at z = Height to the base ring at z = 0 revolved about the Z axis.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class TCone : public TBody {
  public:
    TCone();
    TCone(float baseRad, float apexRad, float height, float startAngle, float sweepAngle, float exponent,
          std::int32_t slices, std::int32_t stacks, bool close, bool top, bool bottom);

    void SetDimensions(float baseRad, float apexRad, float height, float startAngle, float sweepAngle,
                       float exponent, std::int32_t slices, std::int32_t stacks, bool close, bool top,
                       bool bottom);
    void MakeConeBody();

    float BaseRad = 1;  // at z = 0
    float ApexRad = 1;  // at z = Height
    float Height = 1;
    float Startangle = 0;
    float SweepAngle = 360;
    float Exponent = 1;
    std::int32_t Slices = 10;
    std::int32_t Stacks = 5;
    bool Close = false;
    bool Top = false;
    bool Bottom = false;
};

}  // namespace kx::scene
