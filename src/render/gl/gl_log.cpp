/*
 * Holds one replaceable log for the whole process and writes each refusal to it under the GL tag.
 */
#include "render/gl/gl_log.h"

#include <utility>

namespace kx::render::gl {
namespace {

core::Log& currentLog() {
    static core::Log instance;
    return instance;
}

}  // namespace

void useLog(core::Log log) {
    currentLog() = std::move(log);
}

void logRefusal(std::string_view text) {
    currentLog().tagged("GL", text);
}

}  // namespace kx::render::gl
