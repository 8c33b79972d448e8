/*
 * Draws one frame and prepares the OpenGL context for it. A frame takes its camera from the bound
 * view, lets the dynamic textures draw their own views through FrameRenderer, and then draws
 * background, objects and flares for the main view. Settings, bound objects and the view matrix
 * are shared through rendererState(), so a setter's value is picked up by whatever reads it next.
 * Clears go through clearBuffers, which shields them from leftover write masks. startRenderer has
 * to run in a context before its first frame.
 */
#include "render/renderer.h"

#include <optional>


#include "math/construct.h"
#include "render/dynamic_textures.h"
#include "render/fog.h"
#include "render/frame_passes.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "render/lens_flares.h"
#include "render/lights.h"
#include "render/program_environment.h"
#include "render/renderer_link.h"
#include "render/renderer_view.h"
#include "render/static_textures.h"
#include "scene/frustum.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"
#include "scene/view.h"

namespace kx::render {

using scene::rendererState;
using scene::TObj;

namespace {

void setHints(GLenum mode) {
    if (gl::entryPoint<gl::Fn_glHint>(gl::Entry::glHint) == nullptr) return;
    for (const GLenum target : {GL_FOG_HINT, GL_LINE_SMOOTH_HINT, GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT,
                                GL_POLYGON_SMOOTH_HINT})
        gl::glHint(target, mode);
    // The compression hint came with OpenGL 1.3 and the mipmap hint with 1.4; an older context
    // would answer these names with GL_INVALID_ENUM.
    if (gl::glCapabilities().gl13) gl::glHint(GL_TEXTURE_COMPRESSION_HINT, mode);
    if (gl::glCapabilities().gl14) gl::glHint(GL_GENERATE_MIPMAP_HINT, mode);
}

// Puts the object into its slot and drops an index outside the table: with eight slots, 7 is
// stored, while 8 and -1 are ignored. The sign is tested before the cast to size_t, which would
// turn -1 into a huge index.
template <typename Table>
void bindAt(Table& table, std::int32_t index, TObj* object) {
    if (index >= 0 && index < static_cast<std::int32_t>(table.size())) table[static_cast<std::size_t>(index)] = object;
}

// Needed once for every view drawn, after the view matrix is set and before kxDrawObjects.
void uploadProgramParameters() {
    if (!gl::glCapabilities().arbVertexProgram) return;
    UpdateVPEnvParams();
    UpdateFPEnvParams();
}

// The renderer's clears clear what they name whatever write masks the last object's settings
// left behind (glClear obeys the masks: a depth-write-off setting would otherwise keep the next
// frame's depth buffer). The masks are put back as they were.
void clearBuffers(std::uint32_t bits) {
    GLboolean depth = GL_TRUE;
    GLboolean color[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // The starting values stand if a query writes nothing, so the masks then end fully open: -1
    // becomes all one bits when cast to GLuint below.
    GLint stencil = -1;
    gl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    gl::glGetBooleanv(GL_COLOR_WRITEMASK, color);
    gl::glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil);
    gl::glDepthMask(GL_TRUE);
    gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::glStencilMask(~0u);
    gl::glClear(bits);
    gl::glDepthMask(depth);
    gl::glColorMask(color[0], color[1], color[2], color[3]);
    gl::glStencilMask(static_cast<GLuint>(stencil));
}

// What the dynamic textures draw through: the scene from another view, and the renderer's own
// view back afterwards.
class FrameRenderer : public RendererLink {
  public:
    void drawFromView(const math::TMat4f& view, bool clearOnly) override {
        scene::RendererState& renderer = rendererState();
        // Only the first call saves. If several views are drawn before restoreView, viewMatrix
        // already holds a texture's view by the second call, and saving that would lose the
        // renderer's own.
        if (!ownView_) ownView_ = renderer.viewMatrix;
        renderer.viewMatrix = view;
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadMatrixf(view.m);
        // Planes and reflection list depend on the view, so both are rebuilt before anything is
        // drawn with it.
        scene::FrustumCalculate();
        scene::ViewComputeInvertedTextureMatrixList();
        if (clearOnly)
            clearBuffers(renderer.clearBits);
        else
            kxDrawBackground();
        uploadProgramParameters();
        kxDrawObjects();
    }

    void restoreView() override {
        if (ownView_) rendererState().viewMatrix = *ownView_;
        // Emptied so that the next drawFromView saves the view current at that time; a value kept
        // here would bring back an old camera.
        ownView_.reset();
        GLint viewport[4] = {0, 0, 0, 0};
        gl::glGetIntegerv(GL_VIEWPORT, viewport);
        // Loads viewMatrix into the model-view matrix as well, so the view has to be put back
        // first. The aspect comes from the viewport in force, which the texture must have restored
        // by now.
        applyProjection(viewport[2], viewport[3]);
        scene::ViewComputeInvertedTextureMatrixList();
    }

