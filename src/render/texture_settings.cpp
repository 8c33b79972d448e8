/*
 * Turns a stored description of one texture unit into an OpenGL display list and replays that list
 * when the settings are shown. The setters edit state_ through change(), which recompiles at once,
 * so the list follows the state; ReadFromStream assigns state_ directly and leaves the list as it
 * was until Compile runs. Compile writes the unit switch first, then targets, environment,
 * coordinate generation and matrix. Display asks the applied-state cache about the unit and skips
 * the list when these settings are already in force there. ReadGLTextureSettings goes the other
 * way and fills the state from the current context.
 */
#include "render/texture_settings.h"

#include "render/gl/gl_capabilities.h"
#include "render/record_io.h"
#include "render/render_context.h"
#include "render/tri_state.h"
#include "scene/applied_state.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

using namespace tri_state;

// Both tables and TextureState::texGen share one index order; reordering one alone would send a
// coordinate's mode and plane to another coordinate.
constexpr std::array<GLenum, 4> kCoordinates = {GL_S, GL_T, GL_R, GL_Q};
constexpr std::array<GLenum, 4> kGenCapabilities = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                                    GL_TEXTURE_GEN_Q};

// The 3D and cube-map targets came with OpenGL 1.2 and 1.3, so older contexts get no call for
// them, which would raise GL_INVALID_ENUM when the list runs. The stored bytes are kept either
// way.
void emitTargets(const TextureState& s) {
    const gl::GLCapabilities& features = gl::glCapabilities();
    emitSwitch(s.texture1D, GL_TEXTURE_1D);
    emitSwitch(s.texture2D, GL_TEXTURE_2D);
    if (features.gl12) emitSwitch(s.texture3D, GL_TEXTURE_3D);
    if (features.gl13) emitSwitch(s.textureCubemap, GL_TEXTURE_CUBE_MAP);
}

void emitCombiners(const TextureState::TexEnv& env) {
    // Row i belongs to env.sources[i]; the columns follow the field order of CombineSource.
    static constexpr GLenum kSources[3][4] = {
        {GL_SOURCE0_RGB, GL_OPERAND0_RGB, GL_SOURCE0_ALPHA, GL_OPERAND0_ALPHA},
        {GL_SOURCE1_RGB, GL_OPERAND1_RGB, GL_SOURCE1_ALPHA, GL_OPERAND1_ALPHA},
        {GL_SOURCE2_RGB, GL_OPERAND2_RGB, GL_SOURCE2_ALPHA, GL_OPERAND2_ALPHA},
    };
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, env.combineRgb);
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, env.combineAlpha);
    for (std::size_t i = 0; i < 3; ++i) {
        const CombineSource& source = env.sources[i];
        // The third source matters only to interpolation.
        const bool rgb = i < 2 || env.combineRgb == GL_INTERPOLATE;
        // RGB and alpha are decided separately: with combineRgb GL_MODULATE and combineAlpha
        // GL_INTERPOLATE, the pass i = 2 sends the alpha pair and leaves the context's third RGB
        // source as it was.
        const bool alpha = i < 2 || env.combineAlpha == GL_INTERPOLATE;
        if (rgb) {
            gl::glTexEnvi(GL_TEXTURE_ENV, kSources[i][0], source.sourceRgb);
            gl::glTexEnvi(GL_TEXTURE_ENV, kSources[i][1], source.operandRgb);
        }
        if (alpha) {
            gl::glTexEnvi(GL_TEXTURE_ENV, kSources[i][2], source.sourceAlpha);
            gl::glTexEnvi(GL_TEXTURE_ENV, kSources[i][3], source.operandAlpha);
        }
    }
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, env.rgbScale);
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, env.alphaScale);
}

// A zero flag records nothing, so the unit keeps whatever environment it had. The combiner fields
// reach the list only in GL_COMBINE mode; in other modes they stay stored without effect.
void emitEnvironment(const TextureState::TexEnv& env) {
    if (env.flag == 0) return;
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env.mode);
    gl::glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env.color.data());
    if (env.mode == GL_COMBINE) emitCombiners(env);
}

