// TEvaluator2D: drawing. DrawObj sets up OpenGL's evaluators once for the surface, picks the
// patches worth drawing (the window around the camera for an unmoved surface, every patch
// otherwise), culls each by its bounding sphere, draws it from its display list or evaluates it
// again, and finally draws the objects bound to the patches it drew, each once.
#include <algorithm>

#include "math/matrix.h"
#include "math/vector.h"
#include "mesh/evaluator_2d.h"
#include "render/gl/gl_api.h"
#include "scene/frustum.h"
#include "scene/renderer_state.h"

namespace kx::mesh {

namespace {

// The camera window reaches the far distance along a diagonal of the grid.
constexpr double kDiagonal = 1.4142136;

// Clears the surface's drawing flag when DrawObj ends, unless the surface died meanwhile (a bound
// object's draw callback may free it).
class DrawingFlag {
  public:
    DrawingFlag(bool& flag, core::ObjectRef owner) : flag_(flag), owner_(owner) { flag_ = true; }
    ~DrawingFlag() {
        if (core::liveObject(owner_) != nullptr) flag_ = false;
    }
    DrawingFlag(const DrawingFlag&) = delete;
    DrawingFlag& operator=(const DrawingFlag&) = delete;

  private:
    bool& flag_;
    core::ObjectRef owner_;
};

void texCoordMap(const TTexCoordSet& set) {
    const float corners[8] = {set.A.s, set.A.t, set.B.s, set.B.t, set.C.s, set.C.t, set.D.s, set.D.t};
    gl::glMap2f(GL_MAP2_TEXTURE_COORD_2, 0, 1, 2, 2, 0, 1, 4, 2, corners);
}

}  // namespace

void TEvaluator2D::DrawObj() {
    if (drawing_) return;  // reached again through one of its own bound objects
    const DrawingFlag flag(drawing_, ref());
    applyShaders(defaultShaders_);
    gl::glEnable(GL_MAP2_VERTEX_3);
    if (options_.autoNormal)
        gl::glEnable(GL_AUTO_NORMAL);
    else
        gl::glDisable(GL_AUTO_NORMAL);
    gl::glMapGrid2f(resolutionU_, 0, 1, resolutionV_, 0, 1);
    if (options_.texturing) {
        if (!texCoordSets_.empty()) gl::glEnable(GL_MAP2_TEXTURE_COORD_2);
        if (texCoordSets_.size() == 1) texCoordMap(texCoordSets_[0]);
    } else {
        gl::glDisable(GL_MAP2_TEXTURE_COORD_2);
    }
    drawCount_ = 0;
    std::fill(collected_.begin(), collected_.end(), std::uint8_t{0});
    if (patches_.empty()) return;
    if (math::MatrixIsIdentity(GlobalMatrix))
        visitCameraWindow();
    else
        visitAllPatches();
    drawBoundObjects();
}

void TEvaluator2D::visitCameraWindow() {
    const scene::RendererState& renderer = scene::rendererState();
    const float cameraX = renderer.invertedViewMatrix.m[12], cameraZ = renderer.invertedViewMatrix.m[14];
    const double column = roundHalfEven(static_cast<double>((cameraX - originX_) / cellX_ - 0.5f));
    const double row = roundHalfEven(static_cast<double>((cameraZ - originZ_) / cellZ_ - 0.5f));
    const double cell = std::max(cellX_, cellZ_);
    const double reach = roundHalfEven(renderer.farDistance * kDiagonal / cell + 0.5);
    const CellRange rows = windowRange(row, reach, patchesV_);
    const CellRange cols = windowRange(column, reach, patchesU_);
    for (std::int32_t r = rows.first; r <= rows.last; ++r)
        for (std::int32_t c = cols.first; c <= cols.last; ++c) {
            const TSurfacePatch& p = patches_[patchIndex(c, r)];
            if (!p.Visible || !scene::SphereInFrustum(p.Centre.x, p.Centre.y, p.Centre.z, p.Radius)) continue;
            drawPatch(c, r);
            collectObjects(p);
        }
}

void TEvaluator2D::visitAllPatches() {
    for (std::int32_t r = 0; r < patchesV_; ++r)
        for (std::int32_t c = 0; c < patchesU_; ++c) {
            const TSurfacePatch& p = patches_[patchIndex(c, r)];
            if (!p.Visible) continue;
            TVec3f centre;
            math::VectorTransformTo(p.Centre, centre, GlobalMatrix);
            if (!scene::SphereInFrustum(centre.x, centre.y, centre.z, p.Radius * GlobalScale)) continue;
            drawPatch(c, r);
            collectObjects(p);
        }
}

void TEvaluator2D::drawPatch(std::int32_t col, std::int32_t row) {
    TSurfacePatch& p = patches_[patchIndex(col, row)];
    // Shaders are applied outside the list, so the applied-state cache stays true to OpenGL.
    applyShaders(p.Shaders);
    const bool lists = useLists_ && listBase_ != 0;
    if (lists && !p.Dirty) {
        gl::glCallList(p.ListId);
    } else if (lists) {
        gl::glNewList(p.ListId, GL_COMPILE);
        evaluatePatch(col, row);
        gl::glEndList();
        p.Dirty = false;
        gl::glCallList(p.ListId);
    } else {
        evaluatePatch(col, row);
    }
    if (!p.Shaders.empty()) applyShaders(defaultShaders_);
}

void TEvaluator2D::evaluatePatch(std::int32_t col, std::int32_t row) {
    const TSurfacePatch& p = patches_[patchIndex(col, row)];
    float q[27];
    patchArray(col, row, q);
    gl::glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 3, 0, 1, 9, 3, q);
    if (texCoordSets_.size() > 1 && p.TexCoordSet >= 0 && static_cast<std::size_t>(p.TexCoordSet) < texCoordSets_.size())
        texCoordMap(texCoordSets_[static_cast<std::size_t>(p.TexCoordSet)]);
    if (p.Flat)
        drawFlatPatch(p);
    else
        gl::glEvalMesh2(static_cast<GLenum>(options_.meshMode), 0, resolutionU_, 0, resolutionV_);
}

