// ODE's geom transform calls. The installed ODE marks geom transforms as deprecated in favour of
// geom offsets but still has them, and scripts use TPhysGeomTransform, so these calls are made
// here, where that mark is expected.
#pragma once

#include <ode/collision.h>

namespace kx::physics::ode_transform {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
inline dGeomID create(dSpaceID space) {
    return dCreateGeomTransform(space);
}
inline dGeomID geom(dGeomID transform) {
    return dGeomTransformGetGeom(transform);
}
inline void setGeom(dGeomID transform, dGeomID geom) {
    dGeomTransformSetGeom(transform, geom);
}
inline int cleanup(dGeomID transform) {
    return dGeomTransformGetCleanup(transform);
}
inline void setCleanup(dGeomID transform, int mode) {
    dGeomTransformSetCleanup(transform, mode);
}
inline int info(dGeomID transform) {
    return dGeomTransformGetInfo(transform);
}
inline void setInfo(dGeomID transform, int mode) {
    dGeomTransformSetInfo(transform, mode);
}
#pragma GCC diagnostic pop

}  // namespace kx::physics::ode_transform
