// TGear: a spur gear of trapezoid teeth around a bore, as front and back discs and teeth, the
// outer rim and the bore wall. Angles are in degrees; fewer than one tooth counts as one.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class TGear : public TBody {
  public:
    TGear();
    TGear(float startAngle, float sweepAngle, float iRad, float oRad, float width, float toothDepth,
          std::int32_t teeth);

    void SetDimensions(float startAngle, float sweepAngle, float iRad, float oRad, float width,
                       float toothDepth, std::int32_t teeth);
    void MakeGearBody();

    float StartAngle = 0;
    float SweepAngle = 360;
    float IRad = 0.6f;   // bore
    float ORad = 1;      // pitch
    float Width = 0.3f;  // thickness along Z
    float ToothDepth = 0.2f;
    std::int32_t Teeth = 16;
};

}  // namespace kx::scene