// A flat patch needs no inner grid: its corners, or a fan from its middle whose border follows
// the grid only along edges that a curved neighbour subdivides (so no crack opens there).
void TEvaluator2D::drawFlatPatch(const TSurfacePatch& patch) const {
    const std::int32_t ru = resolutionU_, rv = resolutionV_;
    const auto corners = [](GLenum mode, bool closed) {
        gl::glBegin(mode);
        gl::glEvalCoord2f(0, 0);
        gl::glEvalCoord2f(0, 1);
        gl::glEvalCoord2f(1, 1);
        gl::glEvalCoord2f(1, 0);
        if (closed) gl::glEvalCoord2f(0, 0);
        gl::glEnd();
    };
    switch (options_.meshMode) {
        case GL_POINT: return corners(GL_POINTS, false);
        case GL_LINE: return corners(GL_LINE_STRIP, true);
        case GL_FILL: break;
        default: return;
    }
    const std::uint8_t flags = patch.EdgeFlags & 15;
    if (flags == 15) return corners(GL_QUADS, false);
    // The bits name neighbours by grid side; Q puts v = 0 at the patch's high-z side and, unless
    // NormalsUp, u = 0 at its high-x side. Each edge asks the neighbour that really borders it.
    const bool up = options_.normalsUp;
    const bool straightV0 = flags & kEdgeHighZ, straightV1 = flags & kEdgeLowZ;
    const bool straightU0 = flags & (up ? kEdgeLowX : kEdgeHighX);
    const bool straightU1 = flags & (up ? kEdgeHighX : kEdgeLowX);
    gl::glBegin(GL_TRIANGLE_FAN);
    gl::glEvalCoord2f(0.5f, 0.5f);
    if (straightV0) {  // v = 0, from u = 1 to u = 0
        gl::glEvalPoint2(ru, 0);
        gl::glEvalPoint2(0, 0);
    } else {
        for (std::int32_t i = ru; i >= 0; --i)
            gl::glEvalPoint2(i, 0);
    }
    if (straightU0) {  // u = 0, upwards
        gl::glEvalPoint2(0, rv);
    } else {
        for (std::int32_t j = 1; j <= rv; ++j)
            gl::glEvalPoint2(0, j);
    }
    if (straightV1) {  // v = 1
        gl::glEvalPoint2(ru, rv);
    } else {
        for (std::int32_t i = 1; i <= ru; ++i)
            gl::glEvalPoint2(i, rv);
    }
    if (straightU1) {  // u = 1, downwards
        gl::glEvalPoint2(ru, 0);
    } else {
        for (std::int32_t j = rv - 1; j >= 0; --j)
            gl::glEvalPoint2(ru, j);
    }
    gl::glEnd();
}

void TEvaluator2D::collectObjects(const TSurfacePatch& patch) {
    for (const std::int32_t position : patch.Objects) {
        const auto k = static_cast<std::size_t>(position);
        if (collected_[k] != 0) continue;
        collected_[k] = 1;
        drawList_[drawCount_++] = boundObjects_[k]->ref();
    }
}

void TEvaluator2D::drawBoundObjects() {
    for (std::size_t i = 0; i < drawCount_; ++i)
        if (auto* obj = static_cast<scene::TObj*>(core::liveObject(drawList_[i]))) scene::UpdateGlobalMatrix(*obj, &GlobalMatrix);
    // Display runs draw callbacks, which may free any object, this surface too, or bind others.
    const core::ObjectRef self = ref();
    const std::size_t count = drawCount_;
    for (std::size_t i = 0; i < count; ++i) {
        auto* obj = static_cast<scene::TObj*>(core::liveObject(drawList_[i]));
        if (obj == nullptr) continue;
        obj->Display();
        if (core::liveObject(self) == nullptr) return;
    }
}

}  // namespace kx::mesh
