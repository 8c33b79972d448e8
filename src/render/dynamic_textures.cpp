/*
 * Textures whose image is the scene, drawn from a view of their own and copied out of the frame
 * buffer. The frame's update calls Render on the listed textures; a RenderScope sets viewport and
 * projection, the renderer draws, and copyFrameBuffer moves the pixels into the bound texture.
 * Changes of size only set resized_, and the next Render allocates the new image. Drawing can run
 * script code that frees the texture, so Render checks that it still exists before touching its
 * members again. A bound object, when there is one, supplies the view matrix.
 */
#include "render/dynamic_textures.h"

#include <algorithm>

#include "math/matrix.h"
#include "render/asset_registries.h"
#include "render/render_context.h"
#include "render/sky_box.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

math::TMat4f currentModelview() {
    math::TMat4f m{};
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}

// A draw callback of the script may free the texture that is drawing the scene.
bool alive(core::ObjectRef ref) {
    return core::liveObject(ref) != nullptr;
}

// glTexImage2D takes a count of components (1 to 4) for a format, glCopyTexImage2D refuses
// one and leaves the texture without an image: the count becomes the format it stands for.
GLenum copyableFormat(std::int32_t components) {
    switch (components) {
        case 1:
            return GL_LUMINANCE;
        case 2:
            return GL_LUMINANCE_ALPHA;
        case 3:
            return GL_RGB;
        case 4:
            return GL_RGBA;
        default:
            return static_cast<GLenum>(components);
    }
}

// A side as the driver can take it.
GLsizei drivable(std::int32_t side) {
    // The stored size stays as it was asked for: 5000 under a limit of 4096 draws at 4096 but is
    // still written to a stream as 5000. The lower bound covers a size of 0, which ReadFromStream
    // lets through.
    return std::clamp<std::int32_t>(side, 1, renderContext().textureSizeLimit);
}

// One face of the cube and the turn that brings its direction in front of the eye, which looks
// down -Z.
struct CubeFace {
    GLenum target;
    // glRotatef calls applied before the texture's matrix: angle, axis.
    std::array<std::array<float, 4>, 2> rotations;
    // Number of rotations in use; the empty second entry of the one-turn faces is never issued.
    int rotationCount;
};

// GL applies the call issued last to the vertices first. For the +X face, the direction (1, 0, 0)
// is turned by 180 about z to (-1, 0, 0), then by -90 about y to (0, 0, -1), straight ahead of the
// eye.
constexpr CubeFace kFaces[6] = {
    {GL_TEXTURE_CUBE_MAP_POSITIVE_X, {{{-90, 0, 1, 0}, {180, 0, 0, 1}}}, 2},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, {{{90, 0, 1, 0}, {180, 0, 0, 1}}}, 2},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, {{{-90, 1, 0, 0}, {}}}, 1},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, {{{90, 1, 0, 0}, {}}}, 1},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, {{{180, 1, 0, 0}, {}}}, 1},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, {{{180, 0, 0, 1}, {}}}, 1},
};

}  // namespace

// ---- common part -------------------------------------------------------------------------------

DynamicTexture::DynamicTexture(scene::ShaderIdentity identity, std::string_view name, std::int32_t target,
                               std::int32_t wrap, double fov)
    : TTexture(identity, name, target), wrapCount_(target == GL_TEXTURE_2D ? 2 : 3) {
    wraps_.fill(wrap);
    // GL's default minifying filter needs mipmaps, and without them the texture would count as
    // incomplete; none are generated by default here.
    base_.minFilter = GL_LINEAR;
    base_.generateMipmap = 0;
    const scene::RendererState& renderer = scene::rendererState();
    // The view starts as whatever modelview matrix is current, so a GL context must be current
    // when the texture is constructed.
    view_ = {currentModelview(), fov, 1.0, renderer.nearDistance, renderer.farDistance};
}

