/*
 * Keeps an assembly program's text and local parameters on the CPU side and mirrors them into an
 * OpenGL program object. SetProgramString and Compile load the text and then upload the parameters
 * again; SetParamv stores and uploads a single one. The records in use are the first paramNum_
 * entries of a fixed array, searched by parameter number. Display and Compile share an
 * applied-state slot per target, which lets Display skip a redundant bind.
 */
#include "render/program.h"

#include <algorithm>

#include "scene/applied_state.h"
#include "render/gl/gl_capabilities.h"

namespace kx::render {
namespace {

bool programsAvailable() {
    return gl::glCapabilities().arbVertexProgram;
}

}  // namespace

TProgram::TProgram(scene::ShaderIdentity identity, std::string_view name, std::int32_t target)
    : TShader(identity, name), target_(target) {
    // An unused record carries its own position as its index; RemoveParam puts a freed record back
    // into this state.
    for (std::size_t i = 0; i < params_.size(); ++i) params_[i].index = static_cast<std::int32_t>(i);
}

// Any target other than the vertex one uses the fragment slot. Since target_ can change in
// ReadFromStream, the slot is looked up on each call.
core::ObjectRef& TProgram::appliedSlot() const {
    scene::AppliedState& state = scene::appliedState();
    return target_ == GL_VERTEX_PROGRAM_ARB ? state.vertexProgram : state.fragmentProgram;
}

void TProgram::Display() {
    if (!programsAvailable() || scene::alreadyApplied(appliedSlot(), *this)) return;
    gl::glBindProgramARB(static_cast<GLenum>(target_), program_.get());
}

// The bind is made without asking the cache, because glProgramStringARB loads into whatever is
// bound to the target. The slot must then be set to this program, or a later Display of the
// previous one could be skipped wrongly.
void TProgram::Compile() {
    if (!programsAvailable()) return;
    gl::glBindProgramARB(static_cast<GLenum>(target_), program_.get());
    gl::glProgramStringARB(static_cast<GLenum>(target_), GL_PROGRAM_FORMAT_ASCII_ARB,
                           static_cast<GLsizei>(text_.size()), text_.data());
    // The binding just made is not what the cache remembers for this target any more.
    appliedSlot() = ref();
    UpdateParams();
}

void TProgram::SetProgramString(const std::string& text) {
    text_ = text;
    Compile();
}

// The parameters are not part of the record, only the target and the length-prefixed text.
void TProgram::WriteToStream(core::ByteWriter& out) const {
    TShader::WriteToStream(out);
    out.write(target_);
    out.write(static_cast<std::int32_t>(text_.size()));
    out.bytes(text_);
}

void TProgram::ReadFromStream(core::ByteReader& in) {
    TShader::ReadFromStream(in);
    target_ = in.read<std::int32_t>("program target");
    const std::uint32_t length = in.count("program text length", 1);
    text_ = std::string(in.bytes(length, "program text"));
}

// OpenGL writes the value into the program currently bound to the target, so this program has to
// be bound for it to arrive there.
void TProgram::upload(const ProgramParameter& param) const {
    if (param.index < 0) return;
    gl::glProgramLocalParameter4fvARB(static_cast<GLenum>(target_), static_cast<GLuint>(param.index),
                                      &param.value.x);
}

void TProgram::UpdateParams() {
    if (!programsAvailable()) return;
    for (std::int32_t i = 0; i < paramNum_; ++i) upload(params_[static_cast<std::size_t>(i)]);
}

// The search ends at paramNum_: unused records also hold index numbers and would otherwise be
// found.
ProgramParameter* TProgram::findParam(std::int32_t index) {
    const auto end = params_.begin() + paramNum_;
    const auto it = std::find_if(params_.begin(), end, [index](const ProgramParameter& p) { return p.index == index; });
    return it == end ? nullptr : &*it;
}

void TProgram::SetParamv(std::int32_t index, const math::TVec4f& value) {
    if (!programsAvailable()) return;
    ProgramParameter* param = findParam(index);
    if (param == nullptr) {
        // The table is full: the value is uploaded but has no record to be kept in.
        if (static_cast<std::size_t>(paramNum_) == kMaxParams) return upload({value, index});
        // A new index takes the next free record, so records stay in the order in which they were
        // first set.
        param = &params_[static_cast<std::size_t>(paramNum_++)];
        param->index = index;
    }
    param->value = value;
    upload(*param);
}

void TProgram::GetParam(std::int32_t index, math::TVec4f& value) const {
    const auto end = params_.begin() + paramNum_;
    const auto it = std::find_if(params_.begin(), end, [index](const ProgramParameter& p) { return p.index == index; });
    value = it == end ? math::TVec4f{1, 0, 0, 0} : it->value;
}

void TProgram::RemoveParam(std::int32_t index) {
    ProgramParameter* param = findParam(index);
    if (param == nullptr) return;
    // Closes the gap by shifting the later records down: with indices 5, 7, 9, removing 7 leaves
    // 5, 9 and frees record 2. paramNum_ is lowered first so that it names that freed record,
    // which becomes (1, 0, 0, 0) with index 2.
    std::move(param + 1, params_.data() + paramNum_, param);
    --paramNum_;
    params_[static_cast<std::size_t>(paramNum_)] = {{1, 0, 0, 0}, paramNum_};
    UpdateParams();
}

}  // namespace kx::render
