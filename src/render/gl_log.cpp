/*
 * Holds one process-wide sink that setLogSink replaces; logLine passes it the line unless it is
 * empty.
 */
#include "render/gl_log.h"

#include <utility>

namespace kx::render::gl {
namespace {

LogSink& sink() {
    static LogSink instance;
    return instance;
}

}  // namespace

void setLogSink(LogSink newSink) {
    sink() = std::move(newSink);
}

void logLine(std::string_view line) {
    if (sink()) sink()(line);
}

}  // namespace kx::render::gl
