/*
 * Keeps a group of fixed-function OpenGL settings as a plain record and turns it into a display
 * list. Setters edit the record, Compile() writes it into the list through the three emit
 * functions, and Display() calls the list unless the applied-state cache shows that this object
 * was the last one applied. Many settings have three answers, on, off or leave alone, and the last
 * emits nothing, so whatever was set earlier stays in force. One template serves both stream
 * directions, so reading and writing share one field order.
 */
#include "render/render_settings.h"

#include "render/gl/gl_capabilities.h"
#include "render/record_io.h"
#include "render/gl/texturing_off.h"
#include "render/tri_state.h"
#include "scene/applied_state.h"

namespace kx::render {
namespace {

using namespace tri_state;

// Runs while a display list is being compiled, as do the two emit functions below. The record's
// values and the feature checks are evaluated now, not when the list is called, so later edits
// need a new Compile().
void emitSurfaceStates(const RenderState& s) {
    emitWithParameters(s.alphaTest.state, GL_ALPHA_TEST,
                       [&] { gl::glAlphaFunc(s.alphaTest.func, s.alphaTest.ref); });
    emitWithParameters(s.blendFunc.state, GL_BLEND,
                       [&] { gl::glBlendFunc(s.blendFunc.src, s.blendFunc.dst); });
    // Colour has no enable switch in OpenGL, so a flag says whether it is sent; zero keeps the
    // context's current colour.
    if (s.color.flag != 0) gl::glColor4f(s.color.rgba[0], s.color.rgba[1], s.color.rgba[2], s.color.rgba[3]);
    if (s.colorMask.flag != 0)
        gl::glColorMask(s.colorMask.rgba[0], s.colorMask.rgba[1], s.colorMask.rgba[2], s.colorMask.rgba[3]);
    emitWithParameters(s.colorMaterial.state, GL_COLOR_MATERIAL,
                       [&] { gl::glColorMaterial(s.colorMaterial.face, s.colorMaterial.mode); });
    emitWithParameters(s.cullFace.state, GL_CULL_FACE, [&] { gl::glCullFace(s.cullFace.mode); });
    emitWithParameters(s.depthTest.state, GL_DEPTH_TEST, [&] { gl::glDepthFunc(s.depthTest.func); });
    // Two separate tests rather than an else, because a state of leave alone must match neither
    // and emit no call.
    if (enables(s.depthWrite)) gl::glDepthMask(GL_TRUE);
    if (disables(s.depthWrite)) gl::glDepthMask(GL_FALSE);
    emitSwitch(s.fog, GL_FOG);
    if (gl::glCapabilities().arbVertexProgram) emitSwitch(s.fragmentProgram, GL_FRAGMENT_PROGRAM_ARB);
    if (s.frontFace.flag != 0) gl::glFrontFace(s.frontFace.mode);
    emitSwitch(s.lighting, GL_LIGHTING);
}

void emitLineAndPointStates(const RenderState& s) {
    emitSwitch(s.lineSmooth, GL_LINE_SMOOTH);
    emitWithParameters(s.lineStipple.state, GL_LINE_STIPPLE,
                       [&] { gl::glLineStipple(s.lineStipple.factor, s.lineStipple.pattern); });
    if (s.lineWidth.flag != 0) gl::glLineWidth(s.lineWidth.width);
    emitSwitch(s.normalize, GL_NORMALIZE);
    // Point parameters entered core OpenGL in 1.4. The attenuation triple a, b, c scales the size
    // by sqrt(1 / (a + b*d + c*d*d)) at eye distance d: with 0, 0, 1 a point of size 8 at distance
    // 4 shrinks to 8 * 0.25 = 2, before the clamp to min and max.
    if (gl::glCapabilities().gl14 && s.pointParam.flag != 0) {
        gl::glPointParameterf(GL_POINT_SIZE_MIN, s.pointParam.min);
        gl::glPointParameterf(GL_POINT_SIZE_MAX, s.pointParam.max);
        gl::glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, s.pointParam.fadeThreshold);
        gl::glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, s.pointParam.attenuation.data());
    }
    if (s.pointSize.flag != 0) gl::glPointSize(s.pointSize.size);
    emitSwitch(s.pointSmooth, GL_POINT_SMOOTH);
}

