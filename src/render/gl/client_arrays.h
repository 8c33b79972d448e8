// The client vertex arrays a draw call makes GL read. A script sets their pointers long before it
// draws (glVertexPointer, glInterleavedArrays ...), so they are checked when it draws: for every
// enabled array, the vertices the call uses must lie inside the script storage, mapped buffer or
// buffer object the array's pointer points into.
//
// Inside glBegin / glEnd GL answers no state queries, so the arrays are described when the
// script calls glBegin and glArrayElement is checked against that description.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kx::render::gl {

// How many vertices (from index 0) every enabled client array holds, and the array that holds
// the fewest; INT64_MAX vertices when none is enabled.
struct ClientArrayLimit {
    std::int64_t vertices;
    const char* array;
};
ClientArrayLimit clientArrayLimit();

// Refuses the draw, with an engine error naming `function`, unless the arrays hold vertex `last`
// (and so every vertex before it).
void checkClientArrays(const char* function, std::int64_t last);

// What glBegin and glEnd tell the checks of glArrayElement.
void primitiveBegun();
void primitiveEnded();
// The array element about to be drawn: inside glBegin / glEnd against the arrays described at
// glBegin, otherwise against the arrays now.
void checkArrayElement(GLint index);

}  // namespace kx::render::gl
