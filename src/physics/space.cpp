/*
 * Wraps ODE collision spaces by linking both sides: the wrapper holds the ODE id, and the ODE
 * space's user data points back to the wrapper. Constructors create the ODE space first and pass
 * its id to the base class, which sets that link. Script operations reach ODE through id(), which
 * throws once the id has been cleared by a release or by the end of the ODE object.
 */
#include "physics/space.h"

#include <utility>

#include "physics/arguments.h"
#include "physics/geom.h"
#include "physics/ode_convert.h"
#include "physics/physics_error.h"
#include "physics/release.h"

namespace kx::physics {

namespace {

dSpaceID parentOf(TPhysSpace* parent) {
    // A null parent makes a top-level space; a parent whose ODE space is gone throws here, before
    // anything is created.
    return parent != nullptr ? parent->id() : nullptr;
}

dSpaceID quadTreeSpace(TPhysSpace* parent, const TVec3f& center, const TVec3f& extents, std::int32_t depth) {
    constexpr std::int32_t kMaxDepth = 10;
    // Checked before ODE is called, so a bad depth leaves no ODE space behind. Depth 10 already
    // means 4^10 = 1,048,576 leaves.
    if (depth < 1 || depth > kMaxDepth) throw PhysicsError("a quad tree space needs a depth from 1 to 10");
    dVector3 c, e;
    toOde(center, c);
    toOde(extents, e);
    return dQuadTreeSpaceCreate(parentOf(parent), c, e, depth);
}

}  // namespace

TPhysSpace* spaceWrapper(dSpaceID space) {
    // ODE spaces are geoms too, hence the cast. The pointer was stored as a TPhysSpace*, so it
    // must be read back as that type.
    return space != nullptr ? static_cast<TPhysSpace*>(dGeomGetData(reinterpret_cast<dGeomID>(space)))
                            : nullptr;
}

TPhysSpace::TPhysSpace(dSpaceID id) : id_(id) {
    dGeomSetData(reinterpret_cast<dGeomID>(id_), this);
}

TPhysSpace::~TPhysSpace() {
    TPhysSpace::releaseOde();
}

void TPhysSpace::releaseOde() {
    // The id is cleared before the destruction starts, so a second release, such as the
    // destructor's after an explicit one, does nothing.
    if (id_ != nullptr) destroySpace(std::exchange(id_, nullptr));
}

void TPhysSpace::rebind(dSpaceID id) {
    // The previous id is overwritten without being destroyed, so the caller must have dealt with
    // it first.
    id_ = id;
    dGeomSetData(reinterpret_cast<dGeomID>(id_), this);
}

dSpaceID TPhysSpace::id() const {
    if (id_ == nullptr) throw PhysicsError("the space belongs to a closed physics world");
    return id_;
}

void TPhysSpace::Add(TPhysGeom* geom) {
    const TPhysGeom& g = required(geom, "the geom to add");
    if (g.container() != nullptr) throw PhysicsError("a geom held by a geom transform cannot join a space");
    dSpaceAdd(id(), g.id());
}
void TPhysSpace::Remove(TPhysGeom* geom) {
    dSpaceRemove(id(), required(geom, "the geom to remove").id());
}
bool TPhysSpace::Query(TPhysGeom* geom) {
    const TPhysGeom& g = required(geom, "the geom to look for");
    // A geom without an ODE handle gives false, and id() is then not evaluated, so even a closed
    // space does not throw.
    return g.handle() != nullptr && dSpaceQuery(id(), g.handle()) != 0;
}
std::int32_t TPhysSpace::GetNumGeoms() {
    return dSpaceGetNumGeoms(id());
}
void TPhysSpace::Clean() {
    dSpaceClean(id());
}
std::int32_t TPhysSpace::GetCleanup() {
    return dSpaceGetCleanup(id());
}
void TPhysSpace::SetCleanup(std::int32_t mode) {
    dSpaceSetCleanup(id(), mode);
}

TPhysSimpleSpace::TPhysSimpleSpace(TPhysSpace* parent) : TPhysSpace(dSimpleSpaceCreate(parentOf(parent))) {}

TPhysHashSpace::TPhysHashSpace(TPhysSpace* parent) : TPhysSpace(dHashSpaceCreate(parentOf(parent))) {}

void TPhysHashSpace::GetLevels(std::int32_t& minLevel, std::int32_t& maxLevel) {
    int low = 0, high = 0;
    dHashSpaceGetLevels(id(), &low, &high);
    minLevel = low;
    maxLevel = high;
}

void TPhysHashSpace::SetLevels(std::int32_t minLevel, std::int32_t maxLevel) {
    dHashSpaceSetLevels(id(), minLevel, maxLevel);
}

TPhysQuadTreeSpace::TPhysQuadTreeSpace(TPhysSpace* parent, const TVec3f& center, const TVec3f& extents,
                                       std::int32_t depth)
    : TPhysSpace(quadTreeSpace(parent, center, extents, depth)) {}

}  // namespace kx::physics