void emitPolygonAndModelStates(const RenderState& s) {
    const gl::GLCapabilities& features = gl::glCapabilities();
    if (s.polyMode.flag != 0) {
        if (s.polyMode.front == s.polyMode.back) {
            gl::glPolygonMode(GL_FRONT_AND_BACK, s.polyMode.front);
        } else {
            gl::glPolygonMode(GL_FRONT, s.polyMode.front);
            gl::glPolygonMode(GL_BACK, s.polyMode.back);
        }
    }
    emitSwitch(s.polySmooth, GL_POLYGON_SMOOTH);
    // glPolygonStipple reads the mask as the list is compiled, through the pixel unpack settings
    // in force at that moment, so the list holds its own copy.
    emitWithParameters(s.polyStipple.state, GL_POLYGON_STIPPLE,
                       [&] { gl::glPolygonStipple(s.polyStipple.mask.data()); });
    // Normal rescaling and separate specular colour belong to OpenGL from 1.2 on; an older context
    // would report their enums as errors.
    if (features.gl12) {
        emitSwitch(s.rescaleNormal, GL_RESCALE_NORMAL);
        if (enables(s.separateColor))
            gl::glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        if (disables(s.separateColor)) gl::glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    }
    if (enables(s.smoothShading)) gl::glShadeModel(GL_SMOOTH);
    if (disables(s.smoothShading)) gl::glShadeModel(GL_FLAT);
    const RenderState::StencilTest& st = s.stencilTest;
    emitWithParameters(st.state, GL_STENCIL_TEST, [&] {
        // The mask is stored signed; the cast keeps its bits, so -1 becomes 0xFFFFFFFF and the
        // full stencil value is compared.
        gl::glStencilFunc(st.func, st.ref, static_cast<GLuint>(st.mask));
        gl::glStencilOp(st.sfail, st.dpfail, st.dppass);
    });
    // The on state emits nothing, so in the list it has the same effect as leave alone.
    if (disables(s.texturing) && features.gl13) gl::disableTexturingDownTo(0);
    if (enables(s.twoSided)) gl::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    if (disables(s.twoSided)) gl::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    if (features.arbVertexProgram) emitSwitch(s.vertexProgram, GL_VERTEX_PROGRAM_ARB);
}

// The stream body, in record order (see record_io.h).
template <typename Io, typename State>
void transferBody(Io& io, State& s) {
    // The order of these lines is the stream format: moving, adding or removing a field makes
    // existing streams unreadable. Io is the writer or the reader, and State is const when
    // writing. lineWidth has no place in the record, so it does not travel with the stream.
    headByte(io, s.alphaTest.state, "alpha test");
    io(s.alphaTest.func), io(s.alphaTest.ref);
    headByte(io, s.blendFunc.state, "blend function");
    io(s.blendFunc.src), io(s.blendFunc.dst);
    headByte(io, s.color.flag, "colour");
    io(s.color.rgba);
    io(s.colorMask.flag, "colour mask"), io(s.colorMask.rgba);
    headByte(io, s.colorMaterial.state, "colour material");
    io(s.colorMaterial.face), io(s.colorMaterial.mode);
    headByte(io, s.cullFace.state, "cull face");
    io(s.cullFace.mode);
    headByte(io, s.depthTest.state, "depth test");
    io(s.depthTest.func);
    io(s.depthWrite), io(s.fog), io(s.fragmentProgram);
    headByte(io, s.frontFace.flag, "front face");
    io(s.frontFace.mode);
    io(s.lighting), io(s.lineSmooth);
    headByte(io, s.lineStipple.state, "line stipple");
    io(s.lineStipple.factor), io(s.lineStipple.pattern);
    // Two filler bytes follow the 16-bit pattern; without them the later fields would be read two
    // bytes off.
    io.pad(2);
    io(s.normalize);
    headByte(io, s.pointParam.flag, "point parameters");
    io(s.pointParam.min), io(s.pointParam.max), io(s.pointParam.fadeThreshold), io(s.pointParam.attenuation);
    headByte(io, s.pointSize.flag, "point size");
    io(s.pointSize.size);
    io(s.pointSmooth);
    headByte(io, s.polyMode.flag, "polygon mode");
    io(s.polyMode.front), io(s.polyMode.back);
    io(s.polySmooth);
    io(s.polyStipple.state, "polygon stipple"), io(s.polyStipple.mask);
    io(s.rescaleNormal), io(s.separateColor), io(s.smoothShading);
    headByte(io, s.stencilTest.state, "stencil test");
    io(s.stencilTest.func), io(s.stencilTest.ref), io(s.stencilTest.mask);
    io(s.stencilTest.sfail), io(s.stencilTest.dpfail), io(s.stencilTest.dppass);
    io(s.texturing), io(s.twoSided), io(s.vertexProgram);
}

