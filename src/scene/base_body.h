// TBaseBody: the geometry container of every procedural body, stored as an indexed
// immediate-mode renderer wants it. One deduplicated pool per vertex component (positions,
// normals, colours, secondary colours, fog coordinates, 32 texture-coordinate sets, 32 generic
// attribute sets) and a list of primitives, each an OpenGL mode with, per vertex, one index into
// each pool it uses, and its own list of shaders. DrawList replays the primitives into the
// display list; BuildMesh derives the collision and shadow mesh; the Primitive... operations
// edit the geometry of one primitive or, for an index outside the list, of all of them.
//
// Components are addressed by channel (Channel below): a pool of the body and the index list of
// the same number in every primitive. The operations that treat every component alike
// (cleaning, conversion to triangles, copies) walk the channels.
//
// The shader lists keep references (core::ObjectRef), not pointers: the registries own the
// assets, and a freed asset must not be reached from a primitive that still lists it; such an
// entry reads as none and is skipped when drawing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "math/types.h"
#include "scene/component_pool.h"
#include "scene/display_list.h"
#include "scene/poly_lists.h"
#include "scene/shader.h"

namespace kx::mesh {
class TSkinMesh;
class TTriMesh;
}  // namespace kx::mesh

namespace kx::scene {

using math::TColor3f;
using math::TColor4f;
using math::TTexCoord4f;
using math::TVec4f;

inline constexpr std::int32_t kMaxSets = 32;  // texture-coordinate and attribute sets
inline constexpr std::int32_t kMaxPrimitiveShaders = 64;
inline constexpr std::int32_t kGLTexture0 = 33984;  // GL_TEXTURE0

using Channel = std::int32_t;
inline constexpr Channel kPositionChannel = 0;
inline constexpr Channel kNormalChannel = 1;
inline constexpr Channel kColorChannel = 2;
inline constexpr Channel kSecondaryColorChannel = 3;
inline constexpr Channel kFogCoordChannel = 4;
inline constexpr Channel kFirstTexCoordChannel = 5;
inline constexpr Channel kFirstAttribChannel = kFirstTexCoordChannel + kMaxSets;
inline constexpr Channel kChannelCount = kFirstAttribChannel + kMaxSets;
constexpr Channel texCoordChannel(std::int32_t set) {
    return kFirstTexCoordChannel + set;
}
constexpr Channel attribChannel(std::int32_t set) {
    return kFirstAttribChannel + set;
}
constexpr bool validSet(std::int32_t set) {
    return set >= 0 && set < kMaxSets;
}

struct Primitive {
    std::vector<core::ObjectRef> shaders;  // at most kMaxPrimitiveShaders, applied in order
    std::int32_t Mode = 0;
    std::int32_t VertexCount = 0;
    // Per channel, one pool index per vertex; empty when the primitive has no such list.
    std::array<std::vector<std::int32_t>, kChannelCount> lists;

    bool has(Channel c) const {
        return VertexCount > 0 &&
               lists[static_cast<std::size_t>(c)].size() == static_cast<std::size_t>(VertexCount);
    }
    std::vector<std::int32_t>& list(Channel c) { return lists[static_cast<std::size_t>(c)]; }
    const std::vector<std::int32_t>& list(Channel c) const { return lists[static_cast<std::size_t>(c)]; }
    std::vector<std::int32_t>& VertIdx() { return list(kPositionChannel); }
    const std::vector<std::int32_t>& VertIdx() const { return list(kPositionChannel); }
    // The live shader of entry i, or null (out of range, or freed).
    TShader* shader(std::int32_t i) const;
};

class TBaseBody : public TDisplayList {
  public:
    TBaseBody();

    // ---- state --------------------------------------------------------------------------------
    bool NormsEnabled = false;
    bool ColorsEnabled = false;
    bool SecondaryColorsEnabled = false;
    bool FogCoordsEnabled = false;
    bool TexCoordsEnabled = false;
    bool AttribsEnabled = false;
    std::int32_t ColorComponents = 3;                         // 3 or 4
    std::int32_t TexUnits = 0;                                // texture-coordinate sets in use
    std::array<std::int32_t, kMaxSets> TexUnitIds{};          // GL_TEXTURE0 + set
    std::array<std::int32_t, kMaxSets> TexCoordComponents{};  // 2
    std::int32_t AttribArrays = 0;                            // attribute sets in use
    std::array<std::int32_t, kMaxSets> AttribIds{};           // set
    std::array<std::int32_t, kMaxSets> AttribComponents{};    // 4
    std::array<ComponentPool, kChannelCount> pools;
    std::vector<Primitive> Primitives;

