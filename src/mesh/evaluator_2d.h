// TEvaluator2D: a surface over the x-z plane made of quadratic Bezier patches, the scene root and
// the terrain. The patches lie on a grid of PatchesU x PatchesV cells; neighbouring patches share
// their edge control points, so the control points form one grid of (2U + 1) x (2V + 1) points,
// stored row by row (a row runs along x, rows follow each other along z).
//
// Drawing goes through OpenGL's two-dimensional evaluators, one patch at a time, each patch with a
// display list of its own that is compiled again only when the patch is dirty. Patches are culled
// one by one; with an identity placement only the patches within the view's far distance of the
// camera are even tested. Flat patches are drawn as one quad, or as a fan that subdivides only
// the edges next to curved neighbours. Every patch may carry its own shaders and its own set of
// corner texture coordinates, and other scene objects can be bound to the patches under them:
// they leave the scene hierarchy and are drawn, once per frame, with the patches they lie on.
//
// Patch (c, r) is entry c + r * U. Its nine control points are grid points (2r + i, 2c + j): i runs
// along z (i = 0 at the patch's low-z edge), j along x. OpenGL gets them as a 3 x 3 array Q with u
// along a row of Q and v across rows; see patchArray().
//
// Holders: shaders and bound objects are not owned. The surface listens to the "object destroyed"
// notification and forgets a shader or bound object that goes, so it never draws a freed one.
//
// Bounds: every list here has a fixed ceiling (64 shaders per list, 2^20 patches, resolution
// 1 .. 1024); what would exceed one is refused and leaves the surface as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_stream.h"
#include "core/object.h"
#include "math/types.h"
#include "mesh/evaluator_grid.h"
#include "scene/obj.h"
#include "scene/shader.h"

namespace kx::mesh {

using math::TTexCoord2f;

// The texture coordinates of a patch's corners: A at (u, v) = (0, 0), B at (1, 0), C at (0, 1),
// D at (1, 1). The default set gives s = v and t = u.
struct TTexCoordSet {
    TTexCoord2f A{0, 0};
    TTexCoord2f B{0, 1};
    TTexCoord2f C{1, 0};
    TTexCoord2f D{1, 1};
};

// The EdgeFlags bits: which neighbour of a flat patch is itself flat (or missing), so that the
// edge they share can be drawn as one straight segment.
inline constexpr std::uint8_t kEdgeLowZ = 1;   // the patch at row r - 1
inline constexpr std::uint8_t kEdgeHighX = 2;  // the patch at column c + 1
inline constexpr std::uint8_t kEdgeHighZ = 4;  // the patch at row r + 1
inline constexpr std::uint8_t kEdgeLowX = 8;   // the patch at column c - 1

struct TSurfacePatch {
    std::uint32_t ListId = 0;
    TVec3f Centre{0, 0, 0};
    float Radius = 0;
    bool Dirty = true;
    bool Visible = true;
    bool Flat = false;
    std::uint8_t EdgeFlags = 0;
    std::int32_t TexCoordSet = 0;
    std::vector<scene::TShader*> Shaders;
    // Positions in the surface's list of bound objects.
    std::vector<std::int32_t> Objects;
};

// How the patches are evaluated and drawn (the flags of the stream record).
struct SurfaceOptions {
    bool autoNormal = true;
    bool texturing = true;
    bool normalsUp = true;
    std::int32_t meshMode = 0x1B01;  // GL_LINE
};

class TEvaluator2D : public scene::TObj {
  public:
    static constexpr std::size_t kMaxShaders = 64;
    static constexpr std::int64_t kMaxPatches = std::int64_t{1} << 20;
    static constexpr std::int32_t kMaxTexCoordSets = 65536;
    // The fixed part of the stream record, in front of the control points.
    static constexpr std::size_t kHeaderSize = 52;
    static constexpr std::size_t kPatchRecordSize = 23;
    static constexpr std::size_t kTexCoordSetSize = 32;

    TEvaluator2D();
    ~TEvaluator2D() override;

