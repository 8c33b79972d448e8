// Picking through OpenGL selection mode: the shown objects are drawn with their registry index
// as the selection name through a pick matrix around a window rectangle, and the hit records
// tell which were inside it.
#pragma once

#include <cstdint>

#include "render/gl/gl_api.h"

namespace kx::scene {
class TObj;
}

namespace kx::render {

// Hits of the shown objects in the window rectangle (x, y, w, h), y counted downwards from the top
// of the viewport; the records go to `buffer` (four words each: name count 1, minimum and
// maximum depth, the registry index). The hit count; -1 when the buffer was too small; 0 without
// a buffer.
std::int32_t Pick(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, GLuint* buffer,
                  std::int32_t bufferSize);

// Of the objects hit in the 4 x 4 pixels around the window point (x, y), the one whose origin is
// nearest to the eye (the first of equals); null over the background.
scene::TObj* nearestObjectAt(std::int32_t x, std::int32_t y);

}  // namespace kx::render
