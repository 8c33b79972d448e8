/*
 * Turns a string into placed polygons, one glyph per byte. buildTextGlyphs opens the face, fetches
 * each outline and hands it to glyphPolygons, which either traces it as line segments or fills it
 * through the GLU tessellator and adds back faces and side walls. Two placements carry the layout:
 * one turns the glyphs and holds the pen, the other gives the direction in which the pen advances.
 * appendTextPolygons later copies the finished polygons into a body's lists.
 */
#include "scene/text_geometry.h"

#include "render/gl/gl_api.h"
#include "scene/glyph_outline.h"
#include "scene/poly_lists.h"

#include <cmath>
#include <deque>
#include <numbers>

namespace kx::scene {
namespace {

using math::TVec3f;
using TessVertex = std::array<GLdouble, 3>;

// The tessellator's output, collected through its callbacks. It keeps pointers to the vertices
// it is given and to those it makes where contours cross, so both live in a deque (stable).
struct Tessellation {
    std::deque<TessVertex> vertices;
    std::vector<const TessVertex*> triangles;  // three per triangle
    // A callback cannot return an error, so it is noted here and fillContours checks it once the
    // polygon has ended.
    bool failed = false;
};

// The pointer is the one given to gluTessBeginPolygon; the _DATA variants of the callbacks pass it
// back.
Tessellation& of(void* data) { return *static_cast<Tessellation*>(data); }

void GLAPIENTRY onVertex(void* vertex, void* data) { of(data).triangles.push_back(static_cast<TessVertex*>(vertex)); }
// The blend weights are ignored because a vertex carries nothing but its position. The address
// written to out comes back later through onVertex, so it has to stay valid until the triangles
// are read.
void GLAPIENTRY onCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    of(data).vertices.push_back({coords[0], coords[1], coords[2]});
    *out = &of(data).vertices.back();
}
void GLAPIENTRY onError(GLenum, void* data) { of(data).failed = true; }
// Having an edge-flag callback makes the tessellator emit separate triangles only (no fans or
// strips), which is the one shape the faces need.
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY onBeginOrEnd(void*) {}
void GLAPIENTRY onBegin(GLenum, void*) {}

template <typename Fn>
_GLUfuncptr callback(Fn fn) {
    // The cast drops the signature, so the compiler cannot check that a function fits the callback
    // slot it is registered for; the parameter lists above have to match GLU's.
    return reinterpret_cast<_GLUfuncptr>(fn);
}

// The filled area of the contours under the non-zero rule (outlines of both orientations), as
// triangles wound counter-clockwise seen from +z. Empty when the tessellator is not available or
// fails.
std::vector<OutlinePoint> fillContours(const std::vector<Contour>& contours) {
    GLUtesselator* tess = gl::gluNewTess();
    if (tess == nullptr) return {};
    Tessellation result;
    gl::gluTessCallback(tess, GLU_TESS_BEGIN_DATA, callback(onBegin));
    gl::gluTessCallback(tess, GLU_TESS_END_DATA, callback(onBeginOrEnd));
    gl::gluTessCallback(tess, GLU_TESS_VERTEX_DATA, callback(onVertex));
    gl::gluTessCallback(tess, GLU_TESS_COMBINE_DATA, callback(onCombine));
    gl::gluTessCallback(tess, GLU_TESS_ERROR_DATA, callback(onError));
    gl::gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, callback(onEdgeFlag));
    gl::gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Stating the normal fixes which side counts as the front, so the triangles come out
    // counter-clockwise from +z whatever the direction of the contours.
    gl::gluTessNormal(tess, 0, 0, 1);
    gl::gluTessBeginPolygon(tess, &result);
    for (const Contour& contour : contours) {
        gl::gluTessBeginContour(tess);
        for (const OutlinePoint& p : contour) {
            // Stored before the call, because the tessellator takes the address of the stored
            // copy, both as coordinates and as the data handed to onVertex.
            result.vertices.push_back({p.x, p.y, 0});
            gl::gluTessVertex(tess, result.vertices.back().data(), &result.vertices.back());
        }
        gl::gluTessEndContour(tess);
    }
    gl::gluTessEndPolygon(tess);
    gl::gluDeleteTess(tess);
    std::vector<OutlinePoint> corners;
    // An error discards the triangles collected so far. The side walls do not depend on this
    // result, so a solid glyph can still have walls without faces.
    if (result.failed || result.triangles.size() % 3 != 0) return corners;
    for (const TessVertex* v : result.triangles)
        corners.push_back({(*v)[0], (*v)[1]});
    return corners;
}