    // ---- the grid ---------------------------------------------------------------------------
    // Why a grid cannot be made, or empty when it can: U and V at least 1 and at most 2^20
    // patches together, finite origin, finite positive sizes.
    static std::string gridProblem(std::int32_t u, std::int32_t v, float originX, float originZ, float sizeX,
                                   float sizeZ);
    // Rebuilds the grid flat at y = 0 (shaders and bound objects of the old patches are lost).
    // A grid that gridProblem refuses changes nothing.
    void SetDimensions(std::int32_t u, std::int32_t v, float originX, float originZ, float sizeX, float sizeZ);
    // Both between 1 and 1024, else nothing changes; then every patch is dirty.
    void SetResolution(std::int32_t resolutionU, std::int32_t resolutionV);
    void RecomputeAll();
    void UseDisplayLists(bool value);

    std::int32_t patchesU() const { return patchesU_; }
    std::int32_t patchesV() const { return patchesV_; }
    float originX() const { return originX_; }
    float originZ() const { return originZ_; }
    float sizeX() const { return sizeX_; }
    float sizeZ() const { return sizeZ_; }
    float cellX() const { return cellX_; }
    float cellZ() const { return cellZ_; }
    std::int32_t resolutionU() const { return resolutionU_; }
    std::int32_t resolutionV() const { return resolutionV_; }
    bool useLists() const { return useLists_; }
    std::uint32_t listBase() const { return listBase_; }
    const SurfaceOptions& options() const { return options_; }
    // New drawing options; every patch becomes dirty.
    void SetOptions(const SurfaceOptions& options);

    const std::vector<TVec3f>& controlPoints() const { return controlPoints_; }
    const std::vector<TSurfacePatch>& patches() const { return patches_; }
    // Patch (c, r) without wrapping; null outside the grid.
    const TSurfacePatch* patch(std::int32_t col, std::int32_t row) const;
    // The grid point (row, column) of the whole control-point grid; setting one outside the grid
    // changes nothing, and the patches around it become dirty.
    const TVec3f& gridPoint(std::int32_t row, std::int32_t column) const;
    void setGridPoint(std::int32_t row, std::int32_t column, const TVec3f& p);

    // ---- control points and texture coordinates (patch addresses wrap) -------------------
    // I and J outside 0 .. 2, or no grid: P is left as it is / nothing changes.
    void GetPatchVert(std::int32_t col, std::int32_t row, std::int32_t i, std::int32_t j, TVec3f& p) const;
    void SetPatchVert(std::int32_t col, std::int32_t row, std::int32_t i, std::int32_t j, const TVec3f& p);
    void SetPatchTexCoord(std::int32_t col, std::int32_t row, std::int32_t set);
    // Count between 0 and 65536, else nothing changes.
    void CreatePatchTexCoordSets(std::int32_t count);
    // An index outside the sets changes nothing.
    void SetPatchTexCoordSetv(std::int32_t index, const TTexCoord2f& a, const TTexCoord2f& b, const TTexCoord2f& c,
                              const TTexCoord2f& d);
    void SetPatchTexCoordSet(std::int32_t index, float as, float at, float bs, float bt, float cs, float ct,
                             float ds, float dt);
    const std::vector<TTexCoordSet>& texCoordSets() const { return texCoordSets_; }

    // ---- shaders -------------------------------------------------------------------------------
    // Each list holds at most 64 shaders; null, a 65th, or a patch number outside the grid (no
    // wrapping here) is refused. True when the shader was added.
    bool AddDefaultShader(scene::TShader* shader);
    bool AddPatchShader(std::int32_t col, std::int32_t row, scene::TShader* shader);
    bool addPatchShader(std::int32_t patchIndex, scene::TShader* shader);
    const std::vector<scene::TShader*>& defaultShaders() const { return defaultShaders_; }

    // ---- evaluation ------------------------------------------------------------------------
    // The surface point above (X, Z); (X, 0, Z) outside the grid.
    void Evaluate(float x, float z, TVec3f& p) const;
    TVec3f evaluate(float x, float z) const;
    void EvalNormal(float x, float z, TVec3f& n) const;
    void SetPatchBounding(std::int32_t col, std::int32_t row);
    void SetBoundings();
    void SetFlatPatchEdges(std::int32_t col1, std::int32_t row1, std::int32_t col2, std::int32_t row2);
    // Marks a patch flat or curved and visible or hidden (a patch flag of the stream record); no
    // wrapping, nothing outside the grid.
    void setPatchFlags(std::int32_t col, std::int32_t row, bool flat, bool visible);