    ComponentPool& pool(Channel c) { return pools[static_cast<std::size_t>(c)]; }
    const ComponentPool& pool(Channel c) const { return pools[static_cast<std::size_t>(c)]; }
    ComponentPool& verts() { return pool(kPositionChannel); }
    const ComponentPool& verts() const { return pool(kPositionChannel); }
    // Whether a channel is drawn (and carried by the operations that follow the enable flags).
    bool channelEnabled(Channel c) const;
    std::int32_t primitiveCount() const { return static_cast<std::int32_t>(Primitives.size()); }
    bool validPrimitive(std::int32_t prim) const { return prim >= 0 && prim < primitiveCount(); }

    // ---- pools --------------------------------------------------------------------------------
    void ClearPrimitives();
    std::int32_t GetTexUnits() const { return TexUnits; }
    std::int32_t GetAttribIndices() const { return AttribArrays; }
    std::int32_t GetColorComponents() const { return ColorComponents; }
    void SetColorComponents(std::int32_t n);
    std::int32_t GetTexCoordComponents(std::int32_t set) const;
    std::int32_t GetAttribComponents(std::int32_t set) const;
    void SetTexCoordComponents(std::int32_t set, std::int32_t n);
    void SetAttribComponents(std::int32_t set, std::int32_t n);
    std::int32_t GetVertNum() const { return pool(kPositionChannel).size(); }
    std::int32_t GetNormNum() const { return pool(kNormalChannel).size(); }
    std::int32_t GetColorNum() const { return pool(kColorChannel).size(); }
    std::int32_t GetSecondaryColorNum() const { return pool(kSecondaryColorChannel).size(); }
    std::int32_t GetFogCoordNum() const { return pool(kFogCoordChannel).size(); }
    std::int32_t GetTexCoordNum(std::int32_t set) const;
    std::int32_t GetAttribNum(std::int32_t set) const;
    std::int32_t VertIndex(const TVec3f& v) { return verts().enterValue(v); }
    std::int32_t NormIndex(const TVec3f& n) { return pool(kNormalChannel).enterValue(n); }
    std::int32_t ColorIndex(const TColor4f& c) { return pool(kColorChannel).enterValue(c); }
    std::int32_t SecondaryColorIndex(const TColor3f& c) { return pool(kSecondaryColorChannel).enterValue(c); }
    std::int32_t FogCoordIndex(float f) { return pool(kFogCoordChannel).enterValue(f); }
    // -1 for a set outside 0 to 31.
    std::int32_t TexCoordIndex(std::int32_t set, const TTexCoord4f& t);
    std::int32_t AttribIndex(std::int32_t set, const TVec4f& a);
    void SendNorms(bool on) { NormsEnabled = on && !pool(kNormalChannel).empty(); }
    void SendColors(bool on) { ColorsEnabled = on && !pool(kColorChannel).empty(); }
    void SendSecondaryColors(bool on) {
        SecondaryColorsEnabled = on && !pool(kSecondaryColorChannel).empty();
    }
    void SendFogCoords(bool on) { FogCoordsEnabled = on && !pool(kFogCoordChannel).empty(); }
    void SendTexCoords(bool on) { TexCoordsEnabled = on; }
    void SendAttribs(bool on) { AttribsEnabled = on; }

