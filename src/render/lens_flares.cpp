/*
 * Keeps a sorted list of flares for each light and draws them as blended quads. The list functions
 * check the light index through block and work on one process-wide table, which also drops a flare
 * when its shader is destroyed. LightDrawFlares sets up the OpenGL state once, then pairs each of
 * the renderer's light records with the table entry of the same index. The depth buffer must still
 * hold the scene at that moment, because the occlusion test reads it.
 */
#include "render/lens_flares.h"

#include <algorithm>

#include "core/object.h"
#include "math/vector.h"
#include "scene/applied_state.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "render/occlusion.h"
#include "render/gl/texturing_off.h"
#include "scene/frustum.h"
#include "scene/shader.h"

namespace kx::render {

using math::TVec3f;

namespace {

// Half sizes beyond this would read more than 128 x 128 = 16384 depth samples for one light.
constexpr std::int32_t kMaxOcclusionHalfSize = 64;

// The slot must lie in 0 .. count - 1. Removing slot 1 of 4 moves slots 2 and 3 down to 1 and 2
// and empties slot 3, so the order by position holds.
void removeSlot(LightFlares& block, std::int32_t slot) {
    const auto first = block.flares.begin();
    std::move(first + slot + 1, first + block.count, first + slot);
    --block.count;
    block.flares[static_cast<std::size_t>(block.count)] = {};
}

struct FlareTable {
    std::array<LightFlares, scene::kLightCount> lights{};
    core::DestroyedSubscription subscription = core::onObjectDestroyed([this](core::TObject& gone) {
        // Slots are walked downwards because removeSlot pulls later flares into the gap: those
        // were checked already, so two neighbours with the same shader both go. Only addresses are
        // compared.
        for (LightFlares& block : lights)
            for (std::int32_t slot = block.count - 1; slot >= 0; --slot)
                if (static_cast<core::TObject*>(block.flares[static_cast<std::size_t>(slot)].shader) == &gone)
                    removeSlot(block, slot);
    });
};

FlareTable& table() {
    // Never destroyed: shaders may be freed during the exit of other statics.
    static auto* instance = new FlareTable;
    return *instance;
}

LightFlares* block(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(scene::kLightCount)) return nullptr;
    return &table().lights[static_cast<std::size_t>(index)];
}

// ---- drawing ---------------------------------------------------------------------------------

void setCombineModulate() {
    // On texture unit 0 the previous colour is the primary colour, so the texel is multiplied by
    // the glColor4f value: 0.5 times 0.5 gives 0.25.
    constexpr GLenum kEnv[][2] = {
        {GL_TEXTURE_ENV_MODE, GL_COMBINE}, {GL_COMBINE_RGB, GL_MODULATE},     {GL_COMBINE_ALPHA, GL_MODULATE},
        {GL_SOURCE0_RGB, GL_TEXTURE},      {GL_OPERAND0_RGB, GL_SRC_COLOR},   {GL_SOURCE0_ALPHA, GL_TEXTURE},
        {GL_OPERAND0_ALPHA, GL_SRC_ALPHA}, {GL_SOURCE1_RGB, GL_PREVIOUS},     {GL_OPERAND1_RGB, GL_SRC_COLOR},
        {GL_SOURCE1_ALPHA, GL_PREVIOUS},   {GL_OPERAND1_ALPHA, GL_SRC_ALPHA},
    };
    for (const auto& [name, value] : kEnv)
        gl::glTexEnvi(GL_TEXTURE_ENV, name, static_cast<GLint>(value));
    gl::glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    gl::glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
}

void beginFlares() {
    if (gl::glCapabilities().gl13) gl::disableTexturingDownTo(0);
    // Texturing was switched off behind the textures' back: they must bind again.
    scene::invalidateShaderUpdate();
    gl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl::glDisable(GL_LIGHTING);
    gl::glEnable(GL_BLEND);
    // A quad adds its colour times its alpha to the picture and darkens nothing; at alpha 0 it
    // leaves no trace.
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // OpenGL writes no depth either while the test is off, so unless a flare's shader turns it on,
    // the quads do not disturb the occlusion test of the next light.
    gl::glDisable(GL_DEPTH_TEST);
    gl::glEnable(GL_TEXTURE_2D);
    setCombineModulate();
    gl::glMatrixMode(GL_MODELVIEW);
    // Must come before any light is handled: the quads are placed through this matrix, and
    // RectIsOccluded reads it back to project the light.
    gl::glLoadMatrixf(scene::rendererState().viewMatrix.m);
}

void endFlares() {
    // These are fixed values, not the caller's saved ones. Polygon mode, blend function and
    // model-view matrix are not put back.
    gl::glDisable(GL_BLEND);
    gl::glEnable(GL_DEPTH_TEST);
    gl::glEnable(GL_LIGHTING);
}

float largestHalfSize(const LightFlares& flares) {
    float largest = 0;
    for (std::int32_t slot = 0; slot < flares.count; ++slot) {
        const Flare& flare = flares.flares[static_cast<std::size_t>(slot)];
        largest = std::max({largest, flare.halfWidth, flare.halfHeight});
    }
    return largest;
}

// The hidden share of the light's occlusion rectangle; 0 without a test.
float occlusion(const LightFlares& flares, const TVec3f& light) {
    if (flares.occlusionWidth < 1 || flares.occlusionHeight < 1) return 0;
    // Half sizes of 100 and 20 become 64 and 20, which reads at most 128 x 40 pixels.
    return RectIsOccluded(light, std::min(flares.occlusionWidth, kMaxOcclusionHalfSize),
                          std::min(flares.occlusionHeight, kMaxOcclusionHalfSize));
}

void drawQuad(const Flare& flare, const TVec3f& at, const TVec3f& right, const TVec3f& up, float visible) {
    gl::glPushMatrix();
    gl::glTranslatef(at.x, at.y, at.z);
    const TVec3f r = math::VectorScale(right, flare.halfWidth);
    const TVec3f u = math::VectorScale(up, flare.halfHeight);
    // Has to stay outside glBegin and glEnd, where OpenGL refuses most state changes, and before
    // glColor4f, so that the flare's own colour wins over one the shader sets.
    flare.shader->Display();
    gl::glColor4f(flare.r, flare.g, flare.b, visible * flare.a);
    gl::glBegin(GL_QUADS);
    gl::glTexCoord2f(0, 0);
    gl::glVertex3f(-r.x - u.x, -r.y - u.y, -r.z - u.z);
    gl::glTexCoord2f(1, 0);
    gl::glVertex3f(r.x - u.x, r.y - u.y, r.z - u.z);
    gl::glTexCoord2f(1, 1);
    gl::glVertex3f(r.x + u.x, r.y + u.y, r.z + u.z);
    gl::glTexCoord2f(0, 1);
    gl::glVertex3f(u.x - r.x, u.y - r.y, u.z - r.z);
    gl::glEnd();
    gl::glPopMatrix();
}

void drawLightFlares(const scene::LightRecord& light, const LightFlares& flares) {
    const TVec3f p = {light.position.x, light.position.y, light.position.z};
    // Only positional lights have flares: LightDirection stores w = 0, which has no point to start
    // the line from.
    if (!light.enabled || flares.count == 0 || light.position.w != 1.0f) return;
    // The sphere sits at the light, so a light outside the view loses all its flares, even those
    // further along the line. Testing this first also saves the depth read.
    if (!scene::SphereInFrustum(p.x, p.y, p.z, largestHalfSize(flares))) return;
    // With a quarter of the rectangle hidden this is 0.75, and a flare of alpha 0.8 is drawn with
    // 0.6.
    const float visible = 1.0f - occlusion(flares, p);
    const scene::RendererState& renderer = scene::rendererState();
    const math::TMat4f& view = renderer.viewMatrix;
    const math::TMat4f& inverse = renderer.invertedViewMatrix;
    const TVec3f camera = {inverse[12], inverse[13], inverse[14]};
    const TVec3f back = {view[2], view[6], view[10]};
    const TVec3f far = math::VectorAdd(camera, math::VectorScale(back, math::VectorDist(camera, p)));
    const TVec3f along = math::VectorSub(far, p);
    const TVec3f right = {view[0], view[4], view[8]};
    const TVec3f up = {view[1], view[5], view[9]};
    for (std::int32_t slot = 0; slot < flares.count; ++slot) {
        const Flare& flare = flares.flares[static_cast<std::size_t>(slot)];
        drawQuad(flare, math::VectorAdd(p, math::VectorScale(along, flare.position)), right, up, visible);
    }
}

}  // namespace

