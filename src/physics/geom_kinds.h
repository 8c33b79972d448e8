// The geom kinds that are ODE geoms as they are: sphere, box, plane, capped cylinder, cylinder,
// ray and geom transform. Method M of kind K calls dGeom<K><M> (GetRadius of a sphere:
// dGeomSphereGetRadius). The cone, the terrains and the triangle mesh have files of their own.
#pragma once

#include <cstdint>

#include "math/types.h"
#include "physics/geom.h"

namespace kx::physics {

using math::TVec4f;

// The ODE space of a constructor's Space argument (nil: none).
dSpaceID spaceOf(TPhysSpace* space);

class TPhysGeomSphere : public TPhysGeom {
  public:
    TPhysGeomSphere(TPhysSpace* space, float radius);
    float GetRadius();
    void SetRadius(float radius);
    float PointDepth(const TVec3f& point);
};

class TPhysGeomBox : public TPhysGeom {
  public:
    TPhysGeomBox(TPhysSpace* space, float lx, float ly, float lz);
    TVec3f GetLengths();
    void SetLengths(const TVec3f& lengths);
    float PointDepth(const TVec3f& point);
};

class TPhysGeomPlane : public TPhysGeom {
  public:
    TPhysGeomPlane(TPhysSpace* space, float a, float b, float c, float d);
    TVec4f GetParams();
    void SetParams(float a, float b, float c, float d);
    float PointDepth(const TVec3f& point);
};

class TPhysGeomCCylinder : public TPhysGeom {
  public:
    TPhysGeomCCylinder(TPhysSpace* space, float radius, float length);
    void GetParams(float& radius, float& length);
    void SetParams(float radius, float length);
    float PointDepth(const TVec3f& point);
};

class TPhysGeomCylinder : public TPhysGeom {
  public:
    TPhysGeomCylinder(TPhysSpace* space, float radius, float length);
    void GetParams(float& radius, float& length);
    void SetParams(float radius, float length);
};

class TPhysGeomRay : public TPhysGeom {
  public:
    TPhysGeomRay(TPhysSpace* space, float length);
    float GetLength();
    void SetLength(float length);
    bool GetClosestHit();
    void SetClosestHit(bool closestHit);
    void GetRay(TVec3f& start, TVec3f& direction);
    void SetRay(const TVec3f& start, const TVec3f& direction);
};

// Places one geom (which must be in no space) with an offset of its own inside a geom that
// collides in its place. With cleanup on, destroying the transform destroys that geom too.
class TPhysGeomTransform : public TPhysGeom {
  public:
    explicit TPhysGeomTransform(TPhysSpace* space);
    TPhysGeom* GetGeom();
    void SetGeom(TPhysGeom* geom);
    std::int32_t GetCleanup();
    void SetCleanup(std::int32_t mode);
    std::int32_t GetInfo();
    void SetInfo(std::int32_t mode);

    // The geom inside is being destroyed: the transform must not keep it.
    void letGo(TPhysGeom& geom);
};

}  // namespace kx::physics
