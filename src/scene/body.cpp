/*
 * Carries out whole-body edits on vertex data that lives in per-channel pools of floats, addressed
 * by index lists in each primitive. The normal, scaling and centring operations rewrite pools in
 * place, so primitives that share an entry all see the change; the fan conversion rewrites index
 * lists, and the texture-set operations change both. Code that moves positions finishes with
 * SetMinMax, because Min, Max, Cent and BRad are stored rather than computed on demand. generate
 * ties the steps together for a regeneration and is the one place here that calls Compile.
 */
#include "scene/body.h"

#include <algorithm>
#include <cmath>

#include "math/compare.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "render/gl/gl_api.h"
#include "scene/miniball.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

using math::TMat4f;

namespace {

// Above this many positions the bounding sphere is the cheap one (the enclosing sphere is
// quadratic in the point count).
constexpr std::int32_t kMiniballLimit = 8192;

// Every entry of a pool of vectors, transformed in place (VectorTransform).
void transformEntries(ComponentPool& pool, const TMat4f& m) {
    std::vector<float>& values = pool.edit();
    // Testing k + 2 instead of size() - 2 keeps the unsigned arithmetic from wrapping on an empty
    // pool; an incomplete group at the end is left alone.
    for (std::size_t k = 0; k + 2 < values.size(); k += 3) {
        TVec3f v{values[k], values[k + 1], values[k + 2]};
        math::VectorTransform(v, m);
        // Relies on x, y and z lying next to each other in TVec3f, in that order.
        std::copy_n(&v.x, 3, values.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// A null shader belongs to no kind, so callers can pass the result of GetShader unchecked.
bool kindIn(const TShader* shader, std::span<const std::int32_t> kinds) {
    return shader != nullptr && std::find(kinds.begin(), kinds.end(), shader->GetIdentity()) != kinds.end();
}

}  // namespace

TBody::TBody() {
    NormsEnabled = true;
    TexCoordsEnabled = true;
    TexUnits = 1;
}

// The order matters: the shader lists are saved before GenerateFromPolyLists replaces the
// primitives, and the texture sets are expanded before Compile so that the compiled result
// includes them. Lists return by primitive index, so new primitive 0 gets the list of old
// primitive 0 whatever its shape. `build` must be callable, while `normals` may be empty. Neither
// may call PushShaders, which would overwrite the single saved copy.
void TBody::generate(const std::function<void(TPolyLists&)>& build, const std::function<void()>& normals,
                     bool expandTexUnits) {
    PushShaders();
    TPolyLists lists;
    build(lists);
    GenerateFromPolyLists(&lists, false);
    if (normals) normals();
    SetMinMax();
    PopShaders();
    if (expandTexUnits) ExpandTexUnits();
    Compile();
}

// ---- bounds -----------------------------------------------------------------------------------

void TBody::SetMinMax() {
    const std::int32_t count = GetVertNum();
    // Without positions the earlier box and sphere stay as they were, and the division by count
    // below is never reached with zero.
    if (count == 0) return;
    constexpr float kFar = 2147483648.0f;
    // The box starts inside out so that the first position replaces both corners, which holds for
    // coordinates within 2^31 of zero.
    Min = {kFar, kFar, kFar};
    Max = {-kFar, -kFar, -kFar};
    TVec3f sum{0, 0, 0};
    for (std::int32_t i = 0; i < count; ++i) {
        const TVec3f p = verts().get<TVec3f>(i);
        Min = {std::min(Min.x, p.x), std::min(Min.y, p.y), std::min(Min.z, p.z)};
        Max = {std::max(Max.x, p.x), std::max(Max.y, p.y), std::max(Max.z, p.z)};
        sum = math::VectorAdd(sum, p);
    }
    if (count <= kMiniballLimit) {
        TMiniball ball(count);
        for (std::int32_t i = 0; i < count; ++i) {
            const TVec3f p = verts().get<TVec3f>(i);
            ball.AddPoint(p.x, p.y, p.z);
        }
        ball.BuildBall();
        const Point3d& c = ball.BallCenter();
        Cent = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
        // Rounding could leave the squared radius slightly below zero, and its square root would
        // then be NaN.
        BRad = static_cast<float>(std::sqrt(std::max(0.0, ball.BallSquaredRadius())));
        return;
    }
    // The mean is weighted by pool entries, so the sphere encloses everything but need not be the
    // smallest. For x values 0, 0 and 3 the centre is 1 and the radius 2, where 1.5 would do.
    Cent = math::VectorScale(sum, 1.0f / static_cast<float>(count));
    BRad = 0;
    for (std::int32_t i = 0; i < count; ++i)
        BRad = std::max(BRad, math::VectorDist(Cent, verts().get<TVec3f>(i)));
}

// ---- whole-body operations --------------------------------------------------------------------

void TBody::InvertNormalVectors() {
    for (float& value : pool(kNormalChannel).edit())
        value = -value;
}

// The results are not normalized again, so unit normals stop being unit length unless the scale
// factors are 1 or -1.
void TBody::ScaledNormalVectors() {
    std::vector<float>& values = pool(kNormalChannel).edit();
    for (std::size_t k = 0; k + 2 < values.size(); k += 3) {
        values[k] *= Scale.x;
        values[k + 1] *= Scale.y;
        values[k + 2] *= Scale.z;
    }
}

// Undoes ScaledNormalVectors except along an axis with zero scale: there 0.5 has already become 0,
// and skipping the division keeps it 0 instead of producing NaN.
void TBody::UnScaledNormalVectors() {
    const float factors[3] = {Scale.x, Scale.y, Scale.z};
    std::vector<float>& values = pool(kNormalChannel).edit();
    for (std::size_t k = 0; k < values.size(); ++k)
        if (factors[k % 3] != 0) values[k] /= factors[k % 3];
}

// Combines scale, rotation and translation into one matrix for the positions, while normals take
// only the inverse scale and the rotation. The three transform fields are reset at the end, so
// calling it again does not apply the old transform twice. It makes OpenGL calls and therefore
// needs a current context.
void TBody::Localize() {
    TMat4f scale = math::MatrixTranslation(0, 0, 0);
    math::MatrixScale(scale, Scale.x, Scale.y, Scale.z);
    const TMat4f local = math::MatrixMultiply(math::MatrixMultiply(scale, RMatrix),
                                              math::MatrixTranslation(Position.x, Position.y, Position.z));
    // The same matrix as the fixed-function stack would build, left loaded as it would be.
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(local.m);
    transformEntries(verts(), local);
    // Normals must be divided by the scale, not multiplied, to stay perpendicular to the surface.
    // With Scale (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) and the edge (1, -1, 0)
    // becomes (2, -1, 0), whose dot product is still 0. This comes before the rotation because
    // Scale acts along the unrotated axes, and before Scale is reset below.
    UnScaledNormalVectors();
    transformEntries(pool(kNormalChannel), RMatrix);
    Position = {0, 0, 0};
    RMatrix = math::MatrixTranslation(0, 0, 0);
    Scale = {1, 1, 1};
    SetMinMax();
}

// Position is not adjusted to compensate, so the body shifts by the mean relative to its own
// origin. The mean counts pool entries, not drawn vertices: x values 0, 0 and 3 have mean 1 and
// become -1, -1 and 2.
void TBody::Center() {
    const std::int32_t count = GetVertNum();
    if (count == 0) return;
    TVec3f sum{0, 0, 0};
    for (std::int32_t i = 0; i < count; ++i)
        sum = math::VectorAdd(sum, verts().get<TVec3f>(i));
    const TVec3f centre = math::VectorScale(sum, 1.0f / static_cast<float>(count));
    std::vector<float>& values = verts().edit();
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] -= (&centre.x)[k % 3];
    SetMinMax();
}

namespace {

// A fan from `centre` over the given vertices of a strip: positions carried over, every other
// index list of the strip replaced by zeros.
void becomeFan(Primitive& p, std::int32_t centre, const std::vector<std::int32_t>& rim) {
    // The position indexes are collected before any list is changed, with the centre first as a
    // triangle fan expects.
    std::vector<std::int32_t> positions{p.VertIdx()[static_cast<std::size_t>(centre)]};
    for (const std::int32_t v : rim)
        positions.push_back(p.VertIdx()[static_cast<std::size_t>(v)]);
    const auto n = positions.size();
    // Lists that are present must match the new vertex count, while empty ones stay empty so that
    // no channel is added. Index 0 for every vertex means the whole fan shares the first entry of
    // that channel's pool.
    for (std::vector<std::int32_t>& list : p.lists)
        if (!list.empty()) list.assign(n, 0);
    // Stored after the loop, so that zeroing the lists cannot wipe out the new positions.
    p.VertIdx() = std::move(positions);
    p.VertexCount = static_cast<std::int32_t>(n);
    p.Mode = kTriangleFan;
}

// Whether every vertex of one side of the strip (first = 0 the even ones, 1 the odd ones) uses
// the position of that side's first vertex.
bool sideCollapses(const Primitive& p, std::int32_t first) {
    if (p.VertexCount < 4) return true;
    const std::vector<std::int32_t>& I = p.VertIdx();
    // Compares pool indexes, not coordinates, so two separate entries at the same point do not
    // count as collapsed. With indexes 5, 0, 6, 0, 7, 0 the odd side collapses and the even side
    // does not.
    for (std::size_t k = static_cast<std::size_t>(first); k < I.size(); k += 2)
        if (I[k] != I[static_cast<std::size_t>(first)]) return false;
    return true;
}

}  // namespace

std::int32_t TBody::QuadStripToTriFan() {
    std::int32_t converted = 0;
    for (Primitive& p : Primitives) {
        if (p.Mode != kQuadStrip || !p.has(kPositionChannel)) continue;
        // Only whole pairs form the rim: 7 vertices give 3 pairs, and the last vertex is dropped.
        const std::int32_t pairs = p.VertexCount / 2;
        if (sideCollapses(p, 0)) {
            std::vector<std::int32_t> odd;
            for (std::int32_t k = 0; k < pairs; ++k)
                odd.push_back(2 * k + 1);
            becomeFan(p, 0, odd);
            ++converted;
        }
        if (p.VertexCount >= 2 && sideCollapses(p, 1)) {
            // The rim runs backwards here to keep the winding. A strip quad is drawn as 0, 1, 3,
            // 2; when 1 and 3 coincide, what remains is the triangle 0, 1, 2, which seen from
            // centre 1 reads 1, 2, 0. For six vertices the rim is therefore 4, 2, 0.
            std::vector<std::int32_t> even;
            for (std::int32_t k = p.VertexCount / 2 - 1; k >= 0; --k)
                even.push_back(2 * k);
            becomeFan(p, 1, even);
            ++converted;
        }
    }
    return converted;
}

// ---- shader lists -----------------------------------------------------------------------------

std::vector<core::ObjectRef>* TBody::ShaderList(std::int32_t prim) {
    // The pointer leads into Primitives and dangles once that vector is resized or rebuilt. The
    // functions that change a list go through this virtual method, but GetShader and GetShaders
    // read Primitives directly, so an override that redirects the lists has to cover those two as
    // well.
    return validPrimitive(prim) ? &Primitives[static_cast<std::size_t>(prim)].shaders : nullptr;
}

TShader* TBody::GetShader(std::int32_t prim, std::int32_t i) const {
    return validPrimitive(prim) ? Primitives[static_cast<std::size_t>(prim)].shader(i) : nullptr;
}

std::int32_t TBody::GetShaders(std::int32_t prim) const {
    return validPrimitive(prim)
               ? static_cast<std::int32_t>(Primitives[static_cast<std::size_t>(prim)].shaders.size())
               : 0;
}

// A bad index, a null shader or a list already holding kMaxPrimitiveShaders entries is ignored
// without notice.
void TBody::AddShader(std::int32_t prim, TShader* shader) {
    std::vector<core::ObjectRef>* list = ShaderList(prim);
    if (list == nullptr || shader == nullptr || list->size() >= kMaxPrimitiveShaders) return;
    list->push_back(shader->ref());
}

void TBody::RemoveShader(std::int32_t prim, std::int32_t i) {
    std::vector<core::ObjectRef>* list = ShaderList(prim);
    if (list == nullptr || i < 0 || i >= static_cast<std::int32_t>(list->size())) return;
    list->erase(list->begin() + i);
}

// Moves one entry and shifts those in between by one place, keeping their order. In A, B, C, D
// moving 3 to 1 gives A, D, B, C, and moving 0 to 2 gives B, C, A, D.
void TBody::PositionShader(std::int32_t prim, std::int32_t from, std::int32_t to) {
    std::vector<core::ObjectRef>* list = ShaderList(prim);
    // A missing list counts as empty, so the range test below returns before the pointer is used.
    const auto count = list != nullptr ? static_cast<std::int32_t>(list->size()) : 0;
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
    const auto begin = list->begin();
    if (from > to)
        std::rotate(begin + to, begin + from, begin + from + 1);
    else
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
}

void TBody::SwapShaders(std::int32_t prim, std::int32_t i, std::int32_t j) {
    std::vector<core::ObjectRef>* list = ShaderList(prim);
    const auto count = list != nullptr ? static_cast<std::int32_t>(list->size()) : 0;
    if (i < 0 || j < 0 || i >= count || j >= count) return;
    std::swap((*list)[static_cast<std::size_t>(i)], (*list)[static_cast<std::size_t>(j)]);
}

// Replaces an existing entry only; the list never grows here, which is the job of AddShader.
void TBody::SetShader(std::int32_t prim, std::int32_t i, TShader* shader) {
    std::vector<core::ObjectRef>* list = ShaderList(prim);
    if (list == nullptr || i < 0 || i >= static_cast<std::int32_t>(list->size())) return;
    (*list)[static_cast<std::size_t>(i)] = core::refOf(shader);
}

TShader* TBody::GetFirstPrimitiveShader(std::int32_t prim, std::span<const std::int32_t> kinds) const {
    for (std::int32_t i = 0; i < GetShaders(prim); ++i)
        if (TShader* shader = GetShader(prim, i); kindIn(shader, kinds)) return shader;
    return nullptr;
}

// Only the first match is replaced, in its own place, and later shaders of the same kinds stay. A
// list of kinds 9, 1, 2 given a shader of kind 3 under kTextureKinds becomes 9, 3, 2.
void TBody::SetFirstPrimitiveShader(std::int32_t prim, std::span<const std::int32_t> kinds, TShader* shader) {
    if (!validPrimitive(prim)) return;
    // Removal runs from the back, because each one shifts the entries behind it, which have
    // already been checked.
    if (shader == nullptr) {
        // Every shader of those kinds goes, neighbours included.
        for (std::int32_t i = GetShaders(prim) - 1; i >= 0; --i)
            if (kindIn(GetShader(prim, i), kinds)) RemoveShader(prim, i);
        return;
    }
    for (std::int32_t i = 0; i < GetShaders(prim); ++i) {
        if (kindIn(GetShader(prim, i), kinds)) {
            SetShader(prim, i, shader);
            return;
        }
    }
    AddShader(prim, shader);
}

// The copies remain in savedShaders_ after PopShaders and are dropped only by the next
// PushShaders.
void TBody::PushShaders() {
    savedShaders_.clear();
    for (const Primitive& p : Primitives)
        savedShaders_.push_back(p.shaders);
    savedCount_ = primitiveCount();
}

void TBody::PopShaders() {
    // The primitive count may have changed since the save. With 5 lists saved and 3 primitives
    // now, the first 3 are restored; with more primitives than lists, the extra ones keep what
    // they have. The lowered count is kept for any later PopShaders.
    savedCount_ = std::min(savedCount_, primitiveCount());
    for (std::int32_t i = 0; i < savedCount_; ++i)
        Primitives[static_cast<std::size_t>(i)].shaders = savedShaders_[static_cast<std::size_t>(i)];
}

// ---- texture sets -----------------------------------------------------------------------------

void TBody::SetTexUnits(std::int32_t n) {
    n = std::clamp(n, 0, kMaxSets);
    if (n == TexUnits) return;
    if (n < TexUnits) {
        // Runs up to kMaxSets and not just to the old count, so every set from n upwards returns
        // to its defaults: no data, 2 components and its own texture unit.
        for (std::int32_t set = n; set < kMaxSets; ++set) {
            for (Primitive& p : Primitives)
                p.list(texCoordChannel(set)).clear();
            pool(texCoordChannel(set)).clear();
            TexCoordComponents[static_cast<std::size_t>(set)] = 2;
            TexUnitIds[static_cast<std::size_t>(set)] = kGLTexture0 + set;
        }
    } else {
        // Set 0 is the source of the copies and is never filled here, so growing from 0 to 2 sets
        // writes only set 1.
        for (std::int32_t set = std::max(TexUnits, 1); set < n; ++set) {
            for (Primitive& p : Primitives) {
                const std::vector<std::int32_t>& first = p.list(texCoordChannel(0));
                // A primitive without indexes for set 0 gets zeros, so that the new set still has
                // one index per vertex.
                p.list(texCoordChannel(set)) =
                    p.has(texCoordChannel(0))
                        ? first
                        : std::vector<std::int32_t>(static_cast<std::size_t>(p.VertexCount), 0);
            }
            if (!pool(texCoordChannel(0)).empty()) pool(texCoordChannel(set)) = pool(texCoordChannel(0));
        }
    }
    // Assigned last, since both branches above depend on the old count.
    TexUnits = n;
}

void TBody::ExpandTexUnits() {
    // Gives each primitive a full index list for set 0 first, so the copies below have one entry
    // per vertex too.
    for (Primitive& p : Primitives)
        if (!p.has(texCoordChannel(0)))
            p.list(texCoordChannel(0)).assign(static_cast<std::size_t>(p.VertexCount), 0);
    for (std::int32_t set = 1; set < TexUnits; ++set)
        CopyTexCoords(0, set);
}

// Pool and index lists are copied together, because the indexes have meaning only for the pool
// they were made for.
void TBody::CopyTexCoords(std::int32_t from, std::int32_t to) {
    if (!validSet(from) || !validSet(to) || from == to) return;
    pool(texCoordChannel(to)) = pool(texCoordChannel(from));
    for (Primitive& p : Primitives)
        p.list(texCoordChannel(to)) = p.list(texCoordChannel(from));
}

void TBody::SwapTexCoords(std::int32_t a, std::int32_t b) {
    if (!validSet(a) || !validSet(b) || a == b) return;
    std::swap(pool(texCoordChannel(a)), pool(texCoordChannel(b)));
    for (Primitive& p : Primitives)
        std::swap(p.list(texCoordChannel(a)), p.list(texCoordChannel(b)));
}

// ---- comparison -------------------------------------------------------------------------------

namespace {

// Cheap checks that run before vertices are compared; sameVertex loops over the set counts of `a`
// alone and relies on them being equal in both bodies.
bool sameLayout(const TBody& a, const TBody& b) {
    if (a.primitiveCount() != b.primitiveCount() || a.NormsEnabled != b.NormsEnabled ||
        a.ColorsEnabled != b.ColorsEnabled || a.SecondaryColorsEnabled != b.SecondaryColorsEnabled ||
        a.FogCoordsEnabled != b.FogCoordsEnabled || a.TexCoordsEnabled != b.TexCoordsEnabled ||
        a.AttribsEnabled != b.AttribsEnabled || a.ColorComponents != b.ColorComponents ||
        a.TexUnits != b.TexUnits || a.AttribArrays != b.AttribArrays)
        return false;
    // Pool sizes must match even where the drawn result would not differ: a box with 8 shared
    // corners is not the same as one with 24 separate corners.
    for (Channel c = kPositionChannel; c < kFirstTexCoordChannel; ++c)
        if (a.pool(c).size() != b.pool(c).size()) return false;
    for (std::int32_t set = 0; set < a.TexUnits; ++set)
        if (a.GetTexCoordComponents(set) != b.GetTexCoordComponents(set) ||
            a.GetTexCoordNum(set) != b.GetTexCoordNum(set))
            return false;
    for (std::int32_t set = 0; set < a.AttribArrays; ++set)
        if (a.GetAttribComponents(set) != b.GetAttribComponents(set) ||
            a.GetAttribNum(set) != b.GetAttribNum(set))
            return false;
    // Meshes are compared only by presence and vertex count, not by their contents.
    if ((a.GetMesh() == nullptr) != (b.GetMesh() == nullptr)) return false;
    return a.GetMesh() == nullptr || a.GetMesh()->GetVertNum() == b.GetMesh()->GetVertNum();
}

// Looks values up through the index lists of each body, so differently ordered pools can still
// match.
bool sameVertex(const TBody& a, const TBody& b, std::int32_t prim, std::int32_t j) {
    TVec3f va, vb, na, nb;
    TColor4f ca, cb;
    TColor3f sa, sb;
    float fa = 0, fb = 0;
    a.GetPrimitiveVert(prim, j, va);
    b.GetPrimitiveVert(prim, j, vb);
    a.GetPrimitiveNorm(prim, j, na);
    b.GetPrimitiveNorm(prim, j, nb);
    a.GetPrimitiveColor(prim, j, ca);
    b.GetPrimitiveColor(prim, j, cb);
    a.GetPrimitiveSecondaryColor(prim, j, sa);
    b.GetPrimitiveSecondaryColor(prim, j, sb);
    a.GetPrimitiveFogCoord(prim, j, fa);
    b.GetPrimitiveFogCoord(prim, j, fb);
    // Fog coordinates may differ by less than 1/256, about 0.0039: a gap of 0.003 passes and one
    // of 0.004 does not.
    if (!math::veq(va, vb) || !math::veq(na, nb) || !math::c4feq(ca, cb) || !math::c3feq(sa, sb) ||
        std::fabs(fa - fb) >= 1.0f / 256)
        return false;
    for (std::int32_t set = 0; set < a.TexUnits; ++set) {
        TTexCoord4f ta, tb;
        a.GetPrimitiveTexCoord(prim, set, ta, j);
        b.GetPrimitiveTexCoord(prim, set, tb, j);
        if (!math::t4feq(ta, tb)) return false;
    }
    for (std::int32_t set = 0; set < a.AttribArrays; ++set) {
        TVec4f xa, xb;
        a.GetPrimitiveAttrib(prim, set, xa, j);
        b.GetPrimitiveAttrib(prim, set, xb, j);
        if (!math::v4feq(xa, xb)) return false;
    }
    return true;
}

}  // namespace

// Primitives and their vertices are compared in order, so the same shapes listed in another order
// count as different. Position, RMatrix and Scale are not compared, and two bodies placed
// differently can therefore be the same.
bool TBody::IsSameAs(const TBody* other, bool ignoreShaders) const {
    if (other == nullptr || !sameLayout(*this, *other)) return false;
    for (std::int32_t prim = 0; prim < primitiveCount(); ++prim) {
        const Primitive& a = Primitives[static_cast<std::size_t>(prim)];
        const Primitive& b = other->Primitives[static_cast<std::size_t>(prim)];
        if (!ignoreShaders && a.shaders != b.shaders) return false;
        if (a.Mode != b.Mode || a.VertexCount != b.VertexCount) return false;
        for (std::int32_t j = 0; j < a.VertexCount; ++j)
            if (!sameVertex(*this, *other, prim, j)) return false;
    }
    return true;
}

}  // namespace kx::scene
