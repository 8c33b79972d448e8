#include "host/subsystem_hooks.h"

#include "render/gl/register_gl.h"
#include "sound/midi_source.h"
#include "sound/openal_sound_manager.h"

namespace kx::host {

void connectSubsystemsToContext(GLContextHooks& hooks) {
    hooks.contextCreated = [] { render::glContextCreated(); };
}

namespace {

std::unique_ptr<sound::TSoundManager> createSoundManager(const SoundServices& services) {
    sound::SoundHost host;
    host.processMessages = services.processMessages;
    host.log = services.log;
    host.assets = services.assets;
    host.soundfont = sound::soundfontPath();
    return std::make_unique<sound::OpenALSoundManager>(std::move(host));
}

}  // namespace

StartupHooks subsystemStartupHooks() {
    StartupHooks hooks;
    hooks.createSoundManager = createSoundManager;
    return hooks;
}

}  // namespace kx::host