    // Entries by index; out of range gives the defaults (0,0,0), (0,1,0), (1,1,1,1), (1,1,1), 0,
    // (0,0,0,1), (0,0,0,1).
    virtual void GetVert(std::int32_t index, TVec3f& v) const;
    virtual void GetNorm(std::int32_t index, TVec3f& n) const;
    virtual void GetColor(std::int32_t index, TColor4f& c) const;
    virtual void GetSecondaryColor(std::int32_t index, TColor3f& c) const;
    virtual float GetFogCoord(std::int32_t index) const;
    virtual void GetTexCoord(std::int32_t set, std::int32_t index, TTexCoord4f& t) const;
    virtual void GetAttrib(std::int32_t set, std::int32_t index, TVec4f& a) const;
    // In place, no deduplication; out of range does nothing.
    void SetVert(std::int32_t index, const TVec3f& v) { setEntry(kPositionChannel, index, &v.x); }
    void SetNorm(std::int32_t index, const TVec3f& n) { setEntry(kNormalChannel, index, &n.x); }
    void SetColor(std::int32_t index, const TColor4f& c) { setEntry(kColorChannel, index, &c.r); }
    void SetSecondaryColor(std::int32_t index, const TColor3f& c) {
        setEntry(kSecondaryColorChannel, index, &c.r);
    }
    void SetFogCoord(std::int32_t index, float f) { setEntry(kFogCoordChannel, index, &f); }
    void SetTexCoord(std::int32_t set, std::int32_t index, const TTexCoord4f& t);
    void SetAttrib(std::int32_t set, std::int32_t index, const TVec4f& a);

    // ---- primitives ---------------------------------------------------------------------------
    virtual std::int32_t GetPrimitives() const { return primitiveCount(); }
    virtual std::int32_t GetPrimitiveVerts(std::int32_t prim) const;
    virtual std::int32_t GetPrimitiveMode(std::int32_t prim) const;
    // Positions only, no shaders.
    virtual void DrawPrimitive(std::int32_t prim) const;
    // A component of one vertex through its index list; the defaults above when the primitive,
    // the vertex or the list is missing.
    virtual void GetPrimitiveVert(std::int32_t prim, std::int32_t vertex, TVec3f& v) const;
    virtual void GetPrimitiveNorm(std::int32_t prim, std::int32_t vertex, TVec3f& n) const;
    virtual void GetPrimitiveColor(std::int32_t prim, std::int32_t vertex, TColor4f& c) const;
    virtual void GetPrimitiveSecondaryColor(std::int32_t prim, std::int32_t vertex, TColor3f& c) const;
    virtual void GetPrimitiveFogCoord(std::int32_t prim, std::int32_t vertex, float& f) const;
    virtual void GetPrimitiveTexCoord(std::int32_t prim, std::int32_t set, TTexCoord4f& t,
                                      std::int32_t vertex) const;
    virtual void GetPrimitiveAttrib(std::int32_t prim, std::int32_t set, TVec4f& a,
                                    std::int32_t vertex) const;
    // The primitive when it exists, else all of them.
    virtual void PrimitiveExpandIndex(std::int32_t prim, std::int32_t& first, std::int32_t& last) const;
    // The pool index of a component of one vertex, -1 when there is none.
    std::int32_t indexOf(const Primitive& p, Channel c, std::int32_t vertex) const;

    // ---- drawing and the collision mesh -------------------------------------------------------
    void DrawList() override;
    virtual void BuildMesh();

    // ---- normals (base_body_normals.cpp); each ends with RemoveUnusedNormals ------------------
    virtual void PrimitiveComputeStandardNormalVectors(std::int32_t prim);
    virtual void PrimitiveComputeFlatNormalVectors(std::int32_t prim);
    virtual void PrimitiveComputeSmoothNormalVectors(std::int32_t prim);
    virtual void PrimitiveComputeSphericNormalVectors(std::int32_t prim);
    virtual void PrimitiveInvertNormalVectors(std::int32_t prim);

    // ---- texture coordinates of set 0 (base_body_texcoords.cpp) -------------------------------
    virtual void PrimitiveLocalTexCoords(std::int32_t prim);
    virtual void PrimitiveLocalClampedTexCoords(std::int32_t prim);
    virtual void PrimitiveObjectTexCoords(std::int32_t prim);
    virtual void PrimitiveNormalTexCoords(std::int32_t prim);
    virtual void PrimitiveScreenTexCoords(std::int32_t prim);
    // Attribute set 0 becomes the tangent set (id 6): unit tangent and handedness per position.
    virtual void ComputeTangent();

