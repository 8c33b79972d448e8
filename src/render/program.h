// GPU programs: assembly-level vertex and fragment programs. A program owns one OpenGL program
// object and its source text, compiles the text and keeps up to 256 program-local parameters.
// Every operation needs the ARB program capability; without it programs are inert (and SetParam
// does not even store its value).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "math/types.h"
#include "render/gl_names.h"
#include "render/live_shaders.h"
#include "scene/shader.h"

namespace kx::render {

// A program-local or environment parameter: the value and the parameter number it is uploaded
// to (records with a negative number are not uploaded).
struct ProgramParameter {
    math::TVec4f value{1, 0, 0, 0};
    std::int32_t index = 0;
};

class TProgram : public scene::TShader {
  public:
    static constexpr std::size_t kMaxParams = 256;

    TProgram() : TProgram(scene::ShaderIdentity::Shader, "SD_NONE", GL_VERTEX_PROGRAM_ARB) {}

    std::int32_t target() const { return target_; }
    GLuint programId() const { return program_.peek(); }

    void Display() override;
    void WriteToStream(core::ByteWriter& out) const override;
    // The text becomes exactly the stored characters; compiling happens with the other assets.
    void ReadFromStream(core::ByteReader& in) override;
    // Binds the program object, loads the text and uploads the parameters; the result of the
    // compilation is not checked.
    void Compile() override;

    const std::string& GetProgramString() const { return text_; }
    void SetProgramString(const std::string& text);

    void UpdateParams();
    std::int32_t GetParamNum() const { return paramNum_; }
    void SetParam(std::int32_t index, float x, float y, float z, float w) { SetParamv(index, {x, y, z, w}); }
    void SetParamv(std::int32_t index, const math::TVec4f& value);
    // (1, 0, 0, 0) when no record has this index.
    void GetParam(std::int32_t index, math::TVec4f& value) const;
    void RemoveParam(std::int32_t index);

  protected:
    TProgram(scene::ShaderIdentity identity, std::string_view name, std::int32_t target);

  private:
    // The record of that index among those in use, or null.
    ProgramParameter* findParam(std::int32_t index);
    void upload(const ProgramParameter& param) const;
    // The applied-state slot of this program's target.
    core::ObjectRef& appliedSlot() const;

    std::int32_t target_;
    std::string text_;
    std::array<ProgramParameter, kMaxParams> params_;
    std::int32_t paramNum_ = 0;
    GLName program_{GLNameKind::Program};
    LiveShader live_{*this};
};

class TVertexProgram : public TProgram {
  public:
    TVertexProgram() : TProgram(scene::ShaderIdentity::VertexProgram, "VertexProgram", GL_VERTEX_PROGRAM_ARB) {}
};

class TFragmentProgram : public TProgram {
  public:
    TFragmentProgram()
        : TProgram(scene::ShaderIdentity::FragmentProgram, "FragmentProgram", GL_FRAGMENT_PROGRAM_ARB) {}
};

}  // namespace kx::render
