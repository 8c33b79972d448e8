// Query results whose size depends on the parameter name (glGetIntegerv(GL_VIEWPORT) writes four
// values, GL_MODELVIEW_MATRIX sixteen, glGetMapdv a whole control-point grid): GL writes them
// twice into buffers of the player's, one filled with one byte pattern and one with another. GL
// writes a result from its start on, so the result ends at the first byte where both buffers
// still hold their pattern. Only when it fits the script's variable is it copied there;
// otherwise the call is refused. No table of parameter names is needed, so a name of a newer GL
// cannot overrun a variable either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "render/gl/gl_pointers.h"

namespace kx::render::gl {

// Room for the largest result any query writes: Mesa's largest, a 30 x 30 grid of
// four-component double control points, is 28,800 bytes.
inline constexpr std::size_t kQueryBufferBytes = 256 * 1024;

// Runs `run(buffer)` on both buffers and copies the result to `destination` when it holds no
// more than `available` bytes; answers the result's size either way.
std::size_t runQuery(const std::function<void(void* buffer)>& run, void* destination, std::uint64_t available);

// Runs the query `call(T* out)` for argument `number` of `args`' function and stores its result
// at the script pointer `value`.
template <typename T, typename Call>
void queryInto(PointerArgs& args, int number, const char* param, GLint value, Call call) {
    std::uint64_t available = 0;
    T* destination = args.output<T>(number, param, value, available);
    const std::size_t written =
        runQuery([&](void* buffer) { call(static_cast<T*>(buffer)); }, destination, available);
    if (written > available) {
        args.refuse(number, param,
                    "the result has " + std::to_string(written) + " bytes and the variable " +
                        std::to_string(available));
    }
}

}  // namespace kx::render::gl
