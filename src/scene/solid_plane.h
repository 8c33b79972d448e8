// TPlane: a parallelogram spanned by a·Length and b·Width from the origin, one quad.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class TPlane : public TBody {
  public:
    TPlane();
    TPlane(float length, float width, const TVec3f& a, const TVec3f& b);

    void SetDimensions(float length, float width, const TVec3f& a, const TVec3f& b);
    void MakePlaneBody();

    float Length = 1;
    float Width = 1;
    TVec3f a{1, 0, 0};
    TVec3f b{0, 0, 1};
};

}  // namespace kx::scene