// A switch that needs a feature reads as 0 (leave alone) without it.
std::uint8_t optionalSwitch(bool available, GLenum capability) {
    // The query is skipped when the feature is absent, as asking OpenGL about an unknown
    // capability raises GL_INVALID_ENUM.
    return available ? stateOf(isEnabled(capability)) : kLeave;
}

}  // namespace

// Compiles at once, so a GL context must be current when an object is created.
TRenderSettings::TRenderSettings() : TShader(scene::ShaderIdentity::RenderSettings, "RenderSettings") {
    Compile();
}

void TRenderSettings::setState(const RenderState& state) {
    change([&](RenderState& s) { s = state; });
}

// Rebuilds the list under the name from list_.get(); compiling into a name already in use replaces
// its contents. GL_COMPILE records without executing, so the recorded calls take effect at
// Display(). OpenGL does not nest list compilation, so no other list may be open at this point.
void TRenderSettings::Compile() {
    gl::glNewList(list_.get(), GL_COMPILE);
    emitSurfaceStates(state_);
    emitLineAndPointStates(state_);
    emitPolygonAndModelStates(state_);
    gl::glEndList();
}

// Applies the settings, skipping the list call while this object's ref() is still in the cache.
// Code that changes these GL states by other means must clear that cache entry, or the next
// Display() of the same object leaves the changes standing.
void TRenderSettings::Display() {
    scene::AppliedState& cache = scene::appliedState();
    const bool resetsTexturing = disables(state_.texturing) && gl::glCapabilities().gl13;
    if (cache.renderSettings == ref()) {
        // The list is skipped on a hit, but texture settings applied since then may have switched
        // targets on again, so the texturing reset is done directly.
        if (resetsTexturing) gl::disableTexturingDownTo(0);
    } else {
        // The list must exist before glCallList, which silently ignores an undefined name.
        if (list_.peek() == 0) Compile();  // made in a context that is gone
        gl::glCallList(list_.peek());
        cache.renderSettings = ref();
    }
    // Every unit's targets are off now and unit 0 is active: texture settings applied before must
    // be applied again.
    if (resetsTexturing) {
        cache.textureSettings.fill(0);
        cache.currentUnit = 0;
    }
}

void TRenderSettings::WriteToStream(core::ByteWriter& out) const {
    TShader::WriteToStream(out);
    FieldWriter writer(out);
    transferBody(writer, state_);
}

void TRenderSettings::ReadFromStream(core::ByteReader& in) {
    TShader::ReadFromStream(in);
    // Reading into a copy does two things: lineWidth, which is not in the stream, keeps its
    // present value, and state_ stays whole if an exception ends the transfer early.
    RenderState read = state_;
    FieldReader reader(in);
    transferBody(reader, read);
    state_ = read;
}

// A fresh RenderState supplies its member defaults, so parameters such as the line width are reset
// along with the states.
void TRenderSettings::InitRenderSettings() {
    setState(RenderState{});
}

