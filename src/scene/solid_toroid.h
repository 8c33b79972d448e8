// TToroid: a torus (or super-torus) of a closed cross-section swept about the Z axis; a partial
// sweep may be closed at either end by a fan.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class TToroid : public TBody {
  public:
    TToroid();
    TToroid(float iRad, float oRad, float startAngle, float sweepAngle, float exponent1, float exponent2,
            std::int32_t slices, std::int32_t stacks, bool top, bool bottom);

    void SetDimensions(float iRad, float oRad, float startAngle, float sweepAngle, float exponent1,
                       float exponent2, std::int32_t slices, std::int32_t stacks, bool top, bool bottom);
    // Nothing at all when Slices or Stacks is not positive.
    void MakeToroidBody();

    float IRad = 0.9f;
    float ORad = 1;
    float StartAngle = 0;
    float SweepAngle = 360;
    float Exponent1 = 1;       // cross-section
    float Exponent2 = 1;       // sweep
    std::int32_t Slices = 10;  // segments of the cross-section
    std::int32_t Stacks = 20;  // steps along the sweep
    bool Top = false;
    bool Bottom = false;
};

}  // namespace kx::scene
