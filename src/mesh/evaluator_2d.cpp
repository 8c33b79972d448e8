// TEvaluator2D: the grid, its setters, evaluation, patch bounds, the collision mesh and the
// bound objects. Drawing is in evaluator_2d_draw.cpp, the stream record in evaluator_2d_stream.cpp.
#include "mesh/evaluator_2d.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "math/scalar.h"
#include "math/vector.h"
#include "mesh/evaluator_grid.h"
#include "mesh/mesh.h"
#include "render/gl/gl_api.h"

namespace kx::mesh {

namespace {

// The quadratic Bernstein weight k (0, 1 or 2) at t, computed as C(2, k) t^k (1 - t)^(2 - k) with
// kxPower, so that 0^0 = 1 and the corners come out exact.
float bernstein(std::int32_t k, float t) {
    // At t = 0.25 the three weights are 0.5625, 0.375 and 0.0625. They sum to 1 for any t, so a
    // weighted sum of control points stays inside their hull while t is in [0, 1].
    return static_cast<float>(math::BinComb(2, k)) * math::kxPower(t, static_cast<float>(k)) *
           math::kxPower(1.0f - t, static_cast<float>(2 - k));
}

// Into [0, 1]; NaN (a patch of zero width) becomes 0.
float unitClamp(float t) {
    // The test has to be t >= 0 with 0 as the other branch: a comparison with NaN is false, so NaN
    // falls to 0 instead of passing through std::min.
    return t >= 0 ? std::min(t, 1.0f) : 0.0f;
}

// Removes each entry that is the given object, repeats included, and keeps the order of the rest.
// Entries are compared by address, since the object is already on its way out when the
// notification arrives.
template <typename T>
void eraseAll(std::vector<T>& list, const core::TObject& object) {
    std::erase_if(list, [&](const T& entry) { return static_cast<const core::TObject*>(entry) == &object; });
}

}  // namespace

// The callback captures this, so the surface must stay at its address while the subscription
// lives. watch_ is declared as the last member and is therefore destroyed first, before the lists
// that forget() walks.
TEvaluator2D::TEvaluator2D()
    : watch_(core::onObjectDestroyed([this](core::TObject& object) { forget(object); })) {}

// Deleting a block of lists needs the OpenGL context that made it to be current; with listBase_ at
// 0 no OpenGL call is made.
TEvaluator2D::~TEvaluator2D() {
    releaseLists();
}

// ---- the grid ----------------------------------------------------------------------------------

std::string TEvaluator2D::gridProblem(std::int32_t u, std::int32_t v, float originX, float originZ, float sizeX,
                                      float sizeZ) {
    // An empty answer means the grid can be made. The checks run in order: u and v are known to be
    // at least 1 before the sizes are divided by them further down.
    const std::string grid = std::to_string(u) + " x " + std::to_string(v);
    if (u < 1 || v < 1) return "a grid of " + grid + " patches has no patch";
    // The product is taken in 64 bits because 65536 x 65536 would not fit in 32. A grid of 1024 x
    // 1024 is exactly 2^20 patches and passes; 1025 x 1024 is refused.
    if (std::int64_t{u} * v > kMaxPatches)
        return "a grid of " + grid + " patches has more than " + std::to_string(kMaxPatches);
    if (!std::isfinite(originX) || !std::isfinite(originZ)) return "the grid origin is not finite";
    // The cells must have a size too: a tiny extent over many patches would make them 0.
    const bool usable = std::isfinite(sizeX) && std::isfinite(sizeZ) && sizeX / static_cast<float>(u) > 0 &&
                        sizeZ / static_cast<float>(v) > 0;
    if (!usable) return "the grid size " + std::to_string(sizeX) + " x " + std::to_string(sizeZ) + " is not positive";
    return {};
}

// The check comes before the first change, so a refused grid leaves points, patches and display
// lists as they were.
void TEvaluator2D::SetDimensions(std::int32_t u, std::int32_t v, float originX, float originZ, float sizeX,
                                 float sizeZ) {
    if (!gridProblem(u, v, originX, originZ, sizeX, sizeZ).empty()) return;
    applyGrid(u, v, originX, originZ, sizeX, sizeZ);
}

// Takes its values unchecked, apart from accepting u or v of 0, which leaves no points and no
// patches. boundObjects_ is kept, but the new patches start with empty Objects lists, so an object
// lies on a patch again once BindToPatches is called for it.
void TEvaluator2D::applyGrid(std::int32_t u, std::int32_t v, float originX, float originZ, float sizeX,
                             float sizeZ) {
    // Must come before the patches are replaced and before allocateLists stores a new base, or the
    // name of the old block would be lost and its lists could not be deleted.
    releaseLists();
    originX_ = originX, originZ_ = originZ, sizeX_ = sizeX, sizeZ_ = sizeZ;
    patchesU_ = u, patchesV_ = v;
    const bool empty = u == 0 || v == 0;
    // Neighbours share their edge points, hence 2U + 1 by 2V + 1: a grid of 2 x 3 patches has 5 x
    // 7 = 35 points, not 6 x 9 = 54.
    controlPoints_.assign(empty ? 0 : static_cast<std::size_t>(2 * u + 1) * static_cast<std::size_t>(2 * v + 1),
                          TVec3f{0, 0, 0});
    patches_.assign(static_cast<std::size_t>(u) * static_cast<std::size_t>(v), TSurfacePatch{});
    // The patches' own shader lists went with the old patches, so the summary of them is emptied
    // as well.
    patchShaders_.clear();
    // The cell sizes are 0 for an empty grid, which avoids a division by zero.
    cellX_ = empty ? 0 : sizeX / static_cast<float>(u);
    cellZ_ = empty ? 0 : sizeZ / static_cast<float>(v);
    // Grid point (row g, column k) lies at x = OriginX + SizeX (k / 2) / U, z likewise: the patches'
    // own (c + j / 2) and (r + i / 2).
    const std::int32_t columns = 2 * u + 1;
    // With OriginX = 0, SizeX = 100 and U = 4, column 3 lies at 100 * 1.5 / 4 = 37.5, the middle
    // of patch column 1. The middle points are halfway between the edge points, so x and z grow
    // evenly across a patch.
    for (std::int32_t g = 0; !empty && g <= 2 * v; ++g)
        for (std::int32_t k = 0; k < columns; ++k)
            controlPoints_[static_cast<std::size_t>(g) * columns + k] = {
                originX + sizeX * (static_cast<float>(k) * 0.5f) / static_cast<float>(u), 0,
                originZ + sizeZ * (static_cast<float>(g) * 0.5f) / static_cast<float>(v)};
    // Half the diagonal of a cell, enough while the patch is flat at y = 0: a cell of 3 x 4 gives
    // 2.5. Once points have moved, SetPatchBounding has to replace it.
    const float radius = std::sqrt(cellX_ * cellX_ + cellZ_ * cellZ_) / 2;
    for (std::int32_t r = 0; r < v; ++r)
        for (std::int32_t c = 0; c < u; ++c) {
            TSurfacePatch& patch = patches_[patchIndex(c, r)];
            patch.Centre = controlPoints_[pointIndex(c, r, 1, 1)];
            patch.Radius = radius;
        }
    // Comes after patches_ has its final size, because one list name is taken per patch.
    allocateLists();
    // The bounds of the whole object describe the flat grid. SetPatchVert and SetPatchBounding do
    // not touch them, so raising points leaves Cent and BRad as set here.
    Cent = {originX + sizeX / 2, 0, originZ + sizeZ / 2};
    BRad = std::sqrt(sizeX * sizeX + sizeZ * sizeZ) / 2;
}

// Both values are tested before either is stored, so one bad value cannot leave a half-changed
// resolution.
void TEvaluator2D::SetResolution(std::int32_t resolutionU, std::int32_t resolutionV) {
    if (!resolutionAccepted(resolutionU) || !resolutionAccepted(resolutionV)) return;
    resolutionU_ = resolutionU;
    resolutionV_ = resolutionV;
    RecomputeAll();
}

void TEvaluator2D::RecomputeAll() {
    for (TSurfacePatch& patch : patches_)
        patch.Dirty = true;
}

// Options such as normalsUp change the order in which patchArray hands out the points, so what was
// compiled under the old options no longer fits.
void TEvaluator2D::SetOptions(const SurfaceOptions& options) {
    options_ = options;
    RecomputeAll();
}

// The old block goes while its base is still known, then allocateLists acts on the new flag.
// Calling this with the current value is allowed and simply exchanges the block for a fresh one.
void TEvaluator2D::UseDisplayLists(bool value) {
    releaseLists();
    useLists_ = value;
    allocateLists();
}

// The names form one consecutive block, so a single call deletes them. Resetting the base, the
// count and each ListId makes a second call harmless, and a ListId of 0 stands for a patch without
// a list.
void TEvaluator2D::releaseLists() {
    if (listBase_ != 0) gl::glDeleteLists(listBase_, listCount_);
    listBase_ = 0;
    listCount_ = 0;
    for (TSurfacePatch& patch : patches_)
        patch.ListId = 0;
}

// Patches are marked dirty even when no lists are used. Fresh names have no content, so each patch
// must be compiled before its list can be called.
void TEvaluator2D::allocateLists() {
    RecomputeAll();
    if (!useLists_ || patches_.empty()) return;
    const auto count = static_cast<std::int32_t>(patches_.size());
    // Without a context (or lists to spare) there is no block: the patches are then drawn directly.
    listBase_ = gl::glGenLists(count);
    if (listBase_ == 0) return;
    // Patch i gets name listBase_ + i: with a base of 5, patch 3 has list 8. listCount_ is stored
    // only after success, so releaseLists deletes exactly the names that were obtained.
    listCount_ = count;
    for (std::size_t i = 0; i < patches_.size(); ++i)
        patches_[i].ListId = listBase_ + static_cast<std::uint32_t>(i);
}

void TEvaluator2D::RebuildGLObjects() {
    // The old block belonged to the context that is gone: forget it, do not delete it.
    listBase_ = 0;
    listCount_ = 0;
    allocateLists();
}

// ---- addressing --------------------------------------------------------------------------------

std::size_t TEvaluator2D::patchIndex(std::int32_t col, std::int32_t row) const {
    // No range check here: callers wrap or test the address first.
    return static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * static_cast<std::size_t>(patchesU_);
}

std::size_t TEvaluator2D::pointIndex(std::int32_t col, std::int32_t row, std::int32_t i, std::int32_t j) const {
    // With U = 4 a row has 9 points. Patch (1, 0) with i = 1, j = 2 gives 1 * 9 + 4 = 13, and so
    // does patch (2, 0) with i = 1, j = 0: the shared edge is one point in memory, not two copies.
    return static_cast<std::size_t>(2 * row + i) * static_cast<std::size_t>(2 * patchesU_ + 1) +
           static_cast<std::size_t>(2 * col + j);
}

// The grid must not be empty, or the remainder divides by zero; callers test patches_ first. In
// C++ the remainder keeps the sign, hence the added size: with U = 4, column -1 gives (-1 + 4) % 4
// = 3 and column 5 gives 1.
void TEvaluator2D::wrap(std::int32_t& col, std::int32_t& row) const {
    col = (col % patchesU_ + patchesU_) % patchesU_;
    row = (row % patchesV_ + patchesV_) % patchesV_;
}

const TSurfacePatch* TEvaluator2D::patch(std::int32_t col, std::int32_t row) const {
    // Other methods use the null answer as their range test; with an empty grid it is null for any
    // address. The pointer stays valid until the grid is rebuilt.
    if (col < 0 || row < 0 || col >= patchesU_ || row >= patchesV_) return nullptr;
    return &patches_[patchIndex(col, row)];
}

const TVec3f& TEvaluator2D::gridPoint(std::int32_t row, std::int32_t column) const {
    // at() tests the combined index and throws std::out_of_range past the end of the array,
    // whereas setGridPoint silently ignores such a point. The column is expected in 0 .. 2U.
    return controlPoints_.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(2 * patchesU_ + 1) +
                             static_cast<std::size_t>(column));
}