// Gives a definite state to each setting the emit functions look at, so none is left to what was
// applied before. Just states and flags change: blending that was on becomes off, yet its src and
// dst factors stay in the record.
void TRenderSettings::DoNotIgnore() {
    change([](RenderState& s) {
        s.alphaTest.state = kDisable;
        s.blendFunc.state = kDisable;
        s.color.flag = 1;
        s.colorMask.flag = 1;
        s.colorMaterial.state = kDisable;
        s.cullFace.state = kDisable;
        s.depthTest.state = kEnableAndSet;
        s.depthWrite = kEnable;
        s.fog = kDisable;
        s.fragmentProgram = kDisable;
        s.frontFace.flag = 1;
        s.lighting = kEnable;
        s.lineSmooth = kDisable;
        s.lineStipple.state = kDisable;
        s.lineWidth.flag = 1;
        s.normalize = kDisable;
        s.pointParam.flag = 1;
        s.pointSize.flag = 1;
        s.pointSmooth = kDisable;
        s.polyMode.flag = 1;
        s.polySmooth = kDisable;
        s.polyStipple.state = kDisable;
        s.rescaleNormal = kDisable;
        s.separateColor = kEnable;
        s.smoothShading = kEnable;
        s.stencilTest.state = kDisable;
        s.texturing = kEnable;
        s.twoSided = kDisable;
        s.vertexProgram = kDisable;
    });
}

// Captures the current OpenGL state into this object. It fills a copy and hands it over once at
// the end, so the point parameters and separateColor keep their earlier values where the context
// is too old to answer.
void TRenderSettings::ReadGLRendersettings() {
    const gl::GLCapabilities& features = gl::glCapabilities();
    RenderState s = state_;
    // kEnableAndSet is passed as the answer for on, so a captured enable brings its parameters
    // along when displayed.
    s.alphaTest = {stateOf(isEnabled(GL_ALPHA_TEST), kEnableAndSet), queryInt(GL_ALPHA_TEST_FUNC),
                   queryFloat(GL_ALPHA_TEST_REF)};
    s.blendFunc = {stateOf(isEnabled(GL_BLEND), kEnableAndSet), queryInt(GL_BLEND_SRC),
                   queryInt(GL_BLEND_DST)};
    s.color.flag = 1;
    gl::glGetFloatv(GL_CURRENT_COLOR, s.color.rgba.data());
    s.colorMask.flag = 1;
    gl::glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask.rgba.data());
    // Read back as a parameterised state, so that displaying it restores "off" as well as "on".
    s.colorMaterial = {stateOf(isEnabled(GL_COLOR_MATERIAL), kEnableAndSet), queryInt(GL_COLOR_MATERIAL_FACE),
                       queryInt(GL_COLOR_MATERIAL_PARAMETER)};
    s.cullFace = {stateOf(isEnabled(GL_CULL_FACE), kEnableAndSet), queryInt(GL_CULL_FACE_MODE)};
    s.depthTest = {stateOf(isEnabled(GL_DEPTH_TEST), kEnableAndSet), queryInt(GL_DEPTH_FUNC)};
    s.depthWrite = stateOf(queryInt(GL_DEPTH_WRITEMASK) != 0);
    s.fog = stateOf(isEnabled(GL_FOG));
    s.fragmentProgram = optionalSwitch(features.arbVertexProgram, GL_FRAGMENT_PROGRAM_ARB);
    s.frontFace = {1, queryInt(GL_FRONT_FACE)};
    s.lighting = stateOf(isEnabled(GL_LIGHTING));
    s.lineSmooth = stateOf(isEnabled(GL_LINE_SMOOTH));
    s.lineStipple = {stateOf(isEnabled(GL_LINE_STIPPLE), kEnableAndSet), queryInt(GL_LINE_STIPPLE_REPEAT),
                     static_cast<std::uint16_t>(queryInt(GL_LINE_STIPPLE_PATTERN))};
    s.lineWidth = {1, queryFloat(GL_LINE_WIDTH)};
    s.normalize = stateOf(isEnabled(GL_NORMALIZE));
    if (features.gl14) {
        s.pointParam.flag = 1;
        s.pointParam.min = queryFloat(GL_POINT_SIZE_MIN);
        s.pointParam.max = queryFloat(GL_POINT_SIZE_MAX);
        s.pointParam.fadeThreshold = queryFloat(GL_POINT_FADE_THRESHOLD_SIZE);
        gl::glGetFloatv(GL_POINT_DISTANCE_ATTENUATION, s.pointParam.attenuation.data());
    }
    s.pointSize = {1, queryFloat(GL_POINT_SIZE)};
    s.pointSmooth = stateOf(isEnabled(GL_POINT_SMOOTH));
    // GL_POLYGON_MODE returns two values, front then back. GL_FILL, OpenGL's own initial mode,
    // stands if the query writes nothing.
    GLint modes[2] = {GL_FILL, GL_FILL};
    gl::glGetIntegerv(GL_POLYGON_MODE, modes);
    s.polyMode = {1, modes[0], modes[1]};
    s.polySmooth = stateOf(isEnabled(GL_POLYGON_SMOOTH));
    s.polyStipple.state = stateOf(isEnabled(GL_POLYGON_STIPPLE), kEnableAndSet);
    gl::glGetPolygonStipple(s.polyStipple.mask.data());
    s.rescaleNormal = optionalSwitch(features.gl12, GL_RESCALE_NORMAL);
    if (features.gl12)
        s.separateColor = stateOf(queryInt(GL_LIGHT_MODEL_COLOR_CONTROL) == GL_SEPARATE_SPECULAR_COLOR);
    s.smoothShading = stateOf(queryInt(GL_SHADE_MODEL) == GL_SMOOTH);
    // The values follow the member order state, func, ref, mask, sfail, dpfail, dppass; the last
    // six are plain integers, so a swapped pair would compile unnoticed.
    s.stencilTest = {stateOf(isEnabled(GL_STENCIL_TEST), kEnableAndSet),
                     queryInt(GL_STENCIL_FUNC),
                     queryInt(GL_STENCIL_REF),
                     queryInt(GL_STENCIL_VALUE_MASK),
                     queryInt(GL_STENCIL_FAIL),
                     queryInt(GL_STENCIL_PASS_DEPTH_FAIL),
                     queryInt(GL_STENCIL_PASS_DEPTH_PASS)};
    // Not queried. As on emits nothing, displaying a captured state leaves the texture units as
    // they are.
    s.texturing = kEnable;
    s.twoSided = stateOf(queryInt(GL_LIGHT_MODEL_TWO_SIDE) != 0);
    s.vertexProgram = optionalSwitch(features.arbVertexProgram, GL_VERTEX_PROGRAM_ARB);
    setState(s);
}

