// How much memory GL reads or writes through a pointer parameter, from the call's other
// arguments and GL's state: value counts by parameter name, pixel rectangles under the pixel-store
// modes, evaluator and NURBS control points, index and list arrays. gl_functions.def names one of
// these (or a plain count) for every pointer parameter; the wrapper checks the extent before GL
// runs (gl_pointers.h).
//
// Counts are of the pointer's own element type; the *Bytes functions count bytes. A negative size
// gives 0: GL refuses such a call without touching memory.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kx::render::gl {

// Values that the set functions read through their vector forms (glLightfv, glTexParameteriv ...)
// for a parameter name: 4 for colours and planes, 3 for directions, 1 for everything else.
std::int64_t fogValues(GLenum pname);
std::int64_t lightValues(GLenum pname);
std::int64_t lightModelValues(GLenum pname);
std::int64_t materialValues(GLenum pname);
std::int64_t texEnvValues(GLenum pname);
std::int64_t texGenValues(GLenum pname);
std::int64_t texParameterValues(GLenum pname);
std::int64_t pointParameterValues(GLenum pname);

// Bytes of a pixel rectangle (dimensions 1, 2 or 3) of that format and type as GL reads it
// (unpack) or writes it (pack) under the current pixel-store modes, skipped rows and pixels
// included. An unknown format or type gives 0 (GL refuses it).
std::int64_t unpackBytes(int dimensions, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type);
std::int64_t packBytes(int dimensions, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type);
// What glGetTexImage writes for that level, and glGetCompressedTexImage.
std::int64_t texImageBytes(GLenum target, GLint level, GLenum format, GLenum type);
std::int64_t compressedTexImageBytes(GLenum target, GLint level);

// Bytes of `count` indices or list names of that type (glDrawElements, glCallLists).
std::int64_t indexBytes(GLsizei count, GLenum type);
std::int64_t listNameBytes(GLsizei n, GLenum type);

// Reals that an evaluator map reads: the last control point's offset plus its components.
std::int64_t map1Values(GLenum target, GLint stride, GLint order);
std::int64_t map2Values(GLenum target, GLint ustride, GLint uorder, GLint vstride, GLint vorder);
// The same for GLU's NURBS curves, surfaces and piecewise linear trim curves.
std::int64_t nurbsCurveValues(GLint knotCount, GLint stride, GLint order, GLenum type);
std::int64_t nurbsSurfaceValues(GLint sKnotCount, GLint tKnotCount, GLint sStride, GLint tStride, GLint sOrder,
                                GLint tOrder, GLenum type);
std::int64_t pwlCurveValues(GLint count, GLint stride, GLenum type);

}  // namespace kx::render::gl