void TEvaluator2D::setGridPoint(std::int32_t row, std::int32_t column, const TVec3f& p) {
    if (patches_.empty() || row < 0 || column < 0 || row > 2 * patchesV_ || column > 2 * patchesU_) return;
    // The patch that holds the point, the last one for points on the grid's far edges.
    const std::int32_t col = std::min(column / 2, patchesU_ - 1), patchRow = std::min(row / 2, patchesV_ - 1);
    // With U = 4, column 5 becomes patch 2 with j = 1, and the last column 8 becomes patch 3 with
    // j = 2. The address is already inside the grid, so the wrapping in SetPatchVert does not
    // alter it.
    SetPatchVert(col, patchRow, row - 2 * patchRow, column - 2 * col, p);
}

void TEvaluator2D::patchArray(std::int32_t col, std::int32_t row, float (&q)[27]) const {
    // Q's rows are the patch's rows from high z to low z, so v runs towards -z; with NormalsUp each
    // row keeps its order (u towards +x) and the automatic normals point up, else it is reversed.
    for (std::int32_t m = 0; m < 3; ++m)
        for (std::int32_t n = 0; n < 3; ++n) {
            // Row m = 0 of Q reads i = 2, the high-z edge. Three floats per point put Q[1][2] at
            // index 15.
            const TVec3f& p = controlPoints_[pointIndex(col, row, 2 - m, options_.normalsUp ? n : 2 - n)];
            float* out = &q[(3 * m + n) * 3];
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
        }
}