const LightFlares* lightFlares(std::int32_t index) {
    return block(index);
}

std::int32_t LightAddFlare(std::int32_t index, scene::TShader* shader, float position, float width, float height,
                           float r, float g, float b, float a) {
    LightFlares* flares = block(index);
    if (flares == nullptr || shader == nullptr) return -1;
    if (flares->count >= LightFlares::kCapacity) return LightFlares::kCapacity;
    const auto first = flares->flares.begin();
    const auto last = first + flares->count;
    // Stops at the first strictly greater position: adding 0.5 to 0, 0.5, 1 gives slot 2. Flares
    // behind it move up, so slot numbers returned earlier may name other flares afterwards.
    const auto at = std::find_if(first, last, [&](const Flare& f) { return f.position > position; });
    // Moves from the back because source and target overlap; the capacity check above leaves room
    // for last + 1.
    std::move_backward(at, last, last + 1);
    *at = Flare{position, width, height, r, g, b, a, shader};
    ++flares->count;
    return static_cast<std::int32_t>(at - first);
}

void LightFlareOcclusion(std::int32_t index, std::int32_t width, std::int32_t height) {
    if (LightFlares* flares = block(index)) {
        flares->occlusionWidth = width;
        flares->occlusionHeight = height;
    }
}

void LightRemoveFlare(std::int32_t index, std::int32_t slot) {
    LightFlares* flares = block(index);
    if (flares != nullptr && slot >= 0 && slot < flares->count) removeSlot(*flares, slot);
}

void LightRemoveFlares(std::int32_t index) {
    if (LightFlares* flares = block(index)) *flares = {};
}

void LightDrawFlares() {
    beginFlares();
    const scene::RendererState& renderer = scene::rendererState();
    for (std::size_t i = 0; i < scene::kLightCount; ++i)
        drawLightFlares(renderer.lights[i], table().lights[i]);
    endFlares();
}

}  // namespace kx::render
