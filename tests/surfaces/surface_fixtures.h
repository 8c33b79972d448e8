// Small helpers shared by the surface tests: shaders that record when they are applied and
// scene objects that count their draws.
#pragma once

#include <string>
#include <vector>

#include "mesh/evaluator_2d.h"
#include "scene/obj.h"
#include "scene/shader.h"

namespace kx::mesh::testing {

// Appends its name to a shared journal each time it is applied.
class RecordingShader : public scene::TShader {
  public:
    RecordingShader(std::vector<std::string>& journal, const std::string& name) : journal_(journal) {
        SetName(name);
    }
    void Display() override { journal_.push_back(GetName()); }

  private:
    std::vector<std::string>& journal_;
};

class CountingObj : public scene::TObj {
  public:
    CountingObj() {
        FrustumCull = false;
        BRad = 0.5f;
    }
    void DrawObj() override { ++draws; }
    int draws = 0;
};

// A flat surface of u x v patches of size 1 starting at (x, z).
inline void makeGrid(TEvaluator2D& surface, std::int32_t u, std::int32_t v, float x = 0, float z = 0) {
    surface.SetDimensions(u, v, x, z, static_cast<float>(u), static_cast<float>(v));
}

}  // namespace kx::mesh::testing