// ---- control points and texture coordinates ---------------------------------------------------

void TEvaluator2D::GetPatchVert(std::int32_t col, std::int32_t row, std::int32_t i, std::int32_t j,
                                TVec3f& p) const {
    // The test for an empty grid has to precede wrap. Only the patch address wraps; i and j must
    // be in range.
    if (patches_.empty() || i < 0 || i > 2 || j < 0 || j > 2) return;
    wrap(col, row);
    p = controlPoints_[pointIndex(col, row, i, j)];
}

void TEvaluator2D::SetPatchVert(std::int32_t col, std::int32_t row, std::int32_t i, std::int32_t j,
                                const TVec3f& p) {
    if (patches_.empty() || i < 0 || i > 2 || j < 0 || j > 2) return;
    wrap(col, row);
    // Writing an edge or corner point moves it for the neighbours that share it. Wrapping concerns
    // addresses alone: the points on opposite borders of the grid are separate, so moving one does
    // not move the other.
    controlPoints_[pointIndex(col, row, i, j)] = p;
    // The centre point belongs to this patch alone and leaves every list as it is.
    if (i != 1 || j != 1) markDirtyAround(col, row);
}

// A corner point belongs to up to four patches, and the block of 3 x 3 covers them whichever
// corner or edge was set. It is cut off at the border instead of wrapping, because patches on
// opposite borders share no points.
void TEvaluator2D::markDirtyAround(std::int32_t col, std::int32_t row) {
    for (std::int32_t r = row - 1; r <= row + 1; ++r)
        for (std::int32_t c = col - 1; c <= col + 1; ++c)
            if (c >= 0 && r >= 0 && c < patchesU_ && r < patchesV_) patches_[patchIndex(c, r)].Dirty = true;
}

