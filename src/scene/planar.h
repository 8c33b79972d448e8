// TPlanar: a flat polygon in the XY plane from a point list, one primitive whose mode follows the
// number of points; TNGon: a TPlanar that computes its points as a regular or partial polygon.
#pragma once

#include <vector>

#include "math/types.h"
#include "scene/body.h"

namespace kx::scene {

class TPlanar : public TBody {
  public:
    TPlanar();  // Standard: no points, nothing generated
    explicit TPlanar(std::int32_t points);

    // points >= 0 replaces the list by that many points (0, 0); a negative count keeps it. The
    // cursor returns to the first point. No generation.
    void SetDimensions(std::int32_t points);
    void NextPoint(float x, float y);
    void MakePlanarBody();

    std::int32_t Points = 0;
    std::vector<math::TVec2f> points;
};

class TNGon : public TPlanar {
  public:
    TNGon();
    TNGon(std::int32_t edges, float startAngle, float sweepAngle, float xRad, float yRad, bool connectCenter);

    void SetDimensions(std::int32_t edges, float startAngle, float sweepAngle, float xRad, float yRad,
                       bool connectCenter);
    void MakeNGonBody();

    std::int32_t Edges = 3;
    float StartAngle = 0;
    float SweepAngle = 360;  // an angle other than +-360 is the end angle of an open arc
    float XRad = 1;
    float YRad = 1;
    bool ConnectCenter = false;
};

}  // namespace kx::scene
