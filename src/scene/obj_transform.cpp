// TObj: the local transform, global matrices and the OpenGL-based queries.
//
// The model matrix of an object relative to its parent is T(Position) * RMatrix * S(Scale) in
// the column-vector convention: scale first, then rotate, then translate.
#include <vector>

#include "math/construct.h"
#include "math/matrix.h"
#include "math/rotation.h"
#include "math/vector.h"
#include "render/gl/gl_api.h"
#include "scene/frustum.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"
#include "scene/view.h"

namespace kx::scene {

namespace {

const TMat4f kIdentity = math::MatrixIdentity();

// A scale of (1, 3, 2) gives 3, so a bounding radius multiplied by it still covers the most
// stretched axis.
float largest(const TVec3f& v) {
    return std::max({v.x, v.y, v.z});
}

// parent * T(Position) * RMatrix * S(Scale).
TMat4f modelMatrix(const TObj& obj, const TMat4f& parent) {
    // MatrixMultiply(A, B) applies A first: B * A in the column convention.
    const TMat4f t = math::MatrixTranslation(obj.Position.x, obj.Position.y, obj.Position.z);
    // The inner product is parent * T; the outer one puts RMatrix to its right, so the rotation
    // does not swing Position around.
    TMat4f m = math::MatrixMultiply(obj.RMatrix, math::MatrixMultiply(t, parent));
    math::MatrixScale(m, obj.Scale.x, obj.Scale.y, obj.Scale.z);
    return m;
}

// The matrix comes from the argument but the scale factor from the parent object, so the parent's
// GlobalScale must already be current. Callers therefore go from the top down.
void setGlobal(TObj& obj, const TMat4f& parent) {
    obj.GlobalMatrix = modelMatrix(obj, parent);
    obj.GlobalScale = largest(obj.Scale);
    // Factors multiply along the chain: a parent at 2 and a child at 3 give the child 6.
    if (const TObj* p = obj.GetParent()) obj.GlobalScale *= p->GlobalScale;
}

// The object and its ancestors, the top-level ancestor first. Chains have no length limit:
// the hierarchy refuses cycles, so the walk ends.
template <typename Obj>
std::vector<Obj*> chainFromTop(Obj& obj) {
    std::vector<Obj*> chain;
    for (Obj* p = &obj; p != nullptr; p = p->GetParent())
        chain.push_back(p);
    // The braces pick the iterator-range constructor, which copies the upward walk in reverse.
    return {chain.rbegin(), chain.rend()};
}

// Needs a current OpenGL context. Starting from the identity keeps the result defined if GL
// reports an error and writes nothing.
TMat4f currentModelView() {
    TMat4f m = kIdentity;
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}

// glLoadIdentity, then the model transforms from the top-level ancestor down to obj.
TMat4f buildModelView(const TObj& obj) {
    // Acts on the current matrix mode, so GL_MODELVIEW must be selected for the read-back to see
    // these transforms. The previous modelview matrix is overwritten and not restored.
    gl::glLoadIdentity();
    obj.SetOwnerMatrix();
    obj.PrepareModelMatrix();
    return currentModelView();
}

}  // namespace

void TObj::GetPos(float& x, float& y, float& z) const {
    x = Position.x, y = Position.y, z = Position.z;
}

void TObj::GetCoordAngle(float& ax, float& ay, float& az) const {
    math::MatrixExtractRotation(RMatrix, ax, ay, az);
}

void TObj::SetCoordAngle(float ax, float ay, float az) {
    // The angles are absolute: the earlier orientation is discarded, unlike in RotateCoord.
    RMatrix = kIdentity;
    math::MatrixSetRotation(RMatrix, ax, ay, az);
}

void TObj::GetScale(float& sx, float& sy, float& sz) const {
    sx = Scale.x, sy = Scale.y, sz = Scale.z;
}

void TObj::Move(float dx, float dy, float dz) {
    // The offset is along the parent's axes, because translation is applied after RMatrix: a
    // turned object still moves along the parent's X for dx.
    Position = {Position.x + dx, Position.y + dy, Position.z + dz};
}

void TObj::RotateCoord(float ax, float ay, float az) {
    // RMatrix * Rz * Ry * Rx: Rx applies first, about the object's own X axis.
    TMat4f r = math::MatrixMultiply(math::MatrixRotationX(ax), math::MatrixRotationY(ay));
    r = math::MatrixMultiply(r, math::MatrixRotationZ(az));
    // With r as the first argument the new turn applies before the old orientation; swapped, it
    // would turn about the parent's axes.
    RMatrix = math::MatrixMultiply(r, RMatrix);
}

void TObj::CoordAxisUnitLength() {
    math::MatrixOrtho(RMatrix);
}

void TObj::SetShadowState(std::uint8_t mode, std::uint8_t flag, std::uint8_t cull) {
    ShadowMode = mode;
    ShadowFlag = flag;
    CullShadow = cull;
}

void TObj::SetAxis(int axis, const TVec3f& v) {
    if (axis < 0 || axis > 2) return;
    // Axes are the columns of a column-major matrix: axis 1 fills elements 4 to 6. The vector is
    // stored without being normalised, so its length acts as extra scale.
    RMatrix[4 * axis] = v.x;
    RMatrix[4 * axis + 1] = v.y;
    RMatrix[4 * axis + 2] = v.z;
}

TVec3f TObj::GetAxis(int axis) const {
    if (axis < 0 || axis > 2) return {};
    return {RMatrix[4 * axis], RMatrix[4 * axis + 1], RMatrix[4 * axis + 2]};
}

TVec3f TObj::worldCentre() const {
    return math::VectorTransformation(Cent, GlobalMatrix);
}

// Only as fresh as GlobalScale, which setGlobal refreshes together with GlobalMatrix.
float TObj::worldRadius() const {
    return BRad * GlobalScale;
}

void UpdateGlobalMatrix(TObj& obj, const TMat4f* parentMatrix) {
    setGlobal(obj, parentMatrix != nullptr ? *parentMatrix : kIdentity);
    // Children come after their parent because they use its new GlobalMatrix and GlobalScale.
    for (TObj* child : obj.children_)
        if (child != nullptr) UpdateGlobalMatrix(*child, &obj.GlobalMatrix);
}

// Refreshes only this object and its ancestors, so one object can be tested without updating the
// whole tree; siblings and children keep their stored matrices.
void TObj::PrepareCollision() {
    const TMat4f* parent = &kIdentity;
    for (TObj* level : chainFromTop(*this)) {
        setGlobal(*level, *parent);
        parent = &level->GlobalMatrix;
    }
    if (mesh_ != nullptr) {
        mesh_->Transform();
        mesh_->TriMinMax();
    }
}

void TObj::Transform(TVec3f& v) const {
    math::VectorTransform(v, GlobalMatrix);
}

// ---- OpenGL-based ------------------------------------------------------------------------------

void TObj::PrepareModelMatrix() const {
    // OpenGL multiplies each call on the right, so this order gives the same T * R * S as
    // modelMatrix.
    gl::glTranslatef(Position.x, Position.y, Position.z);
    gl::glMultMatrixf(RMatrix.m);
    gl::glScalef(Scale.x, Scale.y, Scale.z);
}

void TObj::SetOwnerMatrix() const {
    for (const TObj* level : chainFromTop(*this))
        if (level != this) level->PrepareModelMatrix();
}

// Works from the current Position, RMatrix and Scale of the chain, whereas Transform uses the
// stored GlobalMatrix. The price is a GL read-back and a changed modelview matrix.
void TObj::MakeGlobal(TVec3f& v) const {
    math::VectorTransform(v, buildModelView(*this));
}

void TObj::GetPosAngle(float& x, float& y, float& z, float& ax, float& ay, float& az) const {
    const TMat4f m = buildModelView(*this);
    // Elements 12 to 14 hold the translation; an object at (1, 2, 3) with no parent reports (-1,
    // -2, -3).
    x = -m[12], y = -m[13], z = -m[14];
    gl::glLoadIdentity();
    for (const TObj* p = this; p != nullptr; p = p->GetParent())
        gl::glMultMatrixf(p->RMatrix.m);
    math::MatrixExtractRotation(currentModelView(), ax, ay, az);
    ax = -ax, ay = -ay, az = -az;
}

// Multiplies the rotations alone, top-level ancestor first, leaving out positions and scales.
void TObj::GetGlobalRotationMatrix(TMat4f& r) const {
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadIdentity();
    for (const TObj* level : chainFromTop(*this))
        gl::glMultMatrixf(level->RMatrix.m);
    r = currentModelView();
}

void TObj::SetAsCamera() const {
    RendererState& renderer = rendererState();
    renderer.viewMatrix = buildModelView(*this);
    // The view transform is the inverse of the camera object's model transform. It has to be
    // loaded again below, since buildModelView left the uninverted matrix in OpenGL.
    math::MatrixInvert(renderer.viewMatrix);
    gl::glLoadMatrixf(renderer.viewMatrix.m);
    FrustumCalculate();
    ViewComputeInvertedTextureMatrixList();
}

void TObj::LoadGLMatrix() const {
    gl::glLoadMatrixf(GlobalMatrix.m);
}

void TObj::MultGLMatrix() const {
    gl::glMultMatrixf(GlobalMatrix.m);
}

}  // namespace kx::scene