    // ---- structure (base_body_edit.cpp) -------------------------------------------------------
    virtual void PrimitiveInvertOrientation(std::int32_t prim);
    // Moves primitive `from` to position `to`; nothing unless both exist.
    virtual void PrimitiveReposition(std::int32_t to, std::int32_t from);
    virtual void PrimitiveSwapComponents(std::int32_t prim, std::int32_t a, std::int32_t b);
    virtual void PrimitiveLinTransformComponents(std::int32_t prim, std::int32_t mask, float offset,
                                                 float factor);
    virtual void PrimitiveCopyInto(std::int32_t prim, TBaseBody* body) const;
    virtual void PrimitiveDelete(std::int32_t prim);
    virtual void ConvertToTriangles();
    virtual void EnsureVertComponents();

    // ---- cleaning (base_body_clean.cpp) -------------------------------------------------------
    void RemoveUnusedVertices() { removeUnused(kPositionChannel); }
    void RemoveUnusedNormals() { removeUnused(kNormalChannel); }
    void RemoveUnusedColors() { removeUnused(kColorChannel); }
    void RemoveUnusedSecondaryColors() { removeUnused(kSecondaryColorChannel); }
    void RemoveUnusedFogCoords() { removeUnused(kFogCoordChannel); }
    void RemoveUnusedTexCoords(std::int32_t set);
    void RemoveUnusedAttribs(std::int32_t set);
    void RemoveUnusedVertComponents();
    void CollapseVertComponents();
    void RemoveVertex();
    void removeUnused(Channel c);

    // ---- conversions (base_body_convert.cpp) --------------------------------------------------
    TPolyLists* CreatePolyLists() const;
    void GenerateFromPolyLists(TPolyLists* lists, bool free);
    void CopyToBaseBody(TBaseBody* body, bool moveChildren, bool addToParent);
    // Appends position, normal, colour and set-0 texture coordinate of one vertex to the current
    // polygon of lists.
    void PrimitivePLNextVertex(std::int32_t prim, std::int32_t vertex, TPolyLists* lists) const;
    // The geometry (flags, layout, pools, primitives) of another body.
    void copyGeometryFrom(const TBaseBody& other);

    // ---- triangle meshes (base_body_trimesh.cpp) ----------------------------------------------
    // The object state of the mesh (its children moved here), then one triangle primitive per
    // triangle list with the list's shaders, every component the mesh has values for entered
    // into the pools; compiled. The mesh is freed when `free` is set, unless this body lies in
    // its subtree (freeing it would free the body too).
    void GenerateFromTriMesh(mesh::TTriMesh* source, bool free);
    // The object state into the mesh, then the geometry: one triangle list per primitive (with
    // its shaders), corners welded into vertices equal in position and every component the body
    // sends; the mesh's arrays take the body's layout. Reports progress through the mesh
    // progress hook, once per primitive.
    void CopyToTriMesh(mesh::TTriMesh* target, bool moveChildren, bool addToParent);
    // CopyToTriMesh, then one skin record per vertex: its position and normal, no joint.
    void CopyToSkinMesh(mesh::TSkinMesh* target, bool moveChildren, bool addToParent);

  protected:
    void setEntry(Channel c, std::int32_t index, const float* value);
    // Calls f(primitive) for the primitives of prim's range.
    template <typename F>
    void forRange(std::int32_t prim, F&& f) {
        std::int32_t first = 0, last = -1;
        PrimitiveExpandIndex(prim, first, last);
        for (std::int32_t i = first; i <= last; ++i)
            f(Primitives[static_cast<std::size_t>(i)]);
    }
    // The positions of a primitive's vertices.
    std::vector<TVec3f> primitivePositions(const Primitive& p) const;

  private:
    // The channels that the conversion to triangles carries along: the fixed components and the
    // sets in use.
    bool carriedByConversion(Channel c) const;
    // Removes the triangles (consecutive triples) with two equal positions from every list.
    void dropDegenerateTriangles(Primitive& p);
    void drawVertexComponents(const Primitive& p, std::int32_t vertex,
                              std::array<std::int32_t, kChannelCount>& last) const;
};

// The default value of a channel's entries where a primitive or pool has none.
std::span<const float> channelDefault(Channel c);

}  // namespace kx::scene