  private:
    // The renderer's view while dynamic textures draw from theirs.
    std::optional<math::TMat4f> ownView_;
};

// Built on first use and kept until the program ends, so the pointer given to installRendererLink
// stays valid.
FrameRenderer& frameRenderer() {
    static FrameRenderer renderer;
    return renderer;
}

// The identity is what makes each cast valid: a new cube-map class needs its own case here and an
// entry in isCubeMap.
void drawSkyBoxTexture(scene::TShader& texture, float size) {
    switch (texture.identity()) {
        case scene::ShaderIdentity::TextureCubemap:
            static_cast<TTextureCubemap&>(texture).DisplaySkyBox(size);
            break;
        case scene::ShaderIdentity::DynamicTextureCubemap:
            static_cast<TDynamicTextureCubemap&>(texture).DisplaySkyBox(size);
            break;
        default:
            break;
    }
}

bool isCubeMap(const scene::TShader& texture) {
    return texture.identity() == scene::ShaderIdentity::TextureCubemap ||
           texture.identity() == scene::ShaderIdentity::DynamicTextureCubemap;
}

}  // namespace

// ---- settings ------------------------------------------------------------------------------

void kxSetBackColor(float r, float g, float b, float a) {
    // Stored as well as sent to OpenGL, because startRenderer sets the clear colour of a new
    // context from the stored value.
    rendererState().backColor = {r, g, b, a};
    gl::glClearColor(r, g, b, a);
}

void kxClearScreen() {
    clearBuffers(rendererState().clearBits);
}

void kxSetClearBits(std::int32_t bits) {
    rendererState().clearBits = static_cast<std::uint32_t>(bits);
}

void kxSetShadowLength(float length) {
    rendererState().shadowLength = length;
}

void kxSetShadowStencilStart(std::int32_t value) {
    rendererState().shadowStencilStart = value;
}

void kxSetShadowViewDist(float distance) {
    rendererState().shadowViewDistance = distance;
}

void kxFastHint() {
    setHints(GL_FASTEST);
}

void kxNiceHint() {
    setHints(GL_NICEST);
}

// ---- bound objects -------------------------------------------------------------------------

void BindLight(std::int32_t index, TObj* object) {
    bindAt(rendererState().boundLights, index, object);
}

void BindSpotLight(std::int32_t index, TObj* object) {
    bindAt(rendererState().boundSpots, index, object);
}

// Null unbinds: kxDrawScene then skips SetAsCamera and keeps the current view matrix.
void BindView(TObj* object) {
    rendererState().boundView = object;
}

// ---- the frame -----------------------------------------------------------------------------

void kxDrawBackground() {
    const std::uint32_t clearBits = rendererState().clearBits;
    scene::TShader* sky = rendererState().skyBoxTexture;
    if (sky == nullptr) return clearBuffers(clearBits);
    // Takes out just the colour bit, so depth and stencil are still cleared when asked for: colour
    // plus depth, 0x4100, becomes 0x0100.
    clearBuffers(clearBits & ~static_cast<std::uint32_t>(GL_COLOR_BUFFER_BIT));
    // Puts the eye at the origin, so the box does not shift as the camera moves. The camera itself
    // stays in rendererState().viewMatrix.
    gl::glLoadIdentity();
    if (!isCubeMap(*sky)) return clearBuffers(GL_COLOR_BUFFER_BIT);
    // The size grows with the near distance, to keep the box beyond the near plane: near 0.5 gives
    // size 2.
    if (gl::glCapabilities().gl13) drawSkyBoxTexture(*sky, static_cast<float>(rendererState().nearDistance * 4.0));
}

void kxDrawScene() {
    if (TObj* view = rendererState().boundView) view->SetAsCamera();
    kxTransform();
    // These draws clear and fill buffers themselves, so they must be finished before
    // kxDrawBackground starts the main picture.
    updateDynamicTextures(frameRenderer());
    kxDrawBackground();
    uploadProgramParameters();
    kxDrawObjects();
    LightDrawFlares();
}

// ---- start-up ------------------------------------------------------------------------------

void startRenderer(std::int32_t clientWidth, std::int32_t clientHeight) {
    scene::RendererState& renderer = rendererState();
    const math::TColor4f& back = renderer.backColor;
    gl::glEnable(GL_TEXTURE_2D);
    gl::glClearColor(back.r, back.g, back.b, back.a);
    gl::glClearDepth(1.0);
    gl::glDepthFunc(GL_LESS);
    gl::glEnable(GL_DEPTH_TEST);
    gl::glShadeModel(GL_SMOOTH);
    if (gl::glCapabilities().gl12) gl::glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    gl::glEnable(GL_LIGHTING);
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadIdentity();
    // Light 0 is on from the start; after a new context the script's lights and fog come back.
    applyLightTable();
    applyFog();
    // Must come before kxResizeViewport, which loads this matrix into the model-view matrix and
    // computes the frustum.
    renderer.viewMatrix = math::MatrixIdentity();
    kxResizeViewport(clientWidth, clientHeight);
    // A list name from a former context means nothing in this one, so a new name is made and the
    // old value overwritten.
    renderer.reflectionMatrixList = gl::glGenLists(1);
    installRendererLink(&frameRenderer());
}

}  // namespace kx::render
