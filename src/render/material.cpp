/*
 * Keeps a material's values in state_ and records them in a display list that Display calls. The
 * setters, InitMaterial and CopyTo record the list again at once; ReadFromStream leaves that to
 * its caller. A property whose change flag is 0 is left out of the list, so the value OpenGL
 * already has stays in force.
 */
#include "render/material.h"

#include "render/record_io.h"
#include "scene/applied_state.h"

namespace kx::render {
namespace {

void emitColor(GLenum face, GLenum property, const MaterialColor& color) {
    if (color.change != 0) gl::glMaterialfv(face, property, color.value.data());
}

template <typename Io, typename Color>
void transferColor(Io& io, Color& color, std::string_view what) {
    headByte(io, color.change, what);
    io(color.value);
}

template <typename Io, typename State>
void transferBody(Io& io, State& s) {
    // One template serves reading and writing, so both keep the same field order. The body is 4
    // bytes of face, 8 of shininess and four colours of 20 each: 92, as kBodySize says.
    io(s.face, "material face");
    headByte(io, s.shininessChange, "shininess");
    io(s.shininess);
    transferColor(io, s.ambient, "ambient colour");
    transferColor(io, s.diffuse, "diffuse colour");
    transferColor(io, s.specular, "specular colour");
    transferColor(io, s.emission, "emission colour");
}

}  // namespace

TMaterial::TMaterial() : TShader(scene::ShaderIdentity::Material, "Material") {
    state_.shininessChange = 1;
    state_.ambient.change = state_.diffuse.change = state_.specular.change = state_.emission.change = 1;
    Compile();
}

void TMaterial::Compile() {
    // GL_COMPILE only records, so the current material does not change here; an existing list of
    // this name is replaced.
    gl::glNewList(list_.get(), GL_COMPILE);
    const auto face = static_cast<GLenum>(state_.face);
    if (state_.shininessChange != 0) gl::glMaterialf(face, GL_SHININESS, state_.shininess);
    emitColor(face, GL_AMBIENT, state_.ambient);
    emitColor(face, GL_DIFFUSE, state_.diffuse);
    emitColor(face, GL_SPECULAR, state_.specular);
    emitColor(face, GL_EMISSION, state_.emission);
    gl::glEndList();
}

void TMaterial::Display() {
    if (scene::alreadyApplied(scene::appliedState().material, *this)) return;
    if (list_.peek() == 0) Compile();  // made in a context that is gone
    gl::glCallList(list_.peek());
}

void TMaterial::WriteToStream(core::ByteWriter& out) const {
    TShader::WriteToStream(out);
    FieldWriter writer(out);
    transferBody(writer, state_);
}

void TMaterial::ReadFromStream(core::ByteReader& in) {
    TShader::ReadFromStream(in);
    // Reads into a copy, so state_ stays whole if the reader throws midway. Display compiles only
    // when no list exists, so the caller has to compile for the new values to show.
    MaterialState read = state_;
    FieldReader reader(in);
    transferBody(reader, read);
    state_ = read;
}

void TMaterial::InitMaterial() {
    // All change flags become 0, so the list compiled next sets nothing until a setter raises one.
    state_ = MaterialState{};
    Compile();
}

void TMaterial::CopyTo(TMaterial* dest) const {
    if (dest == nullptr) return;
    // Only values are copied; dest keeps its own list name.
    dest->state_ = state_;
    dest->SetName(GetName());
    dest->Compile();
}

void TMaterial::SetFace(std::int32_t face) {
    state_.face = face;
    Compile();
}

void TMaterial::SetShininess(std::uint8_t change, float value) {
    state_.shininessChange = change;
    state_.shininess = value;
    Compile();
}

void TMaterial::setColor(Color which, std::uint8_t change, const Rgba& value) {
    colorSlot(which) = {change, value};
    Compile();
}

const MaterialColor& TMaterial::color(Color which) const {
    // The cast is sound because colorSlot only picks a member and writes nothing.
    return const_cast<TMaterial*>(this)->colorSlot(which);
}

MaterialColor& TMaterial::colorSlot(Color which) {
    switch (which) {
        case Color::Ambient:
            return state_.ambient;
        case Color::Diffuse:
            return state_.diffuse;
        case Color::Specular:
            return state_.specular;
        case Color::Emission:
            break;
    }
    return state_.emission;
}

}  // namespace kx::render
