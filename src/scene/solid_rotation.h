// TRotation: the surface of revolution of a point list (r, z) about the Z axis, one ring per
// point, entered with NextPoint.
#pragma once

#include <vector>

#include "math/types.h"
#include "scene/body.h"

namespace kx::scene {

class TRotation : public TBody {
  public:
    TRotation();
    TRotation(std::int32_t rotPts, float startAngle, float sweepAngle, float exponent, std::int32_t slices,
              bool close, bool top, bool bottom);

    // rotPts >= 0 replaces the point list by that many points (0, 0); a negative count keeps it.
    // The cursor returns to the first point.
    void SetDimensions(std::int32_t rotPts, float startAngle, float sweepAngle, float exponent,
                       std::int32_t slices, bool close, bool top, bool bottom);
    // The next point of the list; ignored when the list is full.
    void NextPoint(float r, float z);
    // Fewer than two points give a body without primitives.
    void MakeRotationBody();

    std::int32_t RotPts = 0;
    float StartAngle = 0;
    float SweepAngle = 360;
    float Exponent = 1;
    std::int32_t Slices = 10;
    bool Close = false;
    bool Top = false;
    bool Bottom = false;
    std::vector<math::TVec2f> points;  // (r, z)
};

}  // namespace kx::scene
