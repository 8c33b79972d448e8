#include "host/subsystem_hooks.h"

#include "package/package_error.h"
#include "render/asset_registries.h"
#include "render/gl/register_gl.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "render/renderer_view.h"
#include "render/scene_loader.h"
#include "scene/display_list.h"
#if KX_WITH_SOUND
#include "sound/midi_source.h"
#include "sound/openal_sound_manager.h"
#endif
#if KX_WITH_PHYSICS
#include "physics/initialize.h"
#include "physics/register_physics.h"
#endif

namespace kx::host {

void connectSubsystemsToContext(GLContextHooks& hooks) {
    hooks.contextCreated = [] {
        render::glContextCreated();
        render::startRenderContext();
    };
    hooks.startRenderer = [](int width, int height) { render::startRenderer(width, height); };
    hooks.rebuildObjects = [] { scene::rebuildGLObjects(); };
    hooks.recompileAssets = [] { render::compileAllAssets(); };
    hooks.redrawDynamicTextures = [] { render::compileDynamicTextures(); };
    hooks.drawScene = [] { render::kxDrawScene(); };
    hooks.resizeViewport = [](int width, int height) { render::kxResizeViewport(width, height); };
}

namespace {

#if KX_WITH_SOUND
std::unique_ptr<sound::TSoundManager> createSoundManager(const SoundServices& services) {
    sound::SoundHost host;
    host.processMessages = services.processMessages;
    host.log = services.log;
    host.assets = services.assets;
    host.soundfont = sound::soundfontPath();
    return std::make_unique<sound::OpenALSoundManager>(std::move(host));
}
#endif

// The scene section is the scene file as stored: the loader reads what the package's
// decompression stream gives. A refused scene ends the start-up as a broken package does.
void loadScene(const Package& package) {
    package::DecompressionStream stream = package.OpenSectionStream(package.trailer().SceneOffset, "scene section");
    try {
        render::LoadScene(
            render::readSceneContent([&stream](char* buffer, std::size_t count) { return stream.read(buffer, count); }));
    } catch (const render::SceneError& error) {
        throw package::PackageError(package.path() + ": scene section: " + error.what());
    }
}

// The scene graph, "Root" and the assets, then the physics objects.
void publishScene(const PublishObject& publish) {
    render::publishScene(publish);
#if KX_WITH_PHYSICS
    physics::publishPhysics(publish);
#endif
}

}  // namespace

StartupHooks subsystemStartupHooks() {
    StartupHooks hooks;
    hooks.loadScene = loadScene;
    hooks.publishScene = publishScene;
#if KX_WITH_SOUND
    hooks.createSoundManager = createSoundManager;
#endif
#if KX_WITH_PHYSICS
    // The package's physics library is for another platform: the linked ODE is used.
    hooks.initPhysics = [](const Package&, const LogFile&) { return physics::PhysicInitialize(); };
    hooks.eventsConnected = [](script::TPSExec& engine) { physics::connectContactEvent(engine); };
    hooks.eventsDisconnected = [] { physics::disconnectContactEvent(); };
    hooks.shutdown = [] { physics::endPhysics(); };
#endif
    return hooks;
}

}  // namespace kx::host
