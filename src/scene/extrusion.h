// TExtrusion: a profile in the XY plane moved along a path without turning (the first path point
// maps to the origin), one quad strip per path segment, with optional caps of the first and last
// cross-section.
#pragma once

#include <vector>

#include "math/types.h"
#include "scene/body.h"

namespace kx::scene {

class TExtrusion : public TBody {
  public:
    TExtrusion();  // Standard: empty lists, nothing generated
    TExtrusion(std::int32_t points1, std::int32_t points2, bool close, bool top, bool bottom);

    // A count >= 0 replaces its list by that many zero points; both cursors return to 0. No
    // generation.
    void SetDimensions(std::int32_t points1, std::int32_t points2, bool close, bool top, bool bottom);
    void NextPoint1(float x, float y);
    void NextPoint2(float x, float y, float z);
    // Nothing without a profile point or a path point.
    void MakeExtrusionBody();

    std::int32_t Points1 = 0;  // profile points
    std::int32_t Points2 = 0;  // path points
    bool Close = false;        // the profile is a closed outline
    bool Top = false;          // cap the last cross-section
    bool Bottom = false;       // cap the first cross-section
    std::vector<math::TVec2f> profile;
    std::vector<TVec3f> path;
};

}  // namespace kx::scene