// Copies the settings alone; dest keeps its own display list. A null dest is ignored.
void TRenderSettings::CopyTo(TRenderSettings* dest) const {
    if (dest != nullptr) dest->setState(state_);
}

// ---- script setters and getters -----------------------------------------------------------

void TRenderSettings::SetAlphaTest(std::uint8_t state, std::int32_t func, float ref) {
    // The setters in this section store what the script passes; a value OpenGL rejects shows up as
    // a GL error when the list is called. OpenGL clamps the alpha reference to 0..1.
    change([&](RenderState& s) { s.alphaTest = {state, func, ref}; });
}
// The getters hand back the stored record, not the live GL state: the state or flag is the result,
// and the parameters leave through the references.
std::uint8_t TRenderSettings::GetAlphaTest(std::int32_t& func, float& ref) const {
    func = state_.alphaTest.func, ref = state_.alphaTest.ref;
    return state_.alphaTest.state;
}
void TRenderSettings::SetBlendFunc(std::uint8_t state, std::int32_t src, std::int32_t dst) {
    change([&](RenderState& s) { s.blendFunc = {state, src, dst}; });
}
std::uint8_t TRenderSettings::GetBlendFunc(std::int32_t& src, std::int32_t& dst) const {
    src = state_.blendFunc.src, dst = state_.blendFunc.dst;
    return state_.blendFunc.state;
}
void TRenderSettings::SetColor(std::uint8_t flag, float r, float g, float b, float a) {
    change([&](RenderState& s) { s.color = {flag, {r, g, b, a}}; });
}
std::uint8_t TRenderSettings::GetColor(float& r, float& g, float& b, float& a) const {
    r = state_.color.rgba[0], g = state_.color.rgba[1], b = state_.color.rgba[2], a = state_.color.rgba[3];
    return state_.color.flag;
}
void TRenderSettings::SetColorMask(std::uint8_t flag, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   std::uint8_t a) {
    change([&](RenderState& s) { s.colorMask = {flag, {r, g, b, a}}; });
}
std::uint8_t TRenderSettings::GetColorMask(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b,
                                           std::uint8_t& a) const {
    const auto& mask = state_.colorMask.rgba;
    r = mask[0], g = mask[1], b = mask[2], a = mask[3];
    return state_.colorMask.flag;
}
void TRenderSettings::SetColorMaterial(std::uint8_t state, std::int32_t face, std::int32_t mode) {
    change([&](RenderState& s) { s.colorMaterial = {state, face, mode}; });
}
std::uint8_t TRenderSettings::GetColorMaterial(std::int32_t& face, std::int32_t& mode) const {
    face = state_.colorMaterial.face, mode = state_.colorMaterial.mode;
    return state_.colorMaterial.state;
}
void TRenderSettings::SetCullFace(std::uint8_t state, std::int32_t mode) {
    change([&](RenderState& s) { s.cullFace = {state, mode}; });
}
std::uint8_t TRenderSettings::GetCullFace(std::int32_t& mode) const {
    mode = state_.cullFace.mode;
    return state_.cullFace.state;
}
void TRenderSettings::SetDepthTest(std::uint8_t state, std::int32_t func) {
    change([&](RenderState& s) { s.depthTest = {state, func}; });
}
std::uint8_t TRenderSettings::GetDepthTest(std::int32_t& func) const {
    func = state_.depthTest.func;
    return state_.depthTest.state;
}
void TRenderSettings::SetFrontFace(std::uint8_t flag, std::int32_t mode) {
    change([&](RenderState& s) { s.frontFace = {flag, mode}; });
}
std::uint8_t TRenderSettings::GetFrontFace(std::int32_t& mode) const {
    mode = state_.frontFace.mode;
    return state_.frontFace.flag;
}
// OpenGL reads the pattern from bit 0 up and repeats each bit factor times: 0x00FF with factor 2
// draws 16 pixels, then skips 16. It clamps the factor to 1..256.
void TRenderSettings::SetLineStipple(std::uint8_t state, std::int32_t factor, std::uint16_t pattern) {
    change([&](RenderState& s) { s.lineStipple = {state, factor, pattern}; });
}
std::uint8_t TRenderSettings::GetLineStipple(std::int32_t& factor, std::uint16_t& pattern) const {
    factor = state_.lineStipple.factor, pattern = state_.lineStipple.pattern;
    return state_.lineStipple.state;
}
void TRenderSettings::SetLineWidth(std::uint8_t flag, float width) {
    change([&](RenderState& s) { s.lineWidth = {flag, width}; });
}
std::uint8_t TRenderSettings::GetLineWidth(float& width) const {
    width = state_.lineWidth.width;
    return state_.lineWidth.flag;
}
void TRenderSettings::SetPointParam(std::uint8_t flag, float min, float max, float fadeThreshold, float a0,
                                    float a1, float a2) {
    change([&](RenderState& s) { s.pointParam = {flag, min, max, fadeThreshold, {a0, a1, a2}}; });
}
std::uint8_t TRenderSettings::GetPointParam(float& min, float& max, float& fadeThreshold, float& a0,
                                            float& a1, float& a2) const {
    const RenderState::PointParam& p = state_.pointParam;
    min = p.min, max = p.max, fadeThreshold = p.fadeThreshold;
    a0 = p.attenuation[0], a1 = p.attenuation[1], a2 = p.attenuation[2];
    return p.flag;
}
void TRenderSettings::SetPointSize(std::uint8_t flag, float size) {
    change([&](RenderState& s) { s.pointSize = {flag, size}; });
}
std::uint8_t TRenderSettings::GetPointSize(float& size) const {
    size = state_.pointSize.size;
    return state_.pointSize.flag;
}
void TRenderSettings::SetPolyMode(std::uint8_t flag, std::int32_t front, std::int32_t back) {
    change([&](RenderState& s) { s.polyMode = {flag, front, back}; });
}
std::uint8_t TRenderSettings::GetPolyMode(std::int32_t& front, std::int32_t& back) const {
    front = state_.polyMode.front, back = state_.polyMode.back;
    return state_.polyMode.flag;
}
// Sets state and mask together; the next two setters change one and keep the other.
void TRenderSettings::SetPolyStipple(std::uint8_t state, const StippleMask& mask) {
    change([&](RenderState& s) { s.polyStipple = {state, mask}; });
}
void TRenderSettings::SetPolyStippleState(std::uint8_t state) {
    change([&](RenderState& s) { s.polyStipple.state = state; });
}
void TRenderSettings::SetPolyStippleMask(const std::array<std::int32_t, 32>& rows) {
    change([&](RenderState& s) {
        // Splits a row into four bytes, lowest first: 0x11223344 in row 2 fills mask[8] to
        // mask[11] with 44, 33, 22, 11 hex. Shifting gives the same bytes on hosts of either byte
        // order, and the unsigned cast keeps the sign out of the shift.
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (std::size_t byte = 0; byte < 4; ++byte)
                s.polyStipple.mask[row * 4 + byte] =
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>(rows[row]) >> (8 * byte));
    });
}
void TRenderSettings::SetStencilTest(std::uint8_t state, std::int32_t func, std::int32_t ref,
                                     std::int32_t mask, std::int32_t sfail, std::int32_t dpfail,
                                     std::int32_t dppass) {
    change([&](RenderState& s) { s.stencilTest = {state, func, ref, mask, sfail, dpfail, dppass}; });
}
std::uint8_t TRenderSettings::GetStencilTest(std::int32_t& func, std::int32_t& ref, std::int32_t& mask,
                                             std::int32_t& sfail, std::int32_t& dpfail,
                                             std::int32_t& dppass) const {
    const RenderState::StencilTest& st = state_.stencilTest;
    func = st.func, ref = st.ref, mask = st.mask, sfail = st.sfail, dpfail = st.dpfail, dppass = st.dppass;
    return st.state;
}

