// Shadow information and the two stencil shadow volumes of TMesh.
//
// Both casts find the triangles facing the light, take as silhouette every edge of a facing
// triangle whose neighbour does not face it (or that has none), and extrude silhouette vertices
// away from the light by the shadow length. The depth-pass cast draws the side quads twice, front
// faces incrementing and back faces decrementing the stencil; the depth-fail cast adds the caps
// and counts where the depth test fails, which stays right when the eye is inside the volume.
#include <cmath>

#include "math/construct.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "mesh/edge_neighbours.h"
#include "mesh/mesh.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "scene/renderer_state.h"

namespace kx::mesh {

namespace {

// The plane through three corners; (A, B, C) = (P2 - P1) x (P3 - P1).
void setPlane(ShadowRecord& r, const TVec3f& p1, const TVec3f& p2, const TVec3f& p3) {
    r.a = p1.y * (p2.z - p3.z) + p2.y * (p3.z - p1.z) + p3.y * (p1.z - p2.z);
    r.b = p1.z * (p2.x - p3.x) + p2.z * (p3.x - p1.x) + p3.z * (p1.x - p2.x);
    r.c = p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y);
    r.d = -(p1.x * (p2.y * p3.z - p3.y * p2.z) + p2.x * (p3.y * p1.z - p1.y * p3.z) +
            p3.x * (p1.y * p2.z - p2.y * p1.z));
}

GLenum incrementOp() {
    return gl::glCapabilities().gl14 ? GL_INCR_WRAP : GL_INCR;
}

GLenum decrementOp() {
    return gl::glCapabilities().gl14 ? GL_DECR_WRAP : GL_DECR;
}

}  // namespace

bool TMesh::hasShadowInfo() const {
    return !shadowInfo_.empty() && shadowInfo_.size() == triangles_.size() &&
           extrusion_.size() == vertices_.size() && edgeList_.size() == 6 * triangles_.size();
}

void TMesh::CreateShadowInfo() {
    shadowInfo_.assign(triangles_.size(), ShadowRecord{});
    // Every edge of every triangle may be a silhouette edge (surfaces whose neighbouring
    // triangles alternately face and turn away), so the list has room for all of them.
    edgeList_.assign(6 * triangles_.size(), 0);
    extrusion_.assign(vertices_.size(), Extrusion{});
    edgeCount_ = 0;
    const std::vector<EdgeNeighbours> neighbours = findEdgeNeighbours(triangles_);
    for (std::size_t t = 0; t < triangles_.size(); ++t)
        for (int k = 0; k < 3; ++k)
            shadowInfo_[t].neighbour[k] = neighbours[t][static_cast<std::size_t>(k)];
    ComputeShadowPlaneEq();
}

void TMesh::ensureShadowInfo() {
    if (!hasShadowInfo()) CreateShadowInfo();
}

void TMesh::ComputeShadowPlaneEq() {
    if (shadowInfo_.size() != triangles_.size()) return;
    for (std::int32_t t = 0; t < GetTriNum(); ++t) {
        ShadowRecord& r = shadowInfo_[static_cast<std::size_t>(t)];
        if (!validTriangle(t)) {
            r.a = r.b = r.c = r.d = 0;
            continue;
        }
        const TTriIndices& tri = triangles_[static_cast<std::size_t>(t)];
        setPlane(r, vertices_[static_cast<std::size_t>(tri[0])], vertices_[static_cast<std::size_t>(tri[1])],
                 vertices_[static_cast<std::size_t>(tri[2])]);
    }
}

void TMesh::ComputeShadowPlaneNorm() {
    if (shadowInfo_.size() != triangles_.size()) return;
    ComputeShadowPlaneEq();
    for (ShadowRecord& r : shadowInfo_) {
        const float scale = 1.0f / std::sqrt(r.a * r.a + r.b * r.b + r.c * r.c);
        r.normal = {r.a * scale, r.b * scale, r.c * scale};
    }
}

TVec3f TMesh::objectSpaceLight(const TVec3f& eyeLight) const {
    TMat4f modelView = math::MatrixIdentity();  // stays so without a context
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, modelView.m);
    math::MatrixInvert(modelView);
    return math::VectorTransformation(eyeLight, modelView);
}

void TMesh::markFacing(const TVec3f& light, bool planeCountsAsFacing) {
    for (std::int32_t t = 0; t < GetTriNum(); ++t) {
        ShadowRecord& r = shadowInfo_[static_cast<std::size_t>(t)];
        const float s = r.a * light.x + r.b * light.y + r.c * light.z + r.d;
        r.facing = validTriangle(t) && (planeCountsAsFacing ? s >= 0 : s > 0);
    }
}

void TMesh::findSilhouette() {
    edgeCount_ = 0;
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        const ShadowRecord& r = shadowInfo_[t];
        if (!r.facing) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t n = r.neighbour[k];
            if (n != 0 && shadowInfo_[static_cast<std::size_t>(n - 1)].facing) continue;
            edgeList_[edgeCount_++] = triangles_[t][k];
            edgeList_[edgeCount_++] = triangles_[t][(k + 1) % 3];
        }
    }
}

