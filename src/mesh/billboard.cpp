/*
 * Draws a screen-parallel rectangle around the object's origin. The size set beforehand fixes both
 * the bounds and the half-extents used at draw time, while the shader slots are filled in advance
 * and looked up again on every draw, so that a shader freed in between is skipped. Drawing first
 * clears foreign texturing, then applies the shaders in slot order, then builds the corners from
 * the current view matrix.
 */
#include "mesh/billboard.h"

#include <cmath>

#include "math/matrix.h"
#include "mesh/texture_units.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "scene/renderer_state.h"

namespace kx::mesh {

namespace {

bool validSlot(std::int32_t index) {
    return index >= 0 && index < TBillBoard::kMaxShaders;
}

}  // namespace

TBillBoard::TBillBoard() {
    SetDimensions(1, 1);
}

void TBillBoard::SetDimensions(float width, float height) {
    width_ = width;
    height_ = height;
    Cent = {0, 0, 0};
    // A 3 x 4 rectangle has the diagonal 5 and so the radius 2.5.
    BRad = std::sqrt(width * width + height * height) / 2;
    Min = {-BRad, -BRad, -BRad};
    Max = {BRad, BRad, BRad};
}

scene::TShader* TBillBoard::GetShader(std::int32_t index) const {
    if (!validSlot(index)) return nullptr;
    return static_cast<scene::TShader*>(core::liveObject(shaders_[static_cast<std::size_t>(index)]));
}

// DrawObj stops at shaderNum_, so a shader stored at or beyond that count is not applied, and
// NextShader overwrites the slot when it gets there.
void TBillBoard::SetShader(std::int32_t index, scene::TShader* shader) {
    if (validSlot(index)) shaders_[static_cast<std::size_t>(index)] = core::refOf(shader);
}

void TBillBoard::NextShader(scene::TShader* shader) {
    if (shaderNum_ >= kMaxShaders) return;
    shaders_[static_cast<std::size_t>(shaderNum_)] = core::refOf(shader);
    ++shaderNum_;
}

void TBillBoard::DrawObj() {
    // This must precede the shaders, or it would switch off the textures they have just set up.
    if (disableOtherTexUnits_ && gl::glCapabilities().gl13) disableTexturingOnAllUnits();
    for (std::int32_t i = 0; i < shaderNum_; ++i)
        if (scene::TShader* shader = GetShader(i)) shader->Display();

    // The rows of the model-view rotation are the camera's right, up and backward directions in
    // object coordinates.
    const math::TMat4f m = math::MatrixMultiply(GlobalMatrix, scene::rendererState().viewMatrix);
    // Half extents: with an identity matrix, width 2 and height 1, right is (1, 0, 0) and up is
    // (0, 0.5, 0), so the corners run from (-1, -0.5, 0) to (1, 0.5, 0).
    const float rx = m[0] * width_ / 2, ry = m[4] * width_ / 2, rz = m[8] * width_ / 2;
    const float ux = m[1] * height_ / 2, uy = m[5] * height_ / 2, uz = m[9] * height_ / 2;
    const GLfloat normal[3] = {m[2], m[6], m[10]};

    gl::glBegin(GL_QUADS);
    gl::glNormal3fv(normal);
    gl::glTexCoord4fv(&texCoords_[0].x);
    gl::glVertex3f(-rx - ux, -ry - uy, -rz - uz);
    gl::glTexCoord4fv(&texCoords_[1].x);
    gl::glVertex3f(rx - ux, ry - uy, rz - uz);
    gl::glTexCoord4fv(&texCoords_[2].x);
    gl::glVertex3f(rx + ux, ry + uy, rz + uz);
    gl::glTexCoord4fv(&texCoords_[3].x);
    gl::glVertex3f(ux - rx, uy - ry, uz - rz);
    gl::glEnd();
}

}  // namespace kx::mesh
