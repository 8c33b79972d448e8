#include "host/subsystems.h"

#include "host/register_framework.h"
#include "math/register_math.h"
#include "render/gl/register_gl.h"
#include "render/register_render.h"
#include "script/builtins/register_builtins.h"
#ifdef KX_WITH_PHYSICS
#include "physics/register_physics.h"
#endif

namespace kx::host {

void registerSubsystems(script::Registry& reg, const SubsystemServices& services) {
    script::registerBuiltins(reg);
    render::registerGL(reg, services.handles, services.log);
    math::registerMath(reg);
    render::registerRender(reg);
#ifdef KX_WITH_PHYSICS
    physics::registerPhysics(reg, services.handles, services.log);
#endif
    registerFramework(reg);
}

}  // namespace kx::host