void emitCoordinateGeneration(const TextureState& s) {
    for (std::size_t i = 0; i < kCoordinates.size(); ++i) {
        const TexGen& gen = s.texGen[i];
        // State 1 enables generation with the mode and plane the context already holds; only state
        // 2 runs the lambda. Modes other than the two linear ones, such as sphere mapping, take no
        // plane.
        emitWithParameters(gen.state, kGenCapabilities[i], [&] {
            gl::glTexGeni(kCoordinates[i], GL_TEXTURE_GEN_MODE, gen.mode);
            // OpenGL transforms an eye plane by the inverse of the modelview matrix current when
            // this call executes, which is when the list is replayed, not when it is compiled.
            if (gen.mode == GL_EYE_LINEAR) gl::glTexGenfv(kCoordinates[i], GL_EYE_PLANE, gen.plane.data());
            if (gen.mode == GL_OBJECT_LINEAR)
                gl::glTexGenfv(kCoordinates[i], GL_OBJECT_PLANE, gen.plane.data());
        });
    }
}

void emitTextureMatrix(const TextureState& s) {
    if (enables(s.texReflect)) {
        // The list name is read at compile time and recorded as a nested call. If the renderer's
        // reflection list gets another name, these settings must be recompiled to use it.
        const GLuint reflection = scene::rendererState().reflectionMatrixList;
        if (reflection != 0) gl::glCallList(reflection);
    } else if (disables(s.texReflect)) {
        // Loading the identity clears what an earlier reflection or matrix left on the unit. The
        // matrix mode is put back to GL_MODELVIEW afterwards, here and below, so later matrix
        // calls do not land in the texture matrix.
        gl::glMatrixMode(GL_TEXTURE);
        gl::glLoadIdentity();
        gl::glMatrixMode(GL_MODELVIEW);
    }
    // With texReflect 3 the identity was loaded just above, so multiplying gives exactly the
    // stored matrix; with texReflect 0 nothing was reset, so the matrix has to be loaded instead.
    if (s.texMatrix.flag != 0) {
        gl::glMatrixMode(GL_TEXTURE);
        // With the reflection in the texture matrix, the matrix is applied on top of it.
        if (s.texReflect == kLeave)
            gl::glLoadMatrixf(s.texMatrix.matrix.data());
        else
            gl::glMultMatrixf(s.texMatrix.matrix.data());
        gl::glMatrixMode(GL_MODELVIEW);
    }
}

// One routine serves writing and reading, so the two directions cannot drift apart. The order of
// the calls is the stream layout: moving or inserting a field makes existing data unreadable.
// State is const when writing.
template <typename Io, typename State>
void transferBody(Io& io, State& s) {
    headByte(io, s.texActive.flag, "active texture");
    io(s.texActive.unit);
    io(s.texture1D, "texture targets"), io(s.texture2D), io(s.texture3D), io(s.textureCubemap);
    headByte(io, s.texEnv.flag, "texture environment");
    io(s.texEnv.mode), io(s.texEnv.color), io(s.texEnv.combineRgb), io(s.texEnv.combineAlpha);
    for (auto& source : s.texEnv.sources)
        io(source.sourceRgb), io(source.operandRgb), io(source.sourceAlpha), io(source.operandAlpha);
    io(s.texEnv.rgbScale), io(s.texEnv.alphaScale);
    for (auto& gen : s.texGen) {
        headByte(io, gen.state, "texture coordinate generation");
        io(gen.mode), io(gen.plane);
    }
    headByte(io, s.texMatrix.flag, "texture matrix");
    io(s.texMatrix.matrix);
    io(s.texReflect, "texture reflection");
}

// The value starts at 0 because OpenGL leaves the output untouched when a query fails.
GLint queryEnv(GLenum name) {
    GLint value = 0;
    gl::glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

// Reads all three sources whatever the combine modes are, while emitCombiners may skip the third.
// The caller checks for OpenGL 1.3 first, since these names are not valid before it.
void readCombiners(TextureState::TexEnv& env) {
    env.combineRgb = queryEnv(GL_COMBINE_RGB);
    env.combineAlpha = queryEnv(GL_COMBINE_ALPHA);
    const GLenum names[3][4] = {
        {GL_SOURCE0_RGB, GL_OPERAND0_RGB, GL_SOURCE0_ALPHA, GL_OPERAND0_ALPHA},
        {GL_SOURCE1_RGB, GL_OPERAND1_RGB, GL_SOURCE1_ALPHA, GL_OPERAND1_ALPHA},
        {GL_SOURCE2_RGB, GL_OPERAND2_RGB, GL_SOURCE2_ALPHA, GL_OPERAND2_ALPHA},
    };
    for (std::size_t i = 0; i < 3; ++i)
        env.sources[i] = {queryEnv(names[i][0]), queryEnv(names[i][1]), queryEnv(names[i][2]),
                          queryEnv(names[i][3])};
    env.rgbScale = queryEnv(GL_RGB_SCALE);
    env.alphaScale = queryEnv(GL_ALPHA_SCALE);
}

}  // namespace

