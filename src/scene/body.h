// TBody: the common base of the procedural bodies. It adds to TBaseBody what a finished scene
// object needs: a class identity that Clone re-creates the body by (body_factory.h), whole-body
// normal and texture-coordinate operations, the bounding box and sphere, baking of the local
// transform, splitting along an axis, the shader lists of the primitives with accessors for the
// first shader of each kind, texture-set management, a one-level save of the shader lists around
// a regeneration, structural comparison and export to an object file (body_file.h).
//
// Indexes of primitives, shader entries and texture sets are checked everywhere: an index outside
// its list (negative ones included) makes an operation do nothing or return none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "scene/base_body.h"

namespace kx::scene {

// The class identities (Identity, GetIdentity); 14 is not used.
enum BodyIdentity : std::int32_t {
    kBodyIdentity = 1,
    kSphereIdentity = 2,
    kBoxIdentity = 3,
    kConeIdentity = 4,
    kRotationIdentity = 5,
    kPlanarIdentity = 6,
    kExtrusionIdentity = 7,
    kHeightFieldIdentity = 8,
    kHedronIdentity = 9,
    kToroidIdentity = 10,
    kPipeIdentity = 11,
    kPlaneIdentity = 12,
    kNGonIdentity = 13,
    kGearIdentity = 15,
    kParameterIdentity = 16,
    kGLTextIdentity = 17,
};

// The shader kinds of the first-shader accessors.
inline constexpr std::int32_t kTextureKinds[] = {1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::int32_t kMaterialKinds[] = {9};
inline constexpr std::int32_t kRenderSettingsKinds[] = {10};
inline constexpr std::int32_t kTextureSettingsKinds[] = {11};
inline constexpr std::int32_t kVertexProgramKinds[] = {12};
inline constexpr std::int32_t kFragmentProgramKinds[] = {13};

class TBody : public TBaseBody {
  public:
    TBody();

    std::int32_t Identity = kBodyIdentity;
    // Points entered so far by NextPoint, NextPoint1 and NextPoint2 of the point-list bodies.
    std::array<std::int32_t, 16> PointCursors{};

    std::int32_t GetIdentity() const { return Identity; }

    // A new body of the same class made with this body's parameters, carrying a copy of its
    // geometry; compiled, without parent. The caller owns it (body_factory.cpp).
    virtual TBody* Clone();

    // Box over the positions; the enclosing sphere up to 8192 positions, above that the mean and
    // the largest distance from it. Nothing without positions.
    void SetMinMax();

    void ComputeStandardNormalVectors() { PrimitiveComputeStandardNormalVectors(-1); }
    void ComputeFlatNormalVectors() { PrimitiveComputeFlatNormalVectors(-1); }
    void ComputeSmoothNormalVectors() { PrimitiveComputeSmoothNormalVectors(-1); }
    void ComputeSphericNormalVectors() { PrimitiveComputeSphericNormalVectors(-1); }
    // Negates every normal-pool entry in place.
    void InvertNormalVectors();
    void InvertOrientation() { PrimitiveInvertOrientation(-1); }
    // Every normal-pool entry times (divided by) Scale; division skips zero components.
    virtual void ScaledNormalVectors();
    virtual void UnScaledNormalVectors();
    void LocalTexCoords() { PrimitiveLocalTexCoords(-1); }
    void LocalClampedTexCoords() { PrimitiveLocalClampedTexCoords(-1); }
    void ObjectTexCoords() { PrimitiveObjectTexCoords(-1); }
    void ScreenTexCoords() { PrimitiveScreenTexCoords(-1); }
    // Bakes Position, RMatrix and Scale into the geometry (leaves the model-view matrix changed).
    virtual void Localize();
    // Moves the positions by minus their mean.
    virtual void Center();
    // Quad strips whose one side collapses to a point become triangle fans; the count converted.
    std::int32_t QuadStripToTriFan();
    // Splits the body at the middle of its box along axis 0, 1 or 2; the part above becomes a
    // new child body, which is returned (none when the body lies on one side).
    TBody* Separate(std::int32_t axis, std::int32_t minimumVertices);

    // ---- shader lists -----------------------------------------------------------------------
    virtual std::vector<core::ObjectRef>* ShaderList(std::int32_t prim);
    virtual TShader* GetShader(std::int32_t prim, std::int32_t i) const;
    virtual std::int32_t GetShaders(std::int32_t prim) const;
    virtual void AddShader(std::int32_t prim, TShader* shader);
    virtual void RemoveShader(std::int32_t prim, std::int32_t i);
    virtual void PositionShader(std::int32_t prim, std::int32_t from, std::int32_t to);
    virtual void SwapShaders(std::int32_t prim, std::int32_t i, std::int32_t j);
    virtual void SetShader(std::int32_t prim, std::int32_t i, TShader* shader);
    void DefaultShaders() {}
    TShader* GetFirstPrimitiveShader(std::int32_t prim, std::span<const std::int32_t> kinds) const;
    // Replaces the first shader of those kinds, or appends; with none, removes every shader of
    // those kinds from the list.
    void SetFirstPrimitiveShader(std::int32_t prim, std::span<const std::int32_t> kinds, TShader* shader);

    // ---- texture sets -----------------------------------------------------------------------
    // 0 to 32 sets; new sets copy set 0, dropped sets lose their pools.
    void SetTexUnits(std::int32_t n);
    // Every set from 1 becomes a copy of set 0.
    void ExpandTexUnits();
    virtual void CopyTexCoords(std::int32_t from, std::int32_t to);
    virtual void SwapTexCoords(std::int32_t a, std::int32_t b);

    // One level of save: the shader lists, restored onto the first primitives by PopShaders.
    void PushShaders();
    void PopShaders();

    // Whether the two bodies draw the same geometry.
    bool IsSameAs(const TBody* other, bool ignoreShaders) const;

    // Writes the object file; nothing when the file cannot be created.
    void WriteBody(std::string_view fileName) const;

  protected:
    // The generation frame of the procedural bodies: the polygons that `build` makes replace the
    // primitives, `normals` (when given) recomputes their normals, the bounds follow, and the
    // shader lists of the primitives survive (PushShaders / PopShaders); then the sets are
    // expanded (unless told otherwise) and the display list is compiled.
    void generate(const std::function<void(TPolyLists&)>& build, const std::function<void()>& normals = {},
                  bool expandTexUnits = true);

  private:
    std::int32_t savedCount_ = 0;
    std::vector<std::vector<core::ObjectRef>> savedShaders_;
};

}  // namespace kx::scene
