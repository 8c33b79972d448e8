// The one line the OpenGL script interface logs when it refuses a call.
//
// The player points the sink at its log file (written only when the command line holds LOG);
// without a sink nothing is written.
#pragma once

#include <functional>
#include <string_view>

namespace kx::render::gl {

using LogSink = std::function<void(std::string_view line)>;

void setLogSink(LogSink sink);
void logLine(std::string_view line);

}  // namespace kx::render::gl