// The default state has every flag and state byte at 0, so this first list is empty and changes
// nothing when called. Compiling here means that a context must be current during construction.
TTextureSettings::TTextureSettings() : TShader(scene::ShaderIdentity::TextureSettings, "TextureSettings") {
    Compile();
}

void TTextureSettings::setState(const TextureState& state) {
    change([&](TextureState& s) { s = state; });
}

std::optional<std::int32_t> TTextureSettings::selectedUnit() const {
    if (state_.texActive.flag == 0) return std::nullopt;
    // The subtraction is done in 64 bits so that no stored value can overflow. GL_TEXTURE0 is
    // 33984, so 33986 selects unit 2, while a stored 0 gives -33984 and selects nothing.
    const std::int64_t unit = std::int64_t{state_.texActive.unit} - GL_TEXTURE0;
    if (unit < 0 || unit >= scene::AppliedState::kUnits) return std::nullopt;
    return static_cast<std::int32_t>(unit);
}

// GL_COMPILE records without executing, so compiling leaves the settings in the context unchanged.
// The features and the reflection list are looked up here, not in Display.
void TTextureSettings::Compile() {
    gl::glNewList(list_.get(), GL_COMPILE);
    const std::optional<std::int32_t> unit = selectedUnit();
    // The unit switch has to come first, because the calls recorded after it act on whichever unit
    // is active. Without a selected unit the list applies to the unit active at replay.
    if (unit && gl::glCapabilities().gl13) gl::glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + *unit));
    emitTargets(state_);
    emitEnvironment(state_.texEnv);
    emitCoordinateGeneration(state_);
    emitTextureMatrix(state_);
    gl::glEndList();
}

void TTextureSettings::Display() {
    scene::AppliedState& cache = scene::appliedState();
    // Settings that select no unit are checked against the unit the cache holds as current, since
    // that is where their list would take effect.
    const std::int32_t unit = selectedUnit().value_or(cache.currentUnit);
    if (scene::alreadyApplied(cache.textureSettings[static_cast<std::size_t>(unit)], *this)) return;
    if (list_.peek() == 0) Compile();  // made in a context that is gone
    gl::glCallList(list_.peek());
    // The list may have switched units, so the cache is brought in step; later settings without a
    // unit of their own rely on it.
    cache.currentUnit = unit;
}

void TTextureSettings::WriteToStream(core::ByteWriter& out) const {
    TShader::WriteToStream(out);
    FieldWriter writer(out);
    transferBody(writer, state_);
}

void TTextureSettings::ReadFromStream(core::ByteReader& in) {
    TShader::ReadFromStream(in);
    // Fields are read into a copy and assigned at the end, so an exception during transferBody
    // leaves state_ as it was.
    TextureState read = state_;
    FieldReader reader(in);
    transferBody(reader, read);
    state_ = read;
}

// Returns to the defaults, which leave OpenGL alone. This does not switch texturing off: the
// rebuilt list is simply empty.
void TTextureSettings::InitTextureSettings() {
    setState(TextureState{});
}

// Replaces the "leave alone" bytes by definite ones, giving plain 2D texturing without generated
// coordinates. The stored unit, environment values and planes are kept and now take effect where
// their flags are on.
void TTextureSettings::DoNotIgnore() {
    change([](TextureState& s) {
        s.texActive.flag = 1;
        s.texture1D = kDisable;
        s.texture2D = kEnable;
        s.texture3D = kDisable;
        s.textureCubemap = kDisable;
        s.texEnv.flag = 1;
        for (TexGen& gen : s.texGen)
            gen.state = kDisable;
        // The stored matrix is ignored, but the disabled reflection below makes the list load the
        // identity, so no foreign texture matrix survives.
        s.texMatrix.flag = 0;
        s.texReflect = kDisable;
    });
}