    // ---- collision mesh --------------------------------------------------------------------
    // Appends the patch's triangles to the object's mesh (made when there is none); nothing for a
    // patch outside the grid.
    void AddPatchToMesh(std::int32_t col, std::int32_t row);
    void BuildMesh();

    // ---- bound objects ---------------------------------------------------------------------
    // Binds the object to the patches under it, measured from the grid's origin. Null, this
    // surface and its ancestors are refused.
    void BindToPatches(scene::TObj* obj);
    const std::vector<scene::TObj*>& boundObjects() const { return boundObjects_; }
    // The bound objects drawn in the last frame, in drawing order.
    std::vector<scene::TObj*> lastDrawList() const;

    // ---- drawing and the stream record -------------------------------------------------------
    void DrawObj() override;
    // After a new OpenGL context: fresh list names, every patch dirty.
    void RebuildGLObjects() override;
    virtual void WriteToStream(core::ByteWriter& out) const;
    // A malformed record (short, a grid gridProblem refuses, a resolution outside 1 .. 1024, counts
    // that do not fit) throws core::StreamError and leaves the surface unchanged.
    virtual void ReadFromStream(core::ByteReader& in);
    // The length of the record the 52-byte header `header` begins (for readers of script streams);
    // throws core::StreamError when the counts in it are refused.
    static std::size_t recordSize(std::string_view header);

  private:
    struct GridRecord;

    std::size_t patchIndex(std::int32_t col, std::int32_t row) const;
    std::size_t pointIndex(std::int32_t col, std::int32_t row, std::int32_t i, std::int32_t j) const;
    // Column and row folded into the grid (the torus addressing of the patch setters).
    void wrap(std::int32_t& col, std::int32_t& row) const;
    // The 27 floats OpenGL and Evaluate take for patch (c, r): Q[m][n] at (3m + n) * 3.
    void patchArray(std::int32_t col, std::int32_t row, float (&q)[27]) const;
    void markDirtyAround(std::int32_t col, std::int32_t row);
    void applyGrid(std::int32_t u, std::int32_t v, float originX, float originZ, float sizeX, float sizeZ);
    void releaseLists();
    void allocateLists();
    static void applyShaders(const std::vector<scene::TShader*>& shaders);

    // Drawing (evaluator_2d_draw.cpp).
    void visitCameraWindow();
    void visitAllPatches();
    void drawPatch(std::int32_t col, std::int32_t row);
    void evaluatePatch(std::int32_t col, std::int32_t row);
    void drawFlatPatch(const TSurfacePatch& patch) const;
    void collectObjects(const TSurfacePatch& patch);
    void drawBoundObjects();

    void forget(const core::TObject& destroyed);
    void unbindAt(std::int32_t position);

    std::uint32_t listBase_ = 0;
    std::int32_t listCount_ = 0;  // lists in the block at listBase_
    bool useLists_ = false;
    SurfaceOptions options_;
    std::int32_t patchesU_ = 0, patchesV_ = 0;
    float originX_ = 0, originZ_ = 0;
    float sizeX_ = 0, sizeZ_ = 0;
    std::int32_t resolutionU_ = 10, resolutionV_ = 10;
    float cellX_ = 0, cellZ_ = 0;
    std::vector<TVec3f> controlPoints_;
    std::vector<TSurfacePatch> patches_;
    std::vector<TTexCoordSet> texCoordSets_{TTexCoordSet{}};
    std::vector<scene::TShader*> defaultShaders_;
    // Every shader some patch lists, once each: what the destroyed notification must look for.
    std::vector<const core::TObject*> patchShaders_;
    std::vector<scene::TObj*> boundObjects_;
    // Per frame: which bound objects are collected, and in which order (room for all of them,
    // so a frame allocates nothing).
    std::vector<std::uint8_t> collected_;
    std::vector<core::ObjectRef> drawList_;
    std::size_t drawCount_ = 0;
    bool drawing_ = false;  // DrawObj is running: a surface reached again through its objects is skipped
    core::DestroyedSubscription watch_;
};

}  // namespace kx::mesh