// Maps a switch to its byte inside state_. The result is a live reference, so a caller that writes
// through it must compile afterwards, as setSwitch() does.
std::uint8_t& TRenderSettings::switchByte(Switch which) {
    switch (which) {
        case Switch::DepthWrite:
            return state_.depthWrite;
        case Switch::Fog:
            return state_.fog;
        case Switch::FragmentProgram:
            return state_.fragmentProgram;
        case Switch::Lighting:
            return state_.lighting;
        case Switch::LineSmooth:
            return state_.lineSmooth;
        case Switch::Normalize:
            return state_.normalize;
        case Switch::PointSmooth:
            return state_.pointSmooth;
        case Switch::PolySmooth:
            return state_.polySmooth;
        // The one case that reaches into a parameterised group: it yields the group's state and
        // leaves the mask alone.
        case Switch::PolyStipple:
            return state_.polyStipple.state;
        case Switch::RescaleNormal:
            return state_.rescaleNormal;
        case Switch::SeparateColor:
            return state_.separateColor;
        case Switch::SmoothShading:
            return state_.smoothShading;
        case Switch::Texturing:
            return state_.texturing;
        case Switch::TwoSided:
            return state_.twoSided;
        case Switch::VertexProgram:
            // Falls to the return below, which gives the function a result on every path; a value
            // outside the enumerators lands there too.
            break;
    }
    return state_.vertexProgram;
}

void TRenderSettings::setSwitch(Switch which, std::uint8_t state) {
    switchByte(which) = state;
    // The byte was written directly and not through change(), so the list has to be rebuilt here.
    Compile();
}

std::uint8_t TRenderSettings::getSwitch(Switch which) const {
    // The cast lets one lookup serve both directions; the byte is copied out, so the object is not
    // modified.
    return const_cast<TRenderSettings*>(this)->switchByte(which);
}

}  // namespace kx::render
