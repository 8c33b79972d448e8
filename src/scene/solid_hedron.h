// THedron: the regular polyhedra with 4, 8, 12 and 20 faces (Edges is the number of faces);
// any other count gives a body without primitives.
#pragma once

#include "scene/body.h"

namespace kx::scene {

class THedron : public TBody {
  public:
    THedron();  // a tetrahedron
    THedron(float size, std::int32_t edges);

    void SetDimensions(float size, std::int32_t edges);
    void MakeHedronBody();

    float Size = 1;
    std::int32_t Edges = 4;
};

}  // namespace kx::scene
