// TRenderSettings: a set of fixed-function switches and values (alpha test, blending, colour,
// culling, depth, fog, lines, points, polygons, stencil, texturing, lighting model, programs),
// kept in plain fields, compiled into one display list whenever a field changes and applied by
// calling that list, unless the applied-state cache says it is already in effect.
#pragma once

#include <array>
#include <cstdint>

#include "render/gl_names.h"
#include "render/live_shaders.h"
#include "scene/shader.h"

namespace kx::render {

using StippleMask = std::array<std::uint8_t, 128>;

// All 32 x 32 bits are set (128 bytes of 8 bits), so a polygon drawn through this mask loses no
// pixel.
inline StippleMask solidStipple() {
    StippleMask mask;
    mask.fill(0xFF);
    return mask;
}

// Holds only scalars and arrays by value, so assigning one RenderState to another copies every
// setting and shares nothing between the two. The defaults are valid OpenGL values, so a block can
// be switched on without filling in its parameters first.
struct RenderState {
    struct AlphaTest {
        std::uint8_t state = 0;
        std::int32_t func = GL_ALWAYS;
        float ref = 0;
    } alphaTest;
    struct BlendFunc {
        std::uint8_t state = 0;
        // The usual transparency pair: the new colour counts by its alpha and the old one by the
        // rest, so alpha 0.25 gives a quarter new and three quarters old.
        std::int32_t src = GL_SRC_ALPHA;
        std::int32_t dst = GL_ONE_MINUS_SRC_ALPHA;
    } blendFunc;
    struct Color {
        std::uint8_t flag = 0;
        std::array<float, 4> rgba{1, 1, 1, 1};
    } color;
    struct ColorMask {
        std::uint8_t flag = 0;
        std::array<std::uint8_t, 4> rgba{255, 255, 255, 255};
    } colorMask;
    struct ColorMaterial {
        std::uint8_t state = 0;
        std::int32_t face = GL_FRONT_AND_BACK;
        std::int32_t mode = GL_AMBIENT_AND_DIFFUSE;
    } colorMaterial;
    struct CullFace {
        std::uint8_t state = 0;
        std::int32_t mode = GL_BACK;
    } cullFace;
    struct DepthTest {
        std::uint8_t state = 0;
        // startRenderer puts GL_LESS into the context. GL_LEQUAL also passes equal depth, so the
        // same geometry can be drawn a second time over itself.
        std::int32_t func = GL_LEQUAL;
    } depthTest;
    std::uint8_t depthWrite = 0;
    std::uint8_t fog = 0;
    std::uint8_t fragmentProgram = 0;
    struct FrontFace {
        std::uint8_t flag = 0;
        std::int32_t mode = GL_CCW;
    } frontFace;
    std::uint8_t lighting = 0;
    std::uint8_t lineSmooth = 0;
    struct LineStipple {
        std::uint8_t state = 0;
        std::int32_t factor = 1;
        // Sixteen one bits give an unbroken line, whatever the factor.
        std::uint16_t pattern = 0xFFFF;
    } lineStipple;
    struct LineWidth {
        std::uint8_t flag = 0;
        float width = 1;
    } lineWidth;
    std::uint8_t normalize = 0;
    struct PointParam {
        std::uint8_t flag = 0;
        float min = 0;
        float max = 1;
        float fadeThreshold = 1;
        // Constant, linear and quadratic factors for the distance d. OpenGL scales the point size
        // by 1 / sqrt(a0 + a1 d + a2 d^2), which is 1 here, so points keep their size at any
        // distance.
        std::array<float, 3> attenuation{1, 0, 0};
    } pointParam;
    struct PointSize {
        std::uint8_t flag = 0;
        float size = 1;
    } pointSize;
    std::uint8_t pointSmooth = 0;
    struct PolyMode {
        std::uint8_t flag = 0;
        std::int32_t front = GL_FILL;
        std::int32_t back = GL_FILL;
    } polyMode;
    std::uint8_t polySmooth = 0;
    struct PolyStipple {
        std::uint8_t state = 0;
        StippleMask mask = solidStipple();
    } polyStipple;
    std::uint8_t rescaleNormal = 0;
    std::uint8_t separateColor = 0;
    std::uint8_t smoothShading = 0;
    struct StencilTest {
        std::uint8_t state = 0;
        std::int32_t func = GL_ALWAYS;
        std::int32_t ref = 255;
        // In hex 7FFFFFFF: only bit 31 is clear, so every bit of an 8-bit stencil buffer still
        // takes part in the comparison.
        std::int32_t mask = 2147483647;  // not all ones
        // The order is that of glStencilOp: stencil fails, stencil passes but depth fails, both
        // pass. With GL_KEEP for all three the stencil buffer stays as it was.
        std::int32_t sfail = GL_KEEP;
        std::int32_t dpfail = GL_KEEP;
        std::int32_t dppass = GL_KEEP;
    } stencilTest;
    std::uint8_t texturing = 0;
    std::uint8_t twoSided = 0;
    std::uint8_t vertexProgram = 0;
};

class TRenderSettings : public scene::TShader {
  public:
    static constexpr std::size_t kBodySize = 316;