// Rotation by `degrees` about the origin followed by the move to the pen.
struct Placement {
    double cosine = 1, sine = 0;
    double penX = 0, penY = 0;

    TVec3f at(OutlinePoint p, double z) const {
        // With a rotation of 90 degrees and the pen at (2, 0), the point (1, 0) lands at (2, 1).
        // The sum is made in double and narrowed once.
        return {static_cast<float>(penX + p.x * cosine - p.y * sine), static_cast<float>(penY + p.x * sine + p.y * cosine),
                static_cast<float>(z)};
    }
};

Placement rotation(double degrees) {
    const double radians = degrees * std::numbers::pi / 180;
    // The pen members keep their zero defaults, so a new placement starts at the origin.
    return {std::cos(radians), std::sin(radians)};
}

TextPolygon faces(const std::vector<OutlinePoint>& triangles, const Placement& place, double extrusion) {
    TextPolygon polygon{kModeTriangles, {}};
    const bool solid = extrusion != 0;
    // A negative extrusion puts the back faces in front: the windings swap with it.
    const bool frontFlipped = extrusion < 0;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const OutlinePoint& a = triangles[i];
        const OutlinePoint& b = triangles[i + 1];
        const OutlinePoint& c = triangles[i + 2];
        // With extrusion -0.3 the other faces lie at z = +0.3, so the ones at z = 0 are at the
        // rear and must look towards -z: c, b, a is clockwise seen from +z.
        if (frontFlipped) polygon.positions.insert(polygon.positions.end(), {place.at(c, 0), place.at(b, 0), place.at(a, 0)});
        else polygon.positions.insert(polygon.positions.end(), {place.at(a, 0), place.at(b, 0), place.at(c, 0)});
    }
    // Without depth the back faces would coincide with the front ones, so a flat letter is a
    // single layer.
    if (!solid) return polygon;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const OutlinePoint& a = triangles[i];
        const OutlinePoint& b = triangles[i + 1];
        const OutlinePoint& c = triangles[i + 2];
        const double z = -extrusion;
        if (frontFlipped) polygon.positions.insert(polygon.positions.end(), {place.at(a, z), place.at(b, z), place.at(c, z)});
        else polygon.positions.insert(polygon.positions.end(), {place.at(c, z), place.at(b, z), place.at(a, z)});
    }
    return polygon;
}

// One quad per outline edge from z = 0 to z = -extrusion, its corners ordered so that it faces
// away from the filled side of the edge.
TextPolygon sideWalls(const GlyphShape& shape, const Placement& place, double extrusion) {
    TextPolygon polygon{kModeQuads, {}};
    const double z = -extrusion;
    // For an edge along +x and extrusion 0.3, the order a, b, b at depth, a at depth faces +y, the
    // left side. A negative extrusion mirrors the quad in z and turns that normal round, hence the
    // comparison with its sign.
    const bool outwardIsLeft = shape.fillsRight != (extrusion < 0);
    for (const Contour& contour : shape.contours) {
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const OutlinePoint& a = contour[i];
            // The modulo closes the contour: with four points, the edge from index 3 runs back to
            // index 0.
            const OutlinePoint& b = contour[(i + 1) % contour.size()];
            if (outwardIsLeft) polygon.positions.insert(polygon.positions.end(), {place.at(a, 0), place.at(b, 0), place.at(b, z), place.at(a, z)});
            else polygon.positions.insert(polygon.positions.end(), {place.at(a, 0), place.at(a, z), place.at(b, z), place.at(b, 0)});
        }
    }
    return polygon;
}