// An axis the target lacks is ignored, such as axis 2 on a 2D texture. The mode is both stored and
// sent to GL, since applyOwnParameters sends the stored one again after each render.
void DynamicTexture::setWrap(int axis, std::int32_t mode) {
    static constexpr GLenum kWraps[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    if (axis < 0 || axis >= wrapCount_) return;
    wraps_[static_cast<std::size_t>(axis)] = mode;
    bindForUpload();
    setParameter(kWraps[axis], mode);
}

void DynamicTexture::SetBorderColor(float r, float g, float b, float a) {
    border_ = {r, g, b, a};
    bindForUpload();
    gl::glTexParameterfv(static_cast<GLenum>(base_.target), GL_TEXTURE_BORDER_COLOR, border_.data());
}

void DynamicTexture::Bind(scene::TObj* object) {
    bound_ = object;
    boundName_ = object != nullptr ? object->GetName() : "-";
    // The old subscription is dropped before a new one is made, so the texture watches one object
    // at most, and none after Bind(nullptr).
    boundWatch_ = {};
    if (object == nullptr) return;
    boundWatch_ = core::onObjectDestroyed([this](core::TObject& destroyed) {
        // Both sides are compared as TObject pointers, because the address of a base part may
        // differ from that of the derived object.
        if (&destroyed != static_cast<core::TObject*>(bound_)) return;
        bound_ = nullptr;
        boundName_ = "-";
    });
}

DynamicTexture::RenderScope::RenderScope(DynamicTexture& texture, RendererLink& renderer, std::int32_t width,
                                         std::int32_t height)
    : renderer_(renderer) {
    // A texture object of a new context has no image yet: the copy must allocate one.
    if (texture.imageGeneration_ != renderContext().generation) texture.resized_ = true;
    gl::glGetIntegerv(GL_VIEWPORT, viewport_.data());
    gl::glViewport(0, 0, width, height);
    gl::glMatrixMode(GL_PROJECTION);
    gl::glLoadIdentity();
    gl::gluPerspective(texture.view_.fov, texture.view_.aspRat, texture.view_.nearZ, texture.view_.farZ);
    gl::glMatrixMode(GL_MODELVIEW);
    // The inverse of the object's placement is the view from it: an object moved to x = 5 shifts
    // the world by -5. The result overwrites the stored matrix, so the last view remains once the
    // object is gone.
    if (texture.bound_ != nullptr) {
        texture.view_.matrix = texture.bound_->GlobalMatrix;
        math::MatrixInvert(texture.view_.matrix);
    }
}

// Uses only what the scope itself holds and never the texture, because it also runs when Render
// returns early after the texture was freed by the drawing.
DynamicTexture::RenderScope::~RenderScope() {
    gl::glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    renderer_.restoreView();
}

// A resized texture gets a newly allocated image, otherwise the pixels are written into the
// existing one. resized_ is left for the caller to clear, since a cube map has to allocate six
// faces before it is done.
void DynamicTexture::copyFrameBuffer(GLenum target, std::int32_t width, std::int32_t height) {
    imageGeneration_ = renderContext().generation;
    if (resized_)
        gl::glCopyTexImage2D(target, 0, copyableFormat(base_.components), 0, 0, width, height, 0);
    else
        gl::glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, width, height);
}

void DynamicTexture::applyOwnParameters() {
    if (wrapCount_ == 2)
        applyParameters({wraps_[0], wraps_[1]}, border_.data());
    else
        applyParameters({wraps_[0], wraps_[1], wraps_[2]}, border_.data());
}

// The order and types here are the format that ReadFromStream expects: four integers, the border,
// the matrix, four doubles, then the name. An unbound texture writes an empty name.
void DynamicTexture::WriteToStream(core::ByteWriter& out) const {
    TTexture::WriteToStream(out);
    for (const std::int32_t field : sizeFields())
        out.write(field);
    for (const float channel : border_)
        out.write(channel);
    for (const float element : view_.matrix.m)
        out.write(element);
    for (const double value : {view_.fov, view_.aspRat, view_.nearZ, view_.farZ})
        out.write(value);
    out.shortString(bound_ != nullptr ? bound_->GetName() : "");
}

void DynamicTexture::ReadFromStream(core::ByteReader& in) {
    TTexture::ReadFromStream(in);
    // The values are collected in locals and stored together after the size check, not one by one
    // as they arrive.
    std::array<std::int32_t, 4> fields{};
    for (std::int32_t& field : fields)
        field = in.read<std::int32_t>("dynamic texture size");
    std::array<float, 4> border{};
    for (float& channel : border)
        channel = in.read<float>("border colour");
    DynamicView view{};
    for (float& element : view.matrix.m)
        element = in.read<float>("view matrix");
    for (double* value : {&view.fov, &view.aspRat, &view.nearZ, &view.farZ})
        *value = in.read<double>("projection");
    std::string name = in.shortString(63, "bound name");
    // The second field is the height of a 2D texture but a wrap mode of a cube map, so its sign is
    // checked for 2D only.
    if (fields[0] < 0 || (wrapCount_ == 2 && fields[1] < 0)) in.fail("dynamic texture size", "negative size");
    setSizeFields(fields);
    border_ = border;
    view_ = view;
    // Only the name is known at this point; the object itself is attached by a later Bind.
    boundName_ = std::move(name);
}

void DynamicTexture::CopyTo(TTexture* dest) const {
    TTexture::CopyTo(dest);
    auto* same = dynamic_cast<DynamicTexture*>(dest);
    // Equal identities guarantee that the four size fields mean the same on both sides.
    if (same == nullptr || same == this || same->GetIdentity() != GetIdentity()) return;
    same->setSizeFields(sizeFields());
    same->wraps_ = wraps_;
    same->border_ = border_;
    same->view_ = view_;
    same->Bind(bound_);
    // Must follow Bind, which sets the name from the object or to "-": a texture that has read a
    // name but has no object yet would otherwise lose it in the copy.
    same->boundName_ = boundName_;
    same->resized_ = true;
    same->Compile();
}

// ---- 2D ----------------------------------------------------------------------------------------

