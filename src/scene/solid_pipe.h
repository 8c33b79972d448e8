// TPipe: a thick-walled pipe, an outer and an inner wall revolved about the Z axis, with ring
// (or disc) caps at both ends and wall faces closing a partial sweep.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class TPipe : public TBody {
  public:
    TPipe();
    TPipe(float baseIRad, float baseORad, float topIRad, float topORad, float height, float startAngle,
          float sweepAngle, float exponent1, float exponent2, std::int32_t slices, std::int32_t stacks,
          bool top, bool bottom, bool close1, bool close2);

    void SetDimensions(float baseIRad, float baseORad, float topIRad, float topORad, float height,
                       float startAngle, float sweepAngle, float exponent1, float exponent2,
                       std::int32_t slices, std::int32_t stacks, bool top, bool bottom, bool close1,
                       bool close2);
    // Nothing at all when Slices or Stacks is not positive.
    void MakePipeBody();

    float BaseIRad = 0.8f, BaseORad = 1;  // at z = 0
    float TopIRad = 0.8f, TopORad = 1;    // at z = Height
    float Height = 1;
    float StartAngle = 0, SweepAngle = 360;
    float Exponent1 = 1;  // inner wall
    float Exponent2 = 1;  // outer wall
    std::int32_t Slices = 20;
    std::int32_t Stacks = 5;
    bool Top = false;     // cap at z = Height
    bool Bottom = false;  // cap at z = 0
    bool Close1 = false;  // wall face at the end of the sweep
    bool Close2 = false;  // wall face at the start of the sweep
};

}  // namespace kx::scene
