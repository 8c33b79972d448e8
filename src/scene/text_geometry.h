// The geometry of a line of 3D text, without any scene class: for each character its polygons in
// the text's own coordinates, ready to become body primitives (TGLText turns them into one).
//
// Solid letters: the front faces at z = 0 wound counter-clockwise seen from +z, the back faces at
// z = -extrusion wound the other way, and side walls of quads joining the two along every
// outline edge, wound to face outwards. Outline letters: the contours as line segments at z = 0.
// The em square is 1 unit. Each glyph sits at the pen before its own advance; the pen then moves
// by the glyph's cell increment, its advance turned by the escapement. The escapement turns the
// whole line (glyphs and direction); the base-line angle turns each glyph about its own origin as
// well.
#pragma once

#include "math/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::scene {

class TPolyLists;

struct TextParameters {
    std::string font = "Arial";  // face name, or the path of a font file
    float deviation = 0.05f;     // em units
    float extrusion = 0.3f;      // em units along -z
    float escapement = 0;        // degrees
    float baseline = 0;          // degrees
    float weight = 0;            // in tens: 40 normal, 70 bold, 0 the face's default
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool lines = false;
};

// OpenGL primitive mode codes of the polygons.
inline constexpr std::int32_t kModeLines = 1;
inline constexpr std::int32_t kModeTriangles = 4;
inline constexpr std::int32_t kModeQuads = 7;

struct TextPolygon {
    std::int32_t mode = kModeTriangles;
    std::vector<math::TVec3f> positions;
};

struct TextGlyph {
    // In this order and only when not empty: triangles (front and back faces), quads (side walls),
    // lines (outline mode).
    std::vector<TextPolygon> polygons;
    math::TVec2f cellIncrement{};  // the pen's move after this glyph
};

// One glyph per byte of `text` (ANSI code page), placed along the pen. Throws std::runtime_error
// when no font can be opened. Needs the GLU tessellator's entry points (render/gl).
std::vector<TextGlyph> buildTextGlyphs(const TextParameters& parameters, std::string_view text);

// Every polygon of every glyph as a polygon of its own, in glyph order, with the vertex records
// of captured glyphs: colour (1, 1, 1, 1), normal (0, 0, 1), texture coordinate (0, 0, 0, 1).
void appendTextPolygons(const std::vector<TextGlyph>& glyphs, TPolyLists& lists);

// The face weight that the parameters ask for: Weight · 10 rounded to the nearest integer, halves
// to even; 0 the face's default.
std::int32_t requestedWeight(float weight);
// Tenths of degrees, rounded the same way, as degrees.
double roundedAngle(float degrees);

}  // namespace kx::scene
