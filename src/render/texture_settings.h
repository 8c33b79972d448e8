// TTextureSettings: the state of one texture unit (which unit, the enabled targets, the texture
// environment with its combiners, texture-coordinate generation, view reflection and the
// texture matrix), compiled into one display list and applied through the applied-state cache
// per unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "render/gl_names.h"
#include "render/live_shaders.h"
#include "scene/shader.h"

namespace kx::render {

struct CombineSource {
    std::int32_t sourceRgb;
    std::int32_t operandRgb;
    std::int32_t sourceAlpha;
    std::int32_t operandAlpha;
};

struct TexGen {
    std::uint8_t state = 0;
    std::int32_t mode = GL_EYE_LINEAR;
    std::array<float, 4> plane{};
};

struct TextureState {
    struct TexActive {
        std::uint8_t flag = 0;
        std::int32_t unit = GL_TEXTURE0;  // GL_TEXTURE0 + n
    } texActive;
    std::uint8_t texture1D = 0;
    std::uint8_t texture2D = 0;
    std::uint8_t texture3D = 0;
    std::uint8_t textureCubemap = 0;
    struct TexEnv {
        std::uint8_t flag = 0;
        std::int32_t mode = GL_MODULATE;
        std::array<float, 4> color{};
        std::int32_t combineRgb = GL_MODULATE;
        std::int32_t combineAlpha = GL_MODULATE;
        std::array<CombineSource, 3> sources{{
            {GL_TEXTURE, GL_SRC_COLOR, GL_TEXTURE, GL_SRC_ALPHA},
            {GL_PREVIOUS, GL_SRC_COLOR, GL_PREVIOUS, GL_SRC_ALPHA},
            {GL_CONSTANT, GL_SRC_ALPHA, GL_CONSTANT, GL_SRC_ALPHA},
        }};
        std::int32_t rgbScale = 1;
        std::int32_t alphaScale = 1;
    } texEnv;
    // S, T, R, Q.
    std::array<TexGen, 4> texGen{{
        {0, GL_EYE_LINEAR, {1, 0, 0, 0}},
        {0, GL_EYE_LINEAR, {0, 1, 0, 0}},
        {0, GL_EYE_LINEAR, {0, 0, 0, 0}},
        {0, GL_EYE_LINEAR, {0, 0, 0, 0}},
    }};
    struct TexMatrix {
        std::uint8_t flag = 0;
        std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    } texMatrix;
    std::uint8_t texReflect = 0;
};

class TTextureSettings : public scene::TShader {
  public:
    static constexpr std::size_t kBodySize = 265;

    TTextureSettings();

    const TextureState& state() const { return state_; }
    void setState(const TextureState& state);
    // The 0-based unit TexActive selects: none when the flag is off or the unit lies outside
    // GL_TEXTURE0 .. GL_TEXTURE31 (such a unit is kept, but selects nothing).
    std::optional<std::int32_t> selectedUnit() const;

    void Display() override;
    void WriteToStream(core::ByteWriter& out) const override;
    void ReadFromStream(core::ByteReader& in) override;  // does not compile
    void Compile() override;

    void InitTextureSettings();
    void DoNotIgnore();
    // The state of the active unit.
    void ReadGLTextureSettings();
    // TexActive, the 1D, 2D and 3D states, coordinate generation, TexMatrix and TexReflect; the
    // cube-map state and the environment stay dest's own.
    void CopyTo(TTextureSettings* dest) const;

    // ---- script setters and getters -------------------------------------------------------
    void SetTexActive(bool flag, std::int32_t unit);
    bool GetTexActive(std::int32_t& unit) const;
    enum class Target : std::uint8_t { Texture1D, Texture2D, Texture3D, Cubemap };
    void setTarget(Target target, std::uint8_t state);
    std::uint8_t getTarget(Target target) const;
    void SetTexEnv(std::uint8_t flag, std::int32_t mode, float r, float g, float b, float a);
    std::uint8_t GetTexEnv(std::int32_t& mode, float& r, float& g, float& b, float& a) const;
    void SetTexEnvCombineMode(std::int32_t rgb, std::int32_t alpha);
    std::uint8_t GetTexEnvCombineMode(std::int32_t& rgb, std::int32_t& alpha) const;
    void setCombineSource(std::size_t index, const CombineSource& source);
    std::uint8_t getCombineSource(std::size_t index, CombineSource& source) const;
    void SetTexEnvCombineScale(std::int32_t rgb, std::int32_t alpha);
    std::uint8_t GetTexEnvCombineScale(std::int32_t& rgb, std::int32_t& alpha) const;
    // Coordinate 0..3 is S, T, R, Q.
    void setTexGen(std::size_t coordinate, std::uint8_t state, std::int32_t mode,
                   const std::array<float, 4>& plane);
    std::uint8_t getTexGen(std::size_t coordinate, std::int32_t& mode, std::array<float, 4>& plane) const;
    void SetTexMatrix(bool flag, const std::array<float, 16>& matrix);
    bool GetTexMatrix(std::array<float, 16>& matrix) const;
    void SetTexReflect(std::uint8_t state);
    std::uint8_t GetTexReflect() const { return state_.texReflect; }

  private:
    template <typename Change>
    void change(Change apply) {
        apply(state_);
        Compile();
    }

    TextureState state_;
    GLName list_{GLNameKind::DisplayList};
    LiveShader live_{*this};
};

}  // namespace kx::render
