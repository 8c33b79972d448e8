// TPhysGeom: the base of the collision geometries. It carries the contact surface of the geom and,
// in every kind but itself, one ODE geom whose user data points back to the wrapper.
//
// The body and space a geom belongs to are read back from ODE (each body and space keeps its
// wrapper as user data), so they are always the ones ODE uses.
#pragma once

#include <cstdint>

#include <ode/collision.h>

#include "math/types.h"
#include "physics/phys_object.h"
#include "physics/release.h"
#include "physics/surface.h"

namespace kx::physics {

using math::TMat4f;
using math::TQuat4f;
using math::TVec3f;

class TPhysBody;
class TPhysSpace;
class TPhysGeomTransform;

// The class numbers GetClass reports, the same whatever the installed ODE numbers its classes.
namespace geom_class {
inline constexpr std::int32_t kSphere = 0;
inline constexpr std::int32_t kBox = 1;
inline constexpr std::int32_t kCCylinder = 2;
inline constexpr std::int32_t kCylinder = 3;
inline constexpr std::int32_t kPlane = 4;
inline constexpr std::int32_t kRay = 5;
inline constexpr std::int32_t kTransform = 6;
inline constexpr std::int32_t kTriMesh = 7;
inline constexpr std::int32_t kSimpleSpace = 8;
inline constexpr std::int32_t kHashSpace = 9;
inline constexpr std::int32_t kQuadTreeSpace = 10;
inline constexpr std::int32_t kCone = 11;
inline constexpr std::int32_t kTerrainY = 12;
inline constexpr std::int32_t kTerrainZ = 13;
}  // namespace geom_class

// The script's class number of an ODE geom class (cone and terrain report their own).
std::int32_t scriptGeomClass(int odeClass);

class TPhysGeom : public PhysObject {
  public:
    // A geom without ODE geometry: only its surface.
    TPhysGeom();
    ~TPhysGeom() override;

    virtual TVec3f GetPosition();
    virtual void SetPosition(const TVec3f& position);
    virtual TMat4f GetRotation();
    virtual void SetRotation(const TMat4f& rotation);
    virtual TQuat4f GetQuaternion();
    virtual void SetQuaternion(const TQuat4f& quaternion);
    virtual std::int32_t GetClass();
    bool IsSpace();
    std::uint32_t GetCategoryBits();
    void SetCategoryBits(std::uint32_t bits);
    std::uint32_t GetCollideBits();
    void SetCollideBits(std::uint32_t bits);
    void Enable();
    void Disable();
    bool IsEnabled();
    virtual void SetBody(TPhysBody* body);
    TPhysBody* GetBody();
    TPhysSpace* GetSpace();
    TPhysSurface GetSurface() { return surface_; }
    void SetSurface(const TPhysSurface& surface) { surface_ = surface; }
    // ODE's bounds (min x, max x, min y, max y, min z, max z) split over two vectors.
    void GetAABB(TVec3f& a, TVec3f& b);
    void InfiniteAABB(TVec3f& a, TVec3f& b);

    const TPhysSurface& surface() const { return surface_; }
    // False for a geom that must not be collided (a triangle mesh without triangles, whose ODE
    // data is never built).
    virtual bool hasShape() const { return true; }
    // The ODE geom; raises PhysicsError when there is none.
    dGeomID id() const;
    dGeomID handle() const { return id_; }

    // ODE destroys the geom by other means: forget it and hand over what it needs until then.
    GeomExtras forget();
    void odeObjectGone() override { forget(); }
    void releaseOde() override;
    int releaseRank() const override { return 0; }
    // The transform this geom is placed in, told by the transform.
    void setContainer(TPhysGeomTransform* transform);
    TPhysGeomTransform* container() const;

  protected:
    // Takes ownership of a new ODE geom and the data it needs.
    void adopt(dGeomID geom, GeomExtras extras = {});
    void replaceExtras(GeomExtras extras) { extras_ = std::move(extras); }

  private:
    dGeomID id_ = nullptr;
    GeomExtras extras_;
    TPhysSurface surface_;
    PhysRef<TPhysGeomTransform> container_;
};

// The wrapper of an ODE geom or space, from its user data; null for none.
TPhysGeom* geomWrapper(dGeomID geom);

}  // namespace kx::physics
