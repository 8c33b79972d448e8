// TPhysGeomTerrainY and TPhysGeomTerrainZ: height fields of N x N samples over a square of side
// Length that starts at the geom's origin. A Y terrain spans +x and +z with heights along y; a Z
// terrain spans +x and +y with heights along z. Sample (i, j) is Heights[N * j + i], placed at
// (i, j) * Length / (N - 1).
//
// Finite: the field ends at the square's edges. Otherwise it repeats with period Length in both
// directions (sample N - 1 then stands for sample 0 of the next tile). Placeable: the geom can be
// moved, turned and attached to a body; otherwise it stays at the world origin unturned.
//
// Built on ODE's height field, which is centred on its origin and always raises heights along
// its own y: the wrapper keeps ODE's geom shifted by half the square (and, for Z, turned so its y
// is the terrain's z) and converts every position and rotation it is given or asked for. The
// heights are the geom's own copy, checked against N x N.
#pragma once

#include <cstdint>
#include <span>

#include "physics/geom.h"

namespace kx::physics {

// The terrain's heights, in the order ODE reads them, and how to sample them.
struct TerrainField;

class TerrainGeom : public TPhysGeom {
  public:
    TVec3f GetPosition() override;
    void SetPosition(const TVec3f& position) override;
    TMat4f GetRotation() override;
    void SetRotation(const TMat4f& rotation) override;
    TQuat4f GetQuaternion() override;
    void SetQuaternion(const TQuat4f& quaternion) override;
    void SetBody(TPhysBody* body) override;
    std::int32_t GetClass() override;
    // Height of the surface above the point: positive below it; -infinity beyond the edges of a
    // finite terrain.
    float PointDepth(const TVec3f& point);

  protected:
    enum class Up { Y, Z };
    TerrainGeom(TPhysSpace* space, std::span<const float> heights, float length, std::int32_t n, bool finite,
                bool placeable, Up up);

  private:
    // The terrain's rotation and corner, read from ODE's pose of the field and set through it.
    struct Pose {
        dMatrix3 rotation;
        dVector3 corner;
    };
    Pose pose();
    void place(const Pose& pose);
    void requirePlaceable() const;

    Up up_;
    bool placeable_;
    const TerrainField* field_;
};

class TPhysGeomTerrainY : public TerrainGeom {
  public:
    TPhysGeomTerrainY(TPhysSpace* space, std::span<const float> heights, float length, std::int32_t n,
                      bool finite, bool placeable)
        : TerrainGeom(space, heights, length, n, finite, placeable, Up::Y) {}
};

class TPhysGeomTerrainZ : public TerrainGeom {
  public:
    TPhysGeomTerrainZ(TPhysSpace* space, std::span<const float> heights, float length, std::int32_t n,
                      bool finite, bool placeable)
        : TerrainGeom(space, heights, length, n, finite, placeable, Up::Z) {}
};

}  // namespace kx::physics
