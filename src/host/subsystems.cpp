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

namespace kx::host {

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
    return {};
}

}  // namespace kx::host