    TRenderSettings();

    // Read-only, since a write past the setters would leave the display list with the old values.
    // The reference follows later changes; copy it to keep a snapshot.
    const RenderState& state() const { return state_; }
    // Replaces every setting and compiles.
    void setState(const RenderState& state);

    void Display() override;
    void WriteToStream(core::ByteWriter& out) const override;
    // Leaves LineWidth as it is (the record does not hold it); does not compile.
    void ReadFromStream(core::ByteReader& in) override;
    // ReadFromStream leaves the list as it was, so its caller must come here before the values
    // read can show in Display.
    void Compile() override;

    void InitRenderSettings();
    void DoNotIgnore();
    void ReadGLRendersettings();
    // Every setting (not identity, name or list) into dest, which is compiled.
    void CopyTo(TRenderSettings* dest) const;

    // ---- script setters and getters -------------------------------------------------------
    void SetAlphaTest(std::uint8_t state, std::int32_t func, float ref);
    std::uint8_t GetAlphaTest(std::int32_t& func, float& ref) const;
    void SetBlendFunc(std::uint8_t state, std::int32_t src, std::int32_t dst);
    std::uint8_t GetBlendFunc(std::int32_t& src, std::int32_t& dst) const;
    void SetColor(std::uint8_t flag, float r, float g, float b, float a);
    std::uint8_t GetColor(float& r, float& g, float& b, float& a) const;
    void SetColorMask(std::uint8_t flag, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    std::uint8_t GetColorMask(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) const;
    void SetColorMaterial(std::uint8_t state, std::int32_t face, std::int32_t mode);
    std::uint8_t GetColorMaterial(std::int32_t& face, std::int32_t& mode) const;
    void SetCullFace(std::uint8_t state, std::int32_t mode);
    std::uint8_t GetCullFace(std::int32_t& mode) const;
    void SetDepthTest(std::uint8_t state, std::int32_t func);
    std::uint8_t GetDepthTest(std::int32_t& func) const;
    void SetFrontFace(std::uint8_t flag, std::int32_t mode);
    std::uint8_t GetFrontFace(std::int32_t& mode) const;
    void SetLineStipple(std::uint8_t state, std::int32_t factor, std::uint16_t pattern);
    std::uint8_t GetLineStipple(std::int32_t& factor, std::uint16_t& pattern) const;
    void SetLineWidth(std::uint8_t flag, float width);
    std::uint8_t GetLineWidth(float& width) const;
    void SetPointParam(std::uint8_t flag, float min, float max, float fadeThreshold, float a0, float a1,
                       float a2);
    std::uint8_t GetPointParam(float& min, float& max, float& fadeThreshold, float& a0, float& a1,
                               float& a2) const;
    void SetPointSize(std::uint8_t flag, float size);
    std::uint8_t GetPointSize(float& size) const;
    void SetPolyMode(std::uint8_t flag, std::int32_t front, std::int32_t back);
    std::uint8_t GetPolyMode(std::int32_t& front, std::int32_t& back) const;
    void SetPolyStipple(std::uint8_t state, const StippleMask& mask);
    void SetPolyStippleState(std::uint8_t state);
    // 32 rows of 32 bits, each stored as its four bytes in memory order.
    void SetPolyStippleMask(const std::array<std::int32_t, 32>& rows);
    void SetStencilTest(std::uint8_t state, std::int32_t func, std::int32_t ref, std::int32_t mask,
                        std::int32_t sfail, std::int32_t dpfail, std::int32_t dppass);
    std::uint8_t GetStencilTest(std::int32_t& func, std::int32_t& ref, std::int32_t& mask,
                                std::int32_t& sfail, std::int32_t& dpfail, std::int32_t& dppass) const;

    // The switches without parameters: one byte each.
    enum class Switch : std::uint8_t {
        DepthWrite,
        Fog,
        FragmentProgram,
        Lighting,
        LineSmooth,
        Normalize,
        PointSmooth,
        PolySmooth,
        // RenderState has no plain byte of this name: the switch is polyStipple.state, which sits
        // beside the mask.
        PolyStipple,
        RescaleNormal,
        SeparateColor,
        SmoothShading,
        Texturing,
        TwoSided,
        VertexProgram,
    };
    void setSwitch(Switch which, std::uint8_t state);
    std::uint8_t getSwitch(Switch which) const;

  private:
    // Edits state_ through the callable and then compiles, in that order, so the list is built
    // from the new values. Each call compiles once: five settings changed through five calls build
    // the list five times, while one setState replaces them all together.
    template <typename Change>
    void change(Change apply) {
        apply(state_);
        Compile();
    }
    // Gives a writable reference into state_. Writing through it does not compile, so a write
    // belongs inside change().
    std::uint8_t& switchByte(Switch which);

    RenderState state_;
    GLName list_{GLNameKind::DisplayList};
    // Declared last, so state_ and list_ already exist when it is given this object, and it is
    // destroyed before them.
    LiveShader live_{*this};
};

}  // namespace kx::render
