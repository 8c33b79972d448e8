// TMaterial: the lighting material of one face selection (shininess, ambient, diffuse, specular
// and emission, each with its own change flag), compiled into a display list and applied through
// the applied-state cache.
#pragma once

#include <array>
#include <cstdint>

#include "render/gl_names.h"
#include "render/live_shaders.h"
#include "scene/shader.h"

namespace kx::render {

using Rgba = std::array<float, 4>;

struct MaterialColor {
    std::uint8_t change = 0;
    Rgba value{};
};

struct MaterialState {
    std::int32_t face = GL_FRONT;
    std::uint8_t shininessChange = 0;
    float shininess = 0;
    MaterialColor ambient{0, {0.2f, 0.2f, 0.2f, 1}};
    MaterialColor diffuse{0, {0.8f, 0.8f, 0.8f, 1}};
    MaterialColor specular{0, {0, 0, 0, 1}};
    MaterialColor emission{0, {0, 0, 0, 1}};
};

// The shininess and colour records scripts read with GetShininess / GetAmbient ...: the change
// flag in the low byte of the first four bytes, then the value.
struct ShininessRecord {
    std::uint32_t change;
    float value;
};
struct ColorRecord {
    std::uint32_t change;
    Rgba value;
};

class TMaterial : public scene::TShader {
  public:
    static constexpr std::size_t kBodySize = 92;

    // Every property set (all change flags 1) to the InitMaterial values; compiled.
    TMaterial();

    const MaterialState& state() const { return state_; }

    void Display() override;
    void WriteToStream(core::ByteWriter& out) const override;
    void ReadFromStream(core::ByteReader& in) override;  // does not compile
    void Compile() override;

    // The start values with every change flag 0; compiled.
    void InitMaterial();
    // Face, flags, values and Name into dest, which is compiled.
    void CopyTo(TMaterial* dest) const;

    enum class Color : std::uint8_t { Ambient, Diffuse, Specular, Emission };

    void SetFace(std::int32_t face);
    std::int32_t GetFace() const { return state_.face; }
    void SetShininess(std::uint8_t change, float value);
    ShininessRecord GetShininess() const { return {state_.shininessChange, state_.shininess}; }
    float GetShininessValue() const { return state_.shininess; }
    std::uint8_t GetShininessChange() const { return state_.shininessChange; }
    void setColor(Color which, std::uint8_t change, const Rgba& value);
    const MaterialColor& color(Color which) const;

  private:
    MaterialColor& colorSlot(Color which);

    MaterialState state_;
    GLName list_{GLNameKind::DisplayList};
    LiveShader live_{*this};
};

}  // namespace kx::render
