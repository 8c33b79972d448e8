// The state bytes of render and texture settings. A state byte: 0 leaves OpenGL alone, 1 enables
// the capability, 2 enables it and sets its parameters, 3 disables it; any other value acts like 0.
// A flag byte (value-only settings): 0 leaves the value alone, anything else sets it.
#pragma once

#include <cstdint>

#include "render/gl/gl_api.h"

namespace kx::render {

namespace tri_state {
constexpr std::uint8_t kLeave = 0;
constexpr std::uint8_t kEnable = 1;
constexpr std::uint8_t kEnableAndSet = 2;
constexpr std::uint8_t kDisable = 3;
}  // namespace tri_state

inline bool enables(std::uint8_t state) {
    return state == tri_state::kEnable || state == tri_state::kEnableAndSet;
}
inline bool setsParameters(std::uint8_t state) {
    return state == tri_state::kEnableAndSet;
}
inline bool disables(std::uint8_t state) {
    return state == tri_state::kDisable;
}

// glEnable / glDisable of `capability` as the state says.
inline void emitSwitch(std::uint8_t state, GLenum capability) {
    if (enables(state))
        gl::glEnable(capability);
    else if (disables(state))
        gl::glDisable(capability);
}

// glEnable(capability) for 1 and 2, then the parameters for 2; glDisable for 3.
template <typename SetParameters>
void emitWithParameters(std::uint8_t state, GLenum capability, SetParameters setParameters) {
    if (enables(state)) gl::glEnable(capability);
    if (setsParameters(state)) setParameters();
    if (disables(state)) gl::glDisable(capability);
}

// The state a capability is read back as: `on` (1, or 2 with parameters) when enabled, else 3.
inline std::uint8_t stateOf(bool enabled, std::uint8_t on = tri_state::kEnable) {
    return enabled ? on : tri_state::kDisable;
}
inline bool isEnabled(GLenum capability) {
    return gl::glIsEnabled(capability) != GL_FALSE;
}
inline GLint queryInt(GLenum name) {
    GLint value = 0;
    gl::glGetIntegerv(name, &value);
    return value;
}
inline GLfloat queryFloat(GLenum name) {
    GLfloat value = 0;
    gl::glGetFloatv(name, &value);
    return value;
}

}  // namespace kx::render
