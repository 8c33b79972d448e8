/*
 * Fills one script registry by calling each subsystem's registration function in turn, passing on
 * the log, asset reader, handle table and sound manager to those that take them. Physics and sound
 * join only in builds that enable them, so the set of names a script can use depends on the build
 * switches.
 */
#include "host/subsystems.h"

#include "host/framework.h"
#include "host/register_framework.h"
#include "math/register_math.h"
#include "mesh/register_curves.h"
#include "mesh/register_mesh.h"
#include "mesh/register_surfaces.h"
#include "render/gl/register_gl.h"
#include "render/register_render.h"
#include "scene/expression_state.h"
#include "scene/register_bodies.h"
#include "scene/register_scene.h"
#include "scene/register_text.h"
#include "script/builtins/register_builtins.h"
#if KX_WITH_SOUND
#include "sound/register_sound.h"
#endif
#if KX_WITH_PHYSICS
#include "physics/register_physics.h"
#endif

namespace kx::host {

void registerSubsystems(script::Registry& reg, const SubsystemServices& services) {
    script::registerBuiltins(reg);
    mesh::registerMesh(reg);
    scene::registerScene(reg, services.assets, services.log);
    // The random source looks up the current framework at each call instead of capturing it here,
    // so this registration needs no framework yet; while there is none, the value comes from
    // ownExpressionRandom.
    scene::registerBodies(reg, services.assets, [] {
        TFramework* framework = currentFramework();
        return framework != nullptr ? framework->RANDOM() : scene::ownExpressionRandom();
    });
    scene::registerText(reg);
    render::registerGL(reg, services.handles, services.log);
    math::registerMath(reg);
    render::registerRender(reg, services.log, services.assets);
    mesh::registerTriMeshes(reg, services.assets, services.log);
    mesh::registerSurfaces(reg, services.assets, services.log);
    mesh::registerCurves(reg);
#if KX_WITH_PHYSICS
    physics::registerPhysics(reg, services.handles, services.log);
#endif
    registerFramework(reg);
#if KX_WITH_SOUND
    sound::registerSound(reg, services.sound);
#endif
}

}  // namespace kx::host