const TVec3f& TMesh::extruded(std::int32_t v, const TVec3f& light) {
    Extrusion& e = extrusion_[static_cast<std::size_t>(v)];
    if (!e.done) {
        const TVec3f& p = vertices_[static_cast<std::size_t>(v)];
        const TVec3f away = math::VectorSub(p, light);
        const float factor = scene::rendererState().shadowLength / math::VectorLength(away);
        e.position = math::VectorAdd(p, math::VectorScale(away, factor));
        e.done = true;
    }
    return e.position;
}

void TMesh::drawSideQuads(const TVec3f& light) {
    gl::glBegin(GL_QUADS);
    for (std::size_t e = 0; e < edgeCount_; e += 2) {
        const std::int32_t a = edgeList_[e];
        const std::int32_t b = edgeList_[e + 1];
        gl::glVertex3fv(&vertices_[static_cast<std::size_t>(a)].x);
        gl::glVertex3fv(&extruded(a, light).x);
        gl::glVertex3fv(&extruded(b, light).x);
        gl::glVertex3fv(&vertices_[static_cast<std::size_t>(b)].x);
    }
    gl::glEnd();
}

void TMesh::drawCaps(const TVec3f& light, bool withFrontCap) {
    gl::glBegin(GL_TRIANGLES);
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        if (!validTriangle(static_cast<std::int32_t>(t))) continue;
        const TTriIndices& tri = triangles_[t];
        if (shadowInfo_[t].facing) {
            if (!withFrontCap) continue;
            for (std::int32_t corner : tri.v)
                gl::glVertex3fv(&vertices_[static_cast<std::size_t>(corner)].x);
        } else {
            for (std::int32_t corner : tri.v)
                gl::glVertex3fv(&extruded(corner, light).x);
        }
    }
    gl::glEnd();
}

void TMesh::drawOwnFaces() const {
    bool allValid = true;
    for (std::int32_t t = 0; t < GetTriNum() && allValid; ++t)
        allValid = validTriangle(t);
    if (allValid) {
        gl::glEnableClientState(GL_VERTEX_ARRAY);
        gl::glVertexPointer(3, GL_FLOAT, 0, vertices_.data());
        gl::glDrawElements(GL_TRIANGLES, 3 * GetTriNum(), GL_UNSIGNED_INT, triangles_.data());
        gl::glDisableClientState(GL_VERTEX_ARRAY);
        return;
    }
    // Client arrays would let GL read beyond the vertices: draw only the sound triangles.
    gl::glBegin(GL_TRIANGLES);
    for (std::int32_t t = 0; t < GetTriNum(); ++t) {
        if (!validTriangle(t)) continue;
        for (std::int32_t corner : triangles_[static_cast<std::size_t>(t)].v)
            gl::glVertex3fv(&vertices_[static_cast<std::size_t>(corner)].x);
    }
    gl::glEnd();
}

void TMesh::CastFastShadow(const TVec3f& light, std::uint8_t flag) {
    ensureShadowInfo();
    for (Extrusion& e : extrusion_)
        e.done = false;
    const TVec3f l = objectSpaceLight(light);
    markFacing(l, false);
    findSilhouette();

    gl::glEnable(GL_CULL_FACE);
    gl::glCullFace(GL_BACK);
    gl::glStencilOp(GL_KEEP, GL_KEEP, incrementOp());
    drawSideQuads(l);
    gl::glCullFace(GL_FRONT);
    gl::glStencilOp(GL_KEEP, GL_KEEP, decrementOp());
    drawSideQuads(l);
    gl::glCullFace(GL_BACK);
    if (flag == 0) {
        // Clears the stencil on the object's own front faces: it is not darkened by itself.
        gl::glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        drawOwnFaces();
    }
}

void TMesh::CastShadow(const TVec3f& light, std::uint8_t flag) {
    ensureShadowInfo();
    const TVec3f l = objectSpaceLight(light);
    markFacing(l, true);
    findSilhouette();
    for (std::int32_t v = 0; v < GetVertNum(); ++v) {
        extrusion_[static_cast<std::size_t>(v)].done = false;
        extruded(v, l);
    }

    gl::glEnable(GL_CULL_FACE);
    gl::glCullFace(GL_FRONT);
    gl::glStencilOp(GL_KEEP, incrementOp(), GL_KEEP);
    drawSideQuads(l);
    drawCaps(l, flag != 0);
    gl::glCullFace(GL_BACK);
    gl::glStencilOp(GL_KEEP, decrementOp(), GL_KEEP);
    drawSideQuads(l);
    drawCaps(l, flag != 0);
    if (flag == 0) {
        gl::glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        drawOwnFaces();
    }
}

}  // namespace kx::mesh