void TEvaluator2D::SetPatchTexCoord(std::int32_t col, std::int32_t row, std::int32_t set) {
    if (patches_.empty()) return;
    wrap(col, row);
    TSurfacePatch& patch = patches_[patchIndex(col, row)];
    patch.TexCoordSet = set;
    patch.Dirty = true;
}

void TEvaluator2D::CreatePatchTexCoordSets(std::int32_t count) {
    if (count < 0 || count > kMaxTexCoordSets) return;
    // Replaces the whole table with default sets, so coordinates set earlier are lost. A count of
    // 0 leaves no set; the set numbers stored in the patches are not changed.
    texCoordSets_.assign(static_cast<std::size_t>(count), TTexCoordSet{});
    RecomputeAll();
}

void TEvaluator2D::SetPatchTexCoordSetv(std::int32_t index, const TTexCoord2f& a, const TTexCoord2f& b,
                                        const TTexCoord2f& c, const TTexCoord2f& d) {
    // The negative test comes first, since a negative index cast to size_t would turn into a huge
    // number.
    if (index < 0 || static_cast<std::size_t>(index) >= texCoordSets_.size()) return;
    texCoordSets_[static_cast<std::size_t>(index)] = {a, b, c, d};
    // Patches refer to a set by number and no list tells which patches use it, so the whole
    // surface is marked.
    RecomputeAll();
}

