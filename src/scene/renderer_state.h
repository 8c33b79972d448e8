// The renderer's process-wide state: view and projection parameters, the view volume, the shown
// root objects, the per-frame transparent and shadow-caster lists, the bound light, spot and view
// objects, the stencil shadow parameters and the light table. The renderer's passes (elsewhere)
// read and write it; the scene traversal fills the frame lists.
//
// None of it owns what it references. It subscribes to the "object destroyed" notification and
// drops every reference to a destroyed object at once: bindings are cleared, the shown list
// forgets the object, and frame-list entries become null (the frame lists never shrink during a
// frame, so a pass walking them by index while a draw callback destroys objects stays in step;
// passes skip null entries).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "math/types.h"
#include "scene/frustum.h"

namespace kx::core {
class TObject;
}

namespace kx::scene {

class TObj;
class TShader;

inline constexpr std::size_t kLightCount = 8;

// One fixed-function light as last set through the light functions (not read back from GL).
struct LightRecord {
    math::TVec4f position{0, 0, 1, 0};  // w = 1 positional, 0 directional
    math::TColor4f ambient{0, 0, 0, 1};
    math::TColor4f diffuse{0, 0, 0, 1};
    math::TColor4f specular{0, 0, 0, 1};
    math::TColor4f shadowColor{0, 0, 0, 0.5f};  // blended over shadowed pixels
    float spotExponent = 0;
    float spotCutOff = 180;
    math::TVec3f spotDirection{0, 0, -1};
    float constantAttenuation = 1;
    float linearAttenuation = 0;
    float quadraticAttenuation = 0;
    bool enabled = false;
    bool castsShadows = false;
};

// The root objects the renderer draws, in the order they were shown, each at most once. Objects
// hidden or destroyed while forEach runs are skipped from then on; objects shown meanwhile are
// visited in the same walk.
class ShownList {
  public:
    // Appends unless the object is null, has a parent or is listed already.
    void show(TObj* object);
    // Removes the object when listed.
    void hide(const TObj* object);
    void forget(const core::TObject& destroyed);
    bool contains(const TObj* object) const;
    std::size_t size() const;

    template <typename F>
    void forEach(F visit) {
        const WalkGuard guard(*this);
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (TObj* object = items_[i]) visit(object);
    }

  private:
    struct WalkGuard {
        explicit WalkGuard(ShownList& list) : list_(list) { ++list_.walks_; }
        ~WalkGuard() { list_.walkEnded(); }
        ShownList& list_;
    };
    void walkEnded();
    void removeAt(std::vector<TObj*>::iterator it);

    std::vector<TObj*> items_;
    int walks_ = 0;
    bool holes_ = false;
};

// The lists the Display traversal fills for the shadow and transparent passes of one frame.
// They have room for 1024 entries each and grow beyond that rather than lose an object.
class FrameLists {
  public:
    FrameLists();

    void clear();
    void addShadowCaster(TObj* object);
    // Keeps ascending EyeDepth (farthest first); an object goes behind those of equal depth.
    void addTransparent(TObj* object);

    // Null entries are objects destroyed during the frame.
    std::vector<TObj*>& shadowCasters() { return shadowCasters_; }
    std::span<TObj* const> transparentObjects() const { return transparent_; }

    void forget(const core::TObject& destroyed);

  private:
    std::vector<TObj*> shadowCasters_;
    std::vector<TObj*> transparent_;
};

struct RendererState {
    RendererState();

    math::TMat4f viewMatrix;
    math::TMat4f invertedViewMatrix;
    unsigned reflectionMatrixList = 0;  // OpenGL display-list name, made by the renderer start-up
    double fieldOfView = 45.0;
    double aspectMultiplier = 1.0;
    double nearDistance = 1.0;
    double farDistance = 255.0;
    std::uint32_t clearBits = 0x4500;  // colour | depth | stencil
    math::TColor4f backColor{0, 0, 1, 0};
    TShader* skyBoxTexture = nullptr;
    float shadowLength = 50.0f;
    std::int32_t shadowStencilStart = 128;
    float shadowViewDistance = 100.0f;
    std::array<TObj*, kLightCount> boundLights{};
    std::array<TObj*, kLightCount> boundSpots{};
    TObj* boundView = nullptr;
    ShownList shown;
    FrustumPlanes frustum{};
    FrameLists frame;
    std::array<LightRecord, kLightCount> lights;
};

RendererState& rendererState();

// The shown-object list as scripts use it: ShowObj ignores null, children and repeats; HideObj
// removes the object when listed.
void ShowObj(TObj* object);
void HideObj(TObj* object);

}  // namespace kx::scene
