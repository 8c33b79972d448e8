// TPhysSpace and its three kinds: ODE collision spaces. A space may sit inside another space;
// the collision pass then collides its contents with the rest instead of the space itself.
//
// Destroying a space with cleanup on destroys the geoms (and spaces) in it; their wrappers stay
// valid and forget their ODE geoms.
#pragma once

#include <cstdint>

#include <ode/collision_space.h>

#include "math/types.h"
#include "physics/phys_object.h"

namespace kx::physics {

using math::TVec3f;

class TPhysGeom;

class TPhysSpace : public PhysObject {
  public:
    ~TPhysSpace() override;

    void Add(TPhysGeom* geom);
    void Remove(TPhysGeom* geom);
    bool Query(TPhysGeom* geom);
    std::int32_t GetNumGeoms();
    void Clean();
    std::int32_t GetCleanup();
    void SetCleanup(std::int32_t mode);

    dSpaceID id() const;
    bool alive() const { return id_ != nullptr; }
    // A re-initialisation gives the process-wide collision space a new ODE space.
    void rebind(dSpaceID id);

    void odeObjectGone() override { id_ = nullptr; }
    void releaseOde() override;
    int releaseRank() const override { return 1; }

  protected:
    explicit TPhysSpace(dSpaceID id);

  private:
    dSpaceID id_;
};

class TPhysSimpleSpace : public TPhysSpace {
  public:
    explicit TPhysSimpleSpace(TPhysSpace* parent);
};

class TPhysHashSpace : public TPhysSpace {
  public:
    explicit TPhysHashSpace(TPhysSpace* parent);
    void GetLevels(std::int32_t& minLevel, std::int32_t& maxLevel);
    void SetLevels(std::int32_t minLevel, std::int32_t maxLevel);
};

class TPhysQuadTreeSpace : public TPhysSpace {
  public:
    // Depth 1 to 10: ODE allocates every block of the tree up front (4^depth leaves).
    TPhysQuadTreeSpace(TPhysSpace* parent, const TVec3f& center, const TVec3f& extents, std::int32_t depth);
};

// The wrapper of an ODE space, from its user data; null for none.
TPhysSpace* spaceWrapper(dSpaceID space);

}  // namespace kx::physics