void TEvaluator2D::SetPatchTexCoordSet(std::int32_t index, float as, float at, float bs, float bt, float cs,
                                       float ct, float ds, float dt) {
    SetPatchTexCoordSetv(index, {as, at}, {bs, bt}, {cs, ct}, {ds, dt});
}

void TEvaluator2D::setPatchFlags(std::int32_t col, std::int32_t row, bool flat, bool visible) {
    // Changing Flat leaves the EdgeFlags of the neighbours as they were; SetFlatPatchEdges has to
    // run afterwards over a range that includes them.
    if (patch(col, row) == nullptr) return;
    TSurfacePatch& target = patches_[patchIndex(col, row)];
    target.Flat = flat;
    target.Visible = visible;
    target.Dirty = true;
}

// ---- shaders -----------------------------------------------------------------------------------

bool TEvaluator2D::AddDefaultShader(scene::TShader* shader) {
    // A shader may be added twice; each entry counts towards the limit and is applied in its turn.
    if (shader == nullptr || defaultShaders_.size() >= kMaxShaders) return false;
    defaultShaders_.push_back(shader);
    return true;
}

bool TEvaluator2D::AddPatchShader(std::int32_t col, std::int32_t row, scene::TShader* shader) {
    // Col + Row * U without wrapping, as the scene file numbers patches.
    return addPatchShader(col + row * patchesU_, shader);
}

bool TEvaluator2D::addPatchShader(std::int32_t patchIndex, scene::TShader* shader) {
    if (shader == nullptr || patchIndex < 0 || static_cast<std::size_t>(patchIndex) >= patches_.size()) return false;
    std::vector<scene::TShader*>& shaders = patches_[static_cast<std::size_t>(patchIndex)].Shaders;
    if (shaders.size() >= kMaxShaders) return false;
    shaders.push_back(shader);
    // Keeps the rule that each shader in some patch's list is also in patchShaders_, once.
    // forget() relies on it to skip the walk over the patches for objects that are no patch
    // shader.
    if (std::find(patchShaders_.begin(), patchShaders_.end(), shader) == patchShaders_.end())
        patchShaders_.push_back(shader);
    return true;
}

// Applied in the order they were added, so where two shaders set the same state the later one
// prevails.
void TEvaluator2D::applyShaders(const std::vector<scene::TShader*>& shaders) {
    for (scene::TShader* shader : shaders)
        shader->Display();
}

// ---- evaluation --------------------------------------------------------------------------------