TextPolygon outlineLines(const GlyphShape& shape, const Placement& place) {
    TextPolygon polygon{kModeLines, {}};
    for (const Contour& contour : shape.contours) {
        // Separate segments need both ends, so a contour of n points gives 2n positions.
        for (std::size_t i = 0; i < contour.size(); ++i)
            polygon.positions.insert(polygon.positions.end(), {place.at(contour[i], 0), place.at(contour[(i + 1) % contour.size()], 0)});
    }
    return polygon;
}

std::vector<TextPolygon> glyphPolygons(const GlyphShape& shape, const Placement& place, const TextParameters& parameters) {
    std::vector<TextPolygon> polygons;
    // Outline mode ignores the extrusion.
    if (parameters.lines) {
        polygons.push_back(outlineLines(shape, place));
    } else {
        polygons.push_back(faces(fillContours(shape.contours), place, parameters.extrusion));
        if (parameters.extrusion != 0) polygons.push_back(sideWalls(shape, place, parameters.extrusion));
    }
    // A shape without contours leaves nothing here, yet its glyph stays in the result because its
    // advance still moves the pen.
    std::erase_if(polygons, [](const TextPolygon& p) { return p.positions.empty(); });
    return polygons;
}

}  // namespace

void appendTextPolygons(const std::vector<TextGlyph>& glyphs, TPolyLists& lists) {
    for (const TextGlyph& glyph : glyphs) {
        for (const TextPolygon& polygon : glyph.polygons) {
            // The count is announced before the vertices, so it must equal the number of
            // NextVertexv calls that follow.
            lists.NextPoly(polygon.mode, static_cast<std::int32_t>(polygon.positions.size()));
            for (const TVec3f& position : polygon.positions) {
                lists.NextVertexv(position);
                lists.VertexNormal(0, 0, 1);
            }
        }
    }
}

std::int32_t requestedWeight(float weight) {
    // 70 gives 700; 0.25 gives 2.5 and so 2, under the default rounding mode.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(weight) * 10));
}

// 12.34 becomes 123.4, then 123, then 12.3.
double roundedAngle(float degrees) { return std::nearbyint(static_cast<double>(degrees) * 10) / 10; }

std::vector<TextGlyph> buildTextGlyphs(const TextParameters& parameters, std::string_view text) {
    std::vector<TextGlyph> glyphs;
    // Returns before the font is opened, so empty text cannot fail on a missing font.
    if (text.empty()) return glyphs;
    const std::int32_t weight = requestedWeight(parameters.weight);
    const auto font = openFontFace({parameters.font, weight > 0 ? weight : 0, parameters.italic});
    // Bold and italic are asked of the outline style just when the opened face lacks them, so that
    // a bold face is not thickened twice. Weight 60 is the lowest that counts as bold here.
    const OutlineStyle style{parameters.deviation, weight >= 600 && !font->isBold(), parameters.italic && !font->isItalic(),
                             parameters.underline, parameters.strikeout};
    const Placement line = rotation(roundedAngle(parameters.escapement));
    // With escapement 30 and base-line angle 10, glyphs are turned by 40 degrees while the pen
    // still travels along 30.
    Placement place = rotation(roundedAngle(parameters.escapement) + roundedAngle(parameters.baseline));
    for (const char character : text) {
        // The cast keeps bytes from 128 up from turning into negative indices where char is
        // signed.
        const GlyphShape shape = glyphShape(*font, font->glyphIndexOfByte(static_cast<std::uint8_t>(character)), style);
        TextGlyph glyph;
        glyph.polygons = glyphPolygons(shape, place, parameters);
        glyph.cellIncrement = {static_cast<float>(shape.advance * line.cosine), static_cast<float>(shape.advance * line.sine)};
        // Adds the increment already rounded to float, so the pen equals the running sum of the
        // increments reported to callers.
        place.penX += glyph.cellIncrement.x;
        place.penY += glyph.cellIncrement.y;
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

}  // namespace kx::scene