void TTextureSettings::ReadGLTextureSettings() {
    const gl::GLCapabilities& features = gl::glCapabilities();
    // Starting from the present state keeps the fields that are not queried, such as the unit and
    // the combiners on a context before OpenGL 1.3.
    TextureState s = state_;
    if (features.gl13) s.texActive = {1, queryInt(GL_ACTIVE_TEXTURE)};
    s.texture1D = stateOf(isEnabled(GL_TEXTURE_1D));
    s.texture2D = stateOf(isEnabled(GL_TEXTURE_2D));
    s.texture3D = features.gl12 ? stateOf(isEnabled(GL_TEXTURE_3D)) : kLeave;
    s.textureCubemap = features.gl13 ? stateOf(isEnabled(GL_TEXTURE_CUBE_MAP)) : kLeave;
    s.texEnv.flag = 1;
    s.texEnv.mode = queryEnv(GL_TEXTURE_ENV_MODE);
    gl::glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.texEnv.color.data());
    if (features.gl13) readCombiners(s.texEnv);
    for (std::size_t i = 0; i < kCoordinates.size(); ++i) {
        TexGen& gen = s.texGen[i];
        // An enabled coordinate is stored as state 2, so that replaying also restores its mode and
        // plane and not just the switch.
        gen.state = stateOf(isEnabled(kGenCapabilities[i]), kEnableAndSet);
        gl::glGetTexGeniv(kCoordinates[i], GL_TEXTURE_GEN_MODE, &gen.mode);
        // OpenGL keeps an object plane and an eye plane per coordinate, but TexGen has room for
        // one. The object plane is read for GL_OBJECT_LINEAR, the eye plane for every other mode.
        const GLenum plane = gen.mode == GL_OBJECT_LINEAR ? GL_OBJECT_PLANE : GL_EYE_PLANE;
        gl::glGetTexGenfv(kCoordinates[i], plane, gen.plane.data());
    }
    s.texMatrix.flag = 1;
    gl::glGetFloatv(GL_TEXTURE_MATRIX, s.texMatrix.matrix.data());
    // A reflection in force is already part of the matrix just read. With 0 here emitTextureMatrix
    // loads that matrix outright instead of multiplying it onto another.
    s.texReflect = kLeave;
    setState(s);
}

void TTextureSettings::CopyTo(TTextureSettings* dest) const {
    if (dest == nullptr) return;
    // Going through dest's change() rebuilds dest's list as well, once for the whole group of
    // fields.
    dest->change([&](TextureState& d) {
        d.texActive = state_.texActive;
        d.texture1D = state_.texture1D;
        d.texture2D = state_.texture2D;
        d.texture3D = state_.texture3D;
        d.texGen = state_.texGen;
        d.texMatrix = state_.texMatrix;
        d.texReflect = state_.texReflect;
    });
}

// ---- script setters and getters -----------------------------------------------------------

void TTextureSettings::SetTexActive(bool flag, std::int32_t unit) {
    // The unit is stored as the full enum, GL_TEXTURE0 + n, and is not checked here; selectedUnit
    // ignores one out of range.
    change([&](TextureState& s) { s.texActive = {static_cast<std::uint8_t>(flag ? 1 : 0), unit}; });
}
bool TTextureSettings::GetTexActive(std::int32_t& unit) const {
    unit = state_.texActive.unit;
    return state_.texActive.flag != 0;
}

// For a target, state 2 acts like 1, as emitSwitch has no parameters to set. Bytes above 3 are
// stored and act like 0.
void TTextureSettings::setTarget(Target target, std::uint8_t state) {
    change([&](TextureState& s) {
        switch (target) {
            case Target::Texture1D:
                s.texture1D = state;
                break;
            case Target::Texture2D:
                s.texture2D = state;
                break;
            case Target::Texture3D:
                s.texture3D = state;
                break;
            case Target::Cubemap:
                s.textureCubemap = state;
                break;
        }
    });
}
std::uint8_t TTextureSettings::getTarget(Target target) const {
    switch (target) {
        case Target::Texture1D:
            return state_.texture1D;
        case Target::Texture2D:
            return state_.texture2D;
        case Target::Texture3D:
            return state_.texture3D;
        case Target::Cubemap:
            // The cube map leaves the switch and is returned below, so every path ends in a
            // return.
            break;
    }
    return state_.textureCubemap;
}