TVec3f TEvaluator2D::evaluate(float x, float z) const {
    // The far edges count as inside. Outside the grid the answer is the point itself at height 0.
    const float dx = x - originX_, dz = z - originZ_;
    // Written so that NaN counts as outside too.
    if (patches_.empty() || !(dx >= 0 && dz >= 0 && dx <= sizeX_ && dz <= sizeZ_)) return {x, 0, z};
    const std::int32_t col = gridCell(dx / cellX_ - 0.5f, patchesU_);
    const std::int32_t row = gridCell(dz / cellZ_ - 0.5f, patchesV_);
    float q[27];
    // Reads the points without a range check, so col and row must be inside the grid by now.
    patchArray(col, row, q);
    const auto at = [&q](std::int32_t m, std::int32_t n, std::int32_t axis) { return q[(3 * m + n) * 3 + axis]; };
    // Inverts the position linearly between the patch's corner points. Since Q starts at high z, a
    // patch from z = 0 to 10 gives b = (2 - 10) / (0 - 10) = 0.8 at z = 2. This is exact while the
    // control points are evenly spaced in x and z; if they were moved sideways, the returned point
    // may lie beside (x, z).
    const float a = unitClamp((x - at(0, 0, 0)) / (at(0, 2, 0) - at(0, 0, 0)));
    const float b = unitClamp((z - at(0, 0, 2)) / (at(2, 0, 2) - at(0, 0, 2)));
    TVec3f p{0, 0, 0};
    for (std::int32_t m = 0; m < 3; ++m)
        for (std::int32_t n = 0; n < 3; ++n) {
            // In the middle of a patch each centre weight is 0.5, so raising only the centre point
            // to y = 4 lifts the surface there by 0.5 * 0.5 * 4 = 1.
            const float w = bernstein(n, a) * bernstein(m, b);
            p.x += w * at(m, n, 0);
            p.y += w * at(m, n, 1);
            p.z += w * at(m, n, 2);
        }
    return p;
}

void TEvaluator2D::Evaluate(float x, float z, TVec3f& p) const {
    p = evaluate(x, z);
}

// Takes the normal of a small triangle around (x, z), a hundredth of a cell in each direction. The
// corner order p1, p2, p3 makes it point towards +y on a flat grid, whatever normalsUp says.
void TEvaluator2D::EvalNormal(float x, float z, TVec3f& n) const {
    const float ex = cellX_ / 100, ez = cellZ_ / 100;
    const TVec3f p1 = evaluate(x, z - ez);
    const TVec3f p2 = evaluate(x - ex, z + ez);
    const TVec3f p3 = evaluate(x + ex, z + ez);
    n = math::VectorCross(math::VectorSub(p2, p1), math::VectorSub(p3, p1));
    math::VectorNormalize(n);
}

// Must be repeated after the patch's points change, since the setters do not refresh the bounds.
void TEvaluator2D::SetPatchBounding(std::int32_t col, std::int32_t row) {
    if (patch(col, row) == nullptr) return;
    TVec3f points[9];
    TVec3f centre{0, 0, 0};
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t j = 0; j < 3; ++j) {
            const TVec3f& p = controlPoints_[pointIndex(col, row, i, j)];
            // The corners lie on the surface; the other points are pulled onto it.
            points[3 * i + j] = (i == 1 || j == 1) ? evaluate(p.x, p.z) : p;
            centre = math::VectorAdd(centre, points[3 * i + j]);
        }
    centre = math::VectorScale(centre, 1.0f / 9);
    float radius = 0;
    // The radius reaches the farthest control point rather than the farthest surface point. A
    // Bezier patch lies within the convex hull of its control points, so a sphere that holds all
    // nine holds the whole patch.
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t j = 0; j < 3; ++j)
            radius = std::max(radius, math::VectorDist(centre, controlPoints_[pointIndex(col, row, i, j)]));
    TSurfacePatch& target = patches_[patchIndex(col, row)];
    target.Centre = centre;
    target.Radius = radius;
}

void TEvaluator2D::SetBoundings() {
    for (std::int32_t r = 0; r < patchesV_; ++r)
        for (std::int32_t c = 0; c < patchesU_; ++c)
            SetPatchBounding(c, r);
}