TDynamicTexture2D::TDynamicTexture2D()
    : DynamicTexture(scene::ShaderIdentity::DynamicTexture2D, "SD_NONE", GL_TEXTURE_2D, GL_REPEAT, 45.0) {}

// Sizes below 1 become 1. No GL call is made, so this also works without a current context.
void TDynamicTexture2D::Rescale(std::int32_t width, std::int32_t height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    resized_ = true;
}

// Width, height, then the S and T wrap modes; setSizeFields reads them back in the same order.
std::array<std::int32_t, 4> TDynamicTexture2D::sizeFields() const {
    return {width_, height_, wraps_[0], wraps_[1]};
}

void TDynamicTexture2D::setSizeFields(const std::array<std::int32_t, 4>& fields) {
    width_ = fields[0], height_ = fields[1], wraps_[0] = fields[2], wraps_[1] = fields[3];
    resized_ = true;
}

void TDynamicTexture2D::Render(RendererLink& renderer) {
    const GLsizei width = drivable(width_), height = drivable(height_);
    // Taken before the drawing, because afterwards this may already be freed and ref() could no
    // longer be called.
    const core::ObjectRef self = ref();
    const RenderScope scope(*this, renderer, width, height);
    renderer.drawFromView(view().matrix, false);
    // Returning here still puts the viewport and view back through the scope.
    if (!alive(self)) return;
    bindForUpload();
    applyMipmapGeneration();
    copyFrameBuffer(GL_TEXTURE_2D, width, height);
    resized_ = false;
    applyOwnParameters();
}

// ---- cube map ----------------------------------------------------------------------------------

TDynamicTextureCubemap::TDynamicTextureCubemap()
    : DynamicTexture(scene::ShaderIdentity::DynamicTextureCubemap, "SD_NONE", GL_TEXTURE_CUBE_MAP,
                     GL_CLAMP_TO_EDGE, 90.0) {}

void TDynamicTextureCubemap::Rescale(std::int32_t side) {
    side_ = std::max(side, 1);
    resized_ = true;
}

// The side comes first, then the S, T and R wrap modes, which fills the same four fields as the 2D
// layout.
std::array<std::int32_t, 4> TDynamicTextureCubemap::sizeFields() const {
    return {side_, wraps_[0], wraps_[1], wraps_[2]};
}

void TDynamicTextureCubemap::setSizeFields(const std::array<std::int32_t, 4>& fields) {
    side_ = fields[0], wraps_[0] = fields[1], wraps_[1] = fields[2], wraps_[2] = fields[3];
    resized_ = true;
}

void TDynamicTextureCubemap::Render(RendererLink& renderer) {
    const GLsizei side = drivable(side_);
    const core::ObjectRef self = ref();
    const RenderScope scope(*this, renderer, side, side);
    // A cube map that is the sky box must not draw itself into its own faces.
    const bool isSkyBox = scene::rendererState().skyBoxTexture == this;
    for (const CubeFace& face : kFaces) {
        // Each face starts from the identity, so the turns of the previous one do not add up. The
        // texture's matrix is multiplied in last and so acts on the world first, before the turn
        // towards the face.
        gl::glLoadIdentity();
        for (int i = 0; i < face.rotationCount; ++i) {
            const auto& r = face.rotations[static_cast<std::size_t>(i)];
            gl::glRotatef(r[0], r[1], r[2], r[3]);
        }
        gl::glMultMatrixf(view().matrix.m);
        // The product is read back from GL, since the renderer takes the complete view as a
        // matrix.
        renderer.drawFromView(currentModelview(), isSkyBox);
        // Checked after each face, as any of the six drawings may free the texture.
        if (!alive(self)) return;
        gl::glEnable(GL_TEXTURE_CUBE_MAP);
        bindForUpload();
        applyMipmapGeneration();
        copyFrameBuffer(face.target, side, side);
    }
    // Cleared only after the last face: doing it inside the loop would leave the other five faces
    // without an allocated image.
    resized_ = false;
    applyOwnParameters();
}

void TDynamicTextureCubemap::DisplaySkyBox(float size) {
    drawSkyBox(texObject(), size);
}

// ---- the frame's update -------------------------------------------------------------------------

void updateDynamicTextures(RendererLink& renderer) {
    // A reference to the live list, so the loop condition sees removals made while a texture
    // renders.
    const DynamicTextureList& list = assetRegistries().dynamicTextures;
    // By index: a texture freed while the scene draws leaves the list at once.
    for (std::size_t i = 0; i < list.size(); ++i) {
        TTexture* texture = list.at(i);
        // The identity decides whether the cast to DynamicTexture is valid; an entry of another
        // kind is passed over.
        const auto identity = texture->identity();
        if (identity == scene::ShaderIdentity::DynamicTexture2D ||
            identity == scene::ShaderIdentity::DynamicTextureCubemap)
            static_cast<DynamicTexture*>(texture)->Render(renderer);
    }
}

// The same update with the process's own renderer link, for callers that have none at hand.
void UpdateDynamicTextures() {
    updateDynamicTextures(rendererLink());
}

}  // namespace kx::render
