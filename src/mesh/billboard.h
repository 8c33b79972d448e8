// TBillBoard: a scene object drawn as one rectangle that always faces the viewer. At draw time the
// rectangle is spanned by the camera's right and up directions expressed in the object's own
// coordinates, so it stays parallel to the screen wherever object and camera are; it is centred on
// the object's origin. The billboard carries its own list of shaders, applied in order before the
// rectangle is drawn, and texture coordinates (s, t, r, q) for its four corners.
//
// Corners in drawing order: 0 lower left, 1 lower right, 2 upper right, 3 upper left, as seen on
// the screen.
//
// The shader list has 64 slots holding references (not owned, not counted): a shader freed since
// it was stored reads as none and is skipped. Slot indexes outside 0 .. 63 are refused, and so is
// a NextShader when all 64 slots are in use. Billboards are made by scripts only; they have no
// stream record.
#pragma once

#include <array>
#include <cstdint>

#include "core/object.h"
#include "math/types.h"
#include "scene/obj.h"
#include "scene/shader.h"

namespace kx::mesh {

using math::TVec4f;

class TBillBoard : public scene::TObj {
  public:
    static constexpr std::int32_t kMaxShaders = 64;

    // Size 1 x 1, no shaders, the corners' texture coordinates spanning the unit square.
    TBillBoard();

    // Stores the size and makes the bounds the sphere around the rectangle in any orientation:
    // Cent the origin, BRad half the diagonal, the box +-BRad on every axis.
    void SetDimensions(float width, float height);
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }

    std::int32_t GetShaderNum() const { return shaderNum_; }
    // The live shader in the slot; null for an empty slot, a freed shader or an index outside.
    scene::TShader* GetShader(std::int32_t index) const;
    // Replaces the slot's shader; refused for an index outside 0 .. 63. The number in use stays.
    void SetShader(std::int32_t index, scene::TShader* shader);
    // Stores the shader in the first unused slot; refused when all slots are in use.
    void NextShader(scene::TShader* shader);

    // Corner indexes are taken modulo 4 (corner and 3).
    void GetTexCoord(std::uint8_t corner, TVec4f& v) const { v = texCoords_[corner & 3u]; }
    void SetTexCoord(std::uint8_t corner, const TVec4f& v) { texCoords_[corner & 3u] = v; }

    // When set (the default), every texture target of every unit is switched off before the
    // shaders run, so the billboard shows only the textures of its own list.
    void DisableOtherTexUnits(bool flag) { disableOtherTexUnits_ = flag; }

    // Expects the view matrix times GlobalMatrix loaded, as the Display traversal leaves it.
    void DrawObj() override;

  private:
    float width_ = 1.0f;
    float height_ = 1.0f;
    std::int32_t shaderNum_ = 0;
    std::array<core::ObjectRef, kMaxShaders> shaders_{};
    std::array<TVec4f, 4> texCoords_{{{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}};
    bool disableOtherTexUnits_ = true;
};

}  // namespace kx::mesh