void TEvaluator2D::SetFlatPatchEdges(std::int32_t col1, std::int32_t row1, std::int32_t col2, std::int32_t row2) {
    const auto flat = [this](std::int32_t c, std::int32_t r) { return patches_[patchIndex(c, r)].Flat; };
    // Both ends are inclusive and clipped to the grid; a reversed range does nothing.
    for (std::int32_t r = std::max(row1, 0); r <= std::min(row2, patchesV_ - 1); ++r)
        for (std::int32_t c = std::max(col1, 0); c <= std::min(col2, patchesU_ - 1); ++c) {
            std::uint8_t bits = 0;
            // The border test comes first so that flat() is not asked about a patch outside the
            // grid. A grid of one patch gets all four bits, 1 + 2 + 4 + 8 = 15.
            if (r == 0 || flat(c, r - 1)) bits |= kEdgeLowZ;
            if (c == patchesU_ - 1 || flat(c + 1, r)) bits |= kEdgeHighX;
            if (r == patchesV_ - 1 || flat(c, r + 1)) bits |= kEdgeHighZ;
            if (c == 0 || flat(c - 1, r)) bits |= kEdgeLowX;
            TSurfacePatch& target = patches_[patchIndex(c, r)];
            target.EdgeFlags = bits;
            target.Dirty = true;
        }
}

// ---- collision mesh ----------------------------------------------------------------------------

void TEvaluator2D::AddPatchToMesh(std::int32_t col, std::int32_t row) {
    if (patch(col, row) == nullptr) return;
    if (GetMesh() == nullptr) SetMesh(std::make_unique<TMesh>());
    TMesh& mesh = *GetMesh();
    const auto along = [](float origin, std::int32_t cell, float size, std::int32_t step, std::int32_t steps) {
        // Step 3 of 10 in cell 2 of size 10, from origin 0, gives 0 + 20 + 3 = 23.
        return origin + static_cast<float>(cell) * size + static_cast<float>(step) * size / static_cast<float>(steps);
    };
    for (std::int32_t k = 0; k < resolutionV_; ++k)
        for (std::int32_t m = 0; m < resolutionU_; ++m) {
            const float z0 = along(originZ_, row, cellZ_, k, resolutionV_);
            const float z1 = along(originZ_, row, cellZ_, k + 1, resolutionV_);
            const float x0 = along(originX_, col, cellX_, m, resolutionU_);
            const float x1 = along(originX_, col, cellX_, m + 1, resolutionU_);
            const std::int32_t a = mesh.VertIndex(evaluate(x0, z0));
            const std::int32_t b = mesh.VertIndex(evaluate(x1, z0));
            const std::int32_t c = mesh.VertIndex(evaluate(x1, z1));
            const std::int32_t d = mesh.VertIndex(evaluate(x0, z1));
            // Both triangles share the diagonal from a to c and are wound so that their normals
            // point up on a flat grid. A resolution of 10 x 10 gives 200 triangles per patch.
            mesh.NextTri(a, d, c);
            mesh.NextTri(a, c, b);
        }
}

void TEvaluator2D::BuildMesh() {
    // Starts from a new mesh because AddPatchToMesh appends and would otherwise double the
    // triangles. The mesh is a copy of the surface as it is now and must be built again after
    // points move.
    SetMesh(std::make_unique<TMesh>());
    for (std::int32_t r = 0; r < patchesV_; ++r)
        for (std::int32_t c = 0; c < patchesU_; ++c)
            AddPatchToMesh(c, r);
    // The world-space vertices and triangle boxes get their room (filled by the next Transform).
    TMesh& mesh = *GetMesh();
    mesh.CreateVertices(mesh.GetVertNum());
    mesh.CreateTriangles(mesh.GetTriNum());
}

// ---- bound objects -----------------------------------------------------------------------------

