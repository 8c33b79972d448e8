#include "host/subsystems.h"

#include "host/gl_entry_points.h"
#include "host/register_framework.h"

#if __has_include("script/builtins/register_builtins.h")
#include "script/builtins/register_builtins.h"
#define KX_HAS_BUILTINS 1
#endif
#if defined(KX_HAVE_math) && __has_include("math/register_math.h")
#include "math/register_math.h"
#define KX_HAS_MATH 1
#endif
#if defined(KX_HAVE_render) && __has_include("render/register_gl.h")
#include "render/gl_entry_points.h"
#include "render/gl_log.h"
#include "render/register_gl.h"
#define KX_HAS_GL 1
#endif
#if defined(KX_HAVE_sound) && __has_include("sound/register_sound.h")
#include "sound/midi_source.h"
#include "sound/register_sound.h"
#include "sound/sound_manager.h"
#define KX_HAS_SOUND 1
#include <fstream>
#include <memory>
#endif

namespace kx::host {

#ifdef KX_HAS_SOUND
namespace {

// The player's sound manager, from its creation at start-up to shutdown.
std::unique_ptr<sound::TSoundManager>& playerSoundManager() {
    static std::unique_ptr<sound::TSoundManager> manager;
    return manager;
}

// A registry built only for its declarations (the compiler, `kx imports`) binds an idle manager,
// which never opens an audio output.
sound::TSoundManager& soundManagerToRegister() {
    if (playerSoundManager()) return *playerSoundManager();
    static sound::TSoundManager idle = [] {
        sound::SoundHost host;
        host.openOutput = nullptr;
        return sound::TSoundManager(std::move(host));
    }();
    return idle;
}

std::function<void()> createSoundManager(const SoundServices& services) {
    sound::SoundHost host;
    host.processMessages = services.processMessages;
    host.writeLine = services.writeLine;
    host.diagnostics = [writeLine = services.writeLine](std::string_view line) {
        writeLine("Sound: " + std::string(line));
    };
    host.readFile = [](std::string_view name, std::string& error) -> std::optional<std::string> {
        std::ifstream in{std::string(name), std::ios::binary};
        if (!in) {
            error = "cannot open the file";
            return std::nullopt;
        }
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    host.soundfont = sound::soundfontPath();
    playerSoundManager() = std::make_unique<sound::TSoundManager>(std::move(host));
    return [] {
        if (playerSoundManager()) playerSoundManager()->pump();
    };
}

}  // namespace
#endif

void registerSubsystems(script::Registry& reg) {
#ifdef KX_HAS_BUILTINS
    script::registerBuiltins(reg);
#endif
#ifdef KX_HAS_GL
    render::registerGL(reg);
#endif
#ifdef KX_HAS_MATH
    math::registerMath(reg);
#endif
    registerFramework(reg);
#ifdef KX_HAS_SOUND
    sound::registerSound(reg, soundManagerToRegister());
#endif
}

void connectSubsystemsToContext([[maybe_unused]] GLContextHooks& hooks) {
#ifdef KX_HAS_GL
    hooks.resolveEntryPoints = [] { render::gl::resolveEntryPoints(lookUpGLProc); };
#endif
}

void connectSubsystemsToLog([[maybe_unused]] const LogFile& log) {
#ifdef KX_HAS_GL
    render::gl::setLogSink([log](std::string_view line) { log.WRITELN(line); });
#endif
}

StartupHooks subsystemStartupHooks() {
    StartupHooks hooks;
#ifdef KX_HAS_SOUND
    hooks.createSoundManager = createSoundManager;
    hooks.shutdown = [] { playerSoundManager().reset(); };
#endif
    return hooks;
}

}  // namespace kx::host
