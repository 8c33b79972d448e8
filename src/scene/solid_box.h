// TBox: a box centred on the origin, one quads primitive of six faces with their own normals and
// texture coordinates.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class TBox : public TBody {
  public:
    TBox();
    TBox(float length, float width, float height);

    void SetDimensions(float length, float width, float height);
    void MakeBoxBody();

    float Length = 1;  // along X
    float Width = 1;   // along Y
    float Height = 1;  // along Z
};

}  // namespace kx::scene