void TEvaluator2D::BindToPatches(scene::TObj* obj) {
    // Binding the surface to itself or to a descendant of one of its objects would draw it inside
    // its own drawing.
    if (obj == nullptr || obj == this || obj->IsChild(this)) return;
    const auto found = std::find(boundObjects_.begin(), boundObjects_.end(), obj);
    // For an object not yet in the list this is the list's size, which is the position push_back
    // gives it below.
    const auto position = static_cast<std::int32_t>(found - boundObjects_.begin());
    if (found != boundObjects_.end()) {
        // Binding an object again first takes it off its old patches, so a moved object can be
        // rebound without being listed twice. Its position in the list stays the same.
        for (TSurfacePatch& p : patches_)
            std::erase(p.Objects, position);
    } else {
        boundObjects_.push_back(obj);
        // collected_ runs parallel to boundObjects_ and must grow and shrink with it.
        collected_.push_back(0);
        if (drawList_.size() < boundObjects_.size()) drawList_.resize(boundObjects_.size());
    }
    if (scene::TObj* parent = obj->GetParent()) parent->RemoveChild(obj);
    // Without a grid the object is still recorded and detached from its parent, but lies on no
    // patch.
    if (patches_.empty()) return;
    // The largest scale factor gives a radius that holds the object in any direction: Scale (1, 2,
    // 1) with BRad 3 gives 6.
    const float e = std::max({obj->Scale.x, obj->Scale.y, obj->Scale.z}) * obj->BRad;
    // The range is measured from the grid's origin, as Evaluate and the drawing measure it.
    const CellSpan rows = cellSpan(obj->Position.z - originZ_, e, cellZ_, patchesV_);
    const CellSpan cols = cellSpan(obj->Position.x - originX_, e, cellX_, patchesU_);
    for (std::int32_t r = 0; r < rows.count; ++r)
        for (std::int32_t c = 0; c < cols.count; ++c) {
            // The span may run over the border and continues on the other side: with U = 4, first
            // = 3 and count = 2 it covers columns 3 and 0.
            const std::int32_t row = (rows.first + r) % patchesV_, col = (cols.first + c) % patchesU_;
            patches_[patchIndex(col, row)].Objects.push_back(position);
        }
}

std::vector<scene::TObj*> TEvaluator2D::lastDrawList() const {
    std::vector<scene::TObj*> drawn;
    // drawList_ may be longer than the last frame's list, so drawCount_ sets the end. Objects
    // destroyed since that frame are left out.
    for (std::size_t i = 0; i < drawCount_ && i < drawList_.size(); ++i)
        if (core::TObject* object = core::liveObject(drawList_[i])) drawn.push_back(static_cast<scene::TObj*>(object));
    return drawn;
}

void TEvaluator2D::forget(const core::TObject& destroyed) {
    eraseAll(defaultShaders_, destroyed);
    if (std::find(patchShaders_.begin(), patchShaders_.end(), &destroyed) != patchShaders_.end()) {
        for (TSurfacePatch& p : patches_)
            eraseAll(p.Shaders, destroyed);
        std::erase(patchShaders_, &destroyed);
    }
    for (std::size_t i = 0; i < boundObjects_.size(); ++i)
        if (static_cast<const core::TObject*>(boundObjects_[i]) == &destroyed) {
            // BindToPatches enters an object once at most, so the search can stop here; going on
            // would also walk a list that has just shifted.
            unbindAt(static_cast<std::int32_t>(i));
            return;
        }
}

void TEvaluator2D::unbindAt(std::int32_t position) {
    boundObjects_.erase(boundObjects_.begin() + position);
    collected_.erase(collected_.begin() + position);
    // The draw list keeps its room and its references: a frame walking it meets a dead reference.
    for (TSurfacePatch& p : patches_) {
        // The erase must come before the renumbering. Removing position 1 turns a patch's list 0,
        // 1, 3 into 0, 3 and then 0, 2; in the other order, an entry 2 lowered to 1 would be
        // erased as well.
        std::erase(p.Objects, position);
        for (std::int32_t& entry : p.Objects)
            if (entry > position) --entry;
    }
}

}  // namespace kx::mesh
