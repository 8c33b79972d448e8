// The dynamic texture kinds: a 2D texture and a cube map whose pixels are the scene itself,
// rendered into the frame buffer from the texture's own view and copied into the texture object
// every time it is compiled. The frame compiles every dynamic texture of the list it keeps
// (updateDynamicTextures); the drawing itself is the renderer's (renderer_link.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/object.h"
#include "math/types.h"
#include "render/renderer_link.h"
#include "render/texture.h"
#include "scene/obj.h"

namespace kx::render {

struct DynamicView {
    math::TMat4f matrix;  // the view matrix the scene is drawn with
    double fov;           // degrees
    double aspRat = 1.0;
    double nearZ;
    double farZ;
};

class DynamicTexture : public TTexture {
  public:
    // Sizes and wraps 16, border colour 16, matrix 64, four doubles 32, BoundName 64.
    static constexpr std::size_t kBodySize = 192;

    const DynamicView& view() const { return view_; }
    void setView(const DynamicView& view) { view_ = view; }
    void SetMatrix(const math::TMat4f& matrix) { view_.matrix = matrix; }
    void SetFoV(double value) { view_.fov = value; }
    void SetAspRat(double value) { view_.aspRat = value; }
    void SetNearZ(double value) { view_.nearZ = value; }
    void SetFarZ(double value) { view_.farZ = value; }

    std::int32_t wrap(int axis) const { return wraps_[static_cast<std::size_t>(axis)]; }
    void setWrap(int axis, std::int32_t mode);
    const std::array<float, 4>& borderColor() const { return border_; }
    void SetBorderColor(float r, float g, float b, float a);
    bool resized() const { return resized_; }

    // The object whose place the texture views the scene from (not owned; dropped when it is
    // destroyed); null unbinds. Its name is kept as BoundName ("-" when none).
    void Bind(scene::TObj* object);
    scene::TObj* GetBoundObj() const { return bound_; }
    const std::string& boundName() const { return boundName_; }

    // Renders the scene through `renderer` into the texture.
    virtual void Render(RendererLink& renderer) = 0;
    void Compile() override { Render(rendererLink()); }

    void WriteToStream(core::ByteWriter& out) const override;
    // Restores BoundName but binds nothing; the next compile allocates the image again.
    void ReadFromStream(core::ByteReader& in) override;
    void CopyTo(TTexture* dest) const override;

  protected:
    DynamicTexture(scene::ShaderIdentity identity, std::string_view name, std::int32_t target,
                   std::int32_t wrap, double fov);

    // Viewport of width × height and the texture's projection while it lives; the bound
    // object's inverted global matrix becomes the view matrix. The viewport, the projection and
    // the renderer's view are put back when it goes, also when drawing the scene raised an
    // error (a script's draw callback) that the script may catch and draw on.
    class RenderScope {
      public:
        RenderScope(DynamicTexture& texture, RendererLink& renderer, std::int32_t width, std::int32_t height);
        ~RenderScope();
        RenderScope(const RenderScope&) = delete;
        RenderScope& operator=(const RenderScope&) = delete;

      private:
        RendererLink& renderer_;
        std::array<GLint, 4> viewport_{};
    };
    // Copies the lower-left width × height pixels into `target` (allocating the image the first
    // time after a size change or a new context).
    void copyFrameBuffer(GLenum target, std::int32_t width, std::int32_t height);
    void applyOwnParameters();

    bool resized_ = true;
    // The context generation the texture image was allocated in (a new context starts without).
    std::uint32_t imageGeneration_ = 0;
    int wrapCount_;
    std::array<std::int32_t, 3> wraps_{};

    // The first four fields of the record: Width, Height, WrapS, WrapT of the 2D kind; Side,
    // WrapS, WrapT, WrapR of the cube map.
    virtual std::array<std::int32_t, 4> sizeFields() const = 0;
    virtual void setSizeFields(const std::array<std::int32_t, 4>& fields) = 0;

  private:
    std::array<float, 4> border_{0, 0, 0, 1};
    DynamicView view_;
    scene::TObj* bound_ = nullptr;
    std::string boundName_ = "-";
    core::DestroyedSubscription boundWatch_;
};

class TDynamicTexture2D : public DynamicTexture {
  public:
    TDynamicTexture2D();

    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    // Stores the size for the next compile (sides below 1 become 1).
    void Rescale(std::int32_t width, std::int32_t height);
    void Render(RendererLink& renderer) override;

  private:
    std::array<std::int32_t, 4> sizeFields() const override;
    void setSizeFields(const std::array<std::int32_t, 4>& fields) override;

    std::int32_t width_ = 64;
    std::int32_t height_ = 64;
};

class TDynamicTextureCubemap : public DynamicTexture {
  public:
    TDynamicTextureCubemap();

    std::int32_t GetSide() const { return side_; }
    void Rescale(std::int32_t side);
    void Render(RendererLink& renderer) override;
    void DisplaySkyBox(float size);

  private:
    std::array<std::int32_t, 4> sizeFields() const override;
    void setSizeFields(const std::array<std::int32_t, 4>& fields) override;

    std::int32_t side_ = 64;
};

// UpdateDynamicTextures: renders every dynamic texture of the registries' list, in order, through
// `renderer` (the frame's own drawing).
void updateDynamicTextures(RendererLink& renderer);
void UpdateDynamicTextures();

}  // namespace kx::render