void TTextureSettings::SetTexEnv(std::uint8_t flag, std::int32_t mode, float r, float g, float b, float a) {
    change([&](TextureState& s) {
        s.texEnv.flag = flag;
        s.texEnv.mode = mode;
        s.texEnv.color = {r, g, b, a};
    });
}
// The values are filled in even when the returned flag is 0, so callers must look at the flag to
// know whether they are applied.
std::uint8_t TTextureSettings::GetTexEnv(std::int32_t& mode, float& r, float& g, float& b, float& a) const {
    mode = state_.texEnv.mode;
    r = state_.texEnv.color[0], g = state_.texEnv.color[1], b = state_.texEnv.color[2],
    a = state_.texEnv.color[3];
    return state_.texEnv.flag;
}
// Neither the flag nor the mode is touched: the combine modes, sources and scales take effect only
// once SetTexEnv has set a non-zero flag and GL_COMBINE.
void TTextureSettings::SetTexEnvCombineMode(std::int32_t rgb, std::int32_t alpha) {
    change([&](TextureState& s) { s.texEnv.combineRgb = rgb, s.texEnv.combineAlpha = alpha; });
}
std::uint8_t TTextureSettings::GetTexEnvCombineMode(std::int32_t& rgb, std::int32_t& alpha) const {
    rgb = state_.texEnv.combineRgb, alpha = state_.texEnv.combineAlpha;
    return state_.texEnv.flag;
}
void TTextureSettings::setCombineSource(std::size_t index, const CombineSource& source) {
    // at() throws std::out_of_range for an index above 2. That happens before the assignment and
    // the recompile, so state and list stay as they were.
    change([&](TextureState& s) { s.texEnv.sources.at(index) = source; });
}
std::uint8_t TTextureSettings::getCombineSource(std::size_t index, CombineSource& source) const {
    source = state_.texEnv.sources.at(index);
    return state_.texEnv.flag;
}
void TTextureSettings::SetTexEnvCombineScale(std::int32_t rgb, std::int32_t alpha) {
    // OpenGL accepts scales of 1, 2 and 4; the values are stored here unchecked.
    change([&](TextureState& s) { s.texEnv.rgbScale = rgb, s.texEnv.alphaScale = alpha; });
}
std::uint8_t TTextureSettings::GetTexEnvCombineScale(std::int32_t& rgb, std::int32_t& alpha) const {
    rgb = state_.texEnv.rgbScale, alpha = state_.texEnv.alphaScale;
    return state_.texEnv.flag;
}

void TTextureSettings::setTexGen(std::size_t coordinate, std::uint8_t state, std::int32_t mode,
                                 const std::array<float, 4>& plane) {
    // State, mode and plane are replaced together; a coordinate above 3 throws before anything
    // changes.
    change([&](TextureState& s) { s.texGen.at(coordinate) = {state, mode, plane}; });
}
std::uint8_t TTextureSettings::getTexGen(std::size_t coordinate, std::int32_t& mode,
                                         std::array<float, 4>& plane) const {
    const TexGen& gen = state_.texGen.at(coordinate);
    mode = gen.mode;
    plane = gen.plane;
    return gen.state;
}

void TTextureSettings::SetTexMatrix(bool flag, const std::array<float, 16>& matrix) {
    // The sixteen floats go to OpenGL as they are, in column-major order, with the translation in
    // elements 12 to 14.
    change([&](TextureState& s) { s.texMatrix = {static_cast<std::uint8_t>(flag ? 1 : 0), matrix}; });
}
bool TTextureSettings::GetTexMatrix(std::array<float, 16>& matrix) const {
    matrix = state_.texMatrix.matrix;
    return state_.texMatrix.flag != 0;
}
void TTextureSettings::SetTexReflect(std::uint8_t state) {
    // This byte also decides how the texture matrix is applied: 0 loads it, other values multiply
    // it onto the current one.
    change([&](TextureState& s) { s.texReflect = state; });
}

}  // namespace kx::render
