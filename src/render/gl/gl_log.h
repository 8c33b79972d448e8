// The one line the OpenGL script interface logs when it refuses a call ("GL: ...").
//
// registerGL points it at the player's log (written only when the command line holds LOG); before
// that nothing is written.
#pragma once

#include <string_view>

#include "core/log.h"

namespace kx::render::gl {

void useLog(core::Log log);
// "GL: text".
void logRefusal(std::string_view text);

}  // namespace kx::render::gl
