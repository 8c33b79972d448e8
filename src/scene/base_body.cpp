/*
 * Stores component values in pools and draws or meshes the primitives that index them. Entering a
 * value yields a pool index, which goes into a primitive's lists; reading runs the other way, from
 * primitive and vertex through indexOf to the pool, with a channel default wherever a link is
 * missing. DrawList displays a primitive's shaders, then replays its vertices, sending the enabled
 * components before each position. BuildMesh turns the same index lists into triangles. The enable
 * flags and the counts of sets in use decide what is drawn, not what the pools may hold.
 */
#include "scene/base_body.h"

#include <memory>

#include "mesh/mesh.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

constexpr float kPlainQuantum = 1000;
constexpr float kFineQuantum = 10000;

constexpr float kZero3[] = {0, 0, 0};
constexpr float kUp[] = {0, 1, 0};
constexpr float kWhite4[] = {1, 1, 1, 1};
constexpr float kWhite3[] = {1, 1, 1};
constexpr float kZero1[] = {0};
constexpr float kOrigin4[] = {0, 0, 0, 1};

// Gives each channel the width of its entries. Drawing hands a pointer to an entry straight to
// OpenGL calls that read a fixed number of floats, such as four for glColor4fv.
ComponentPool poolOfChannel(Channel c) {
    using Kind = ComponentPool::Kind;
    switch (c) {
        case kPositionChannel:
            return ComponentPool(3, kPlainQuantum);
        case kNormalChannel:
            return ComponentPool(3, kPlainQuantum, Kind::UnitVector);
        case kColorChannel:
            return ComponentPool(4, kPlainQuantum);
        case kSecondaryColorChannel:
            return ComponentPool(3, kPlainQuantum);
        case kFogCoordChannel:
            return ComponentPool(1, kPlainQuantum);
        default:
            return ComponentPool(4, kFineQuantum);  // texture coordinates and attributes
    }
}

// The contains test also covers -1, which indexOf gives for no entry, so callers can pass its
// result on unchecked.
template <typename T>
T valueOr(const ComponentPool& pool, std::int32_t index, const T& fallback) {
    return pool.contains(index) ? pool.get<T>(index) : fallback;
}

}  // namespace

// Each default is as long as an entry of its channel's pool, three floats for a normal and four
// for a colour. primitiveValue copies a whole component out of it, so a shorter array would be
// read past its end.
std::span<const float> channelDefault(Channel c) {
    switch (c) {
        case kPositionChannel:
            return kZero3;
        case kNormalChannel:
            return kUp;
        case kColorChannel:
            return kWhite4;
        case kSecondaryColorChannel:
            return kWhite3;
        case kFogCoordChannel:
            return kZero1;
        default:
            return kOrigin4;
    }
}

// An entry stays in the list when its shader is freed, so the list's size is no count of live
// shaders; callers must test each result for null.
TShader* Primitive::shader(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(shaders.size())) return nullptr;
    return static_cast<TShader*>(core::liveObject(shaders[static_cast<std::size_t>(i)]));
}

// Every set gets a layout here, in use or not: set 3 goes to texture unit 33984 + 3 = 33987 with
// two components, and to attribute id 3 with four. TexUnits and AttribArrays still stand at 0, so
// no set is drawn until they are raised.
TBaseBody::TBaseBody() {
    for (Channel c = 0; c < kChannelCount; ++c)
        pool(c) = poolOfChannel(c);
    for (std::int32_t set = 0; set < kMaxSets; ++set) {
        TexUnitIds[static_cast<std::size_t>(set)] = kGLTexture0 + set;
        TexCoordComponents[static_cast<std::size_t>(set)] = 2;
        AttribIds[static_cast<std::size_t>(set)] = set;
        AttribComponents[static_cast<std::size_t>(set)] = 4;
    }
}

bool TBaseBody::channelEnabled(Channel c) const {
    switch (c) {
        case kPositionChannel:
            return true;
        case kNormalChannel:
            return NormsEnabled;
        case kColorChannel:
            return ColorsEnabled;
        case kSecondaryColorChannel:
            return SecondaryColorsEnabled;
        case kFogCoordChannel:
            return FogCoordsEnabled;
        default:
            // Sets in use are counted from 0. With TexUnits at 2, channels 5 and 6 are sets 0 and
            // 1 and pass; channel 7 is set 2 and fails.
            if (c < kFirstAttribChannel) return TexCoordsEnabled && c - kFirstTexCoordChannel < TexUnits;
            return AttribsEnabled && c - kFirstAttribChannel < AttribArrays;
    }
}

// ---- pools ------------------------------------------------------------------------------------

void TBaseBody::ClearPrimitives() {
    // Pools and primitives go together, because an index list means nothing without the pool it
    // points into. The enable flags and set layouts stay as they are.
    for (ComponentPool& p : pools)
        p.clear();
    Primitives.clear();
}

void TBaseBody::SetColorComponents(std::int32_t n) {
    // Other counts are ignored and the old one stays. The pool holds four floats per colour either
    // way, so switching to 3 and back loses no alpha.
    if (n == 3 || n == 4) ColorComponents = n;
}

std::int32_t TBaseBody::GetTexCoordComponents(std::int32_t set) const {
    // A set not in use reports 0, though its array slot holds a layout from the constructor on.
    return set >= 0 && set < TexUnits ? TexCoordComponents[static_cast<std::size_t>(set)] : 0;
}

std::int32_t TBaseBody::GetAttribComponents(std::int32_t set) const {
    return set >= 0 && set < AttribArrays ? AttribComponents[static_cast<std::size_t>(set)] : 0;
}

void TBaseBody::SetTexCoordComponents(std::int32_t set, std::int32_t n) {
    // Ignored for a set beyond TexUnits, so the number of sets has to be raised before their
    // layout is changed.
    if (set >= 0 && set < TexUnits && n >= 1 && n <= 4) TexCoordComponents[static_cast<std::size_t>(set)] = n;
}

void TBaseBody::SetAttribComponents(std::int32_t set, std::int32_t n) {
    if (set >= 0 && set < AttribArrays && n >= 1 && n <= 4)
        AttribComponents[static_cast<std::size_t>(set)] = n;
}

std::int32_t TBaseBody::GetTexCoordNum(std::int32_t set) const {
    return set >= 0 && set < TexUnits ? pool(texCoordChannel(set)).size() : 0;
}

std::int32_t TBaseBody::GetAttribNum(std::int32_t set) const {
    return set >= 0 && set < AttribArrays ? pool(attribChannel(set)).size() : 0;
}

std::int32_t TBaseBody::TexCoordIndex(std::int32_t set, const TTexCoord4f& t) {
    // Tested against all 32 sets and not against TexUnits, so a set can be filled before it is put
    // in use.
    return validSet(set) ? pool(texCoordChannel(set)).enterValue(t) : -1;
}

std::int32_t TBaseBody::AttribIndex(std::int32_t set, const TVec4f& a) {
    return validSet(set) ? pool(attribChannel(set)).enterValue(a) : -1;
}

void TBaseBody::GetVert(std::int32_t index, TVec3f& v) const {
    v = valueOr(pool(kPositionChannel), index, TVec3f{0, 0, 0});
}

void TBaseBody::GetNorm(std::int32_t index, TVec3f& n) const {
    n = valueOr(pool(kNormalChannel), index, TVec3f{0, 1, 0});
}

void TBaseBody::GetColor(std::int32_t index, TColor4f& c) const {
    c = valueOr(pool(kColorChannel), index, TColor4f{1, 1, 1, 1});
}

void TBaseBody::GetSecondaryColor(std::int32_t index, TColor3f& c) const {
    c = valueOr(pool(kSecondaryColorChannel), index, TColor3f{1, 1, 1});
}

float TBaseBody::GetFogCoord(std::int32_t index) const {
    return valueOr(pool(kFogCoordChannel), index, 0.0f);
}

void TBaseBody::GetTexCoord(std::int32_t set, std::int32_t index, TTexCoord4f& t) const {
    t = validSet(set) ? valueOr(pool(texCoordChannel(set)), index, TTexCoord4f{0, 0, 0, 1})
                      : TTexCoord4f{0, 0, 0, 1};
}

void TBaseBody::GetAttrib(std::int32_t set, std::int32_t index, TVec4f& a) const {
    a = validSet(set) ? valueOr(pool(attribChannel(set)), index, TVec4f{0, 0, 0, 1}) : TVec4f{0, 0, 0, 1};
}

// The value must point at as many consecutive floats as an entry of the channel has; the setters
// pass the address of a structure's first member for this.
void TBaseBody::setEntry(Channel c, std::int32_t index, const float* value) {
    pool(c).set(index, value);
}

void TBaseBody::SetTexCoord(std::int32_t set, std::int32_t index, const TTexCoord4f& t) {
    if (validSet(set)) setEntry(texCoordChannel(set), index, &t.s);
}

void TBaseBody::SetAttrib(std::int32_t set, std::int32_t index, const TVec4f& a) {
    if (validSet(set)) setEntry(attribChannel(set), index, &a.x);
}

// ---- primitives -------------------------------------------------------------------------------

std::int32_t TBaseBody::GetPrimitiveVerts(std::int32_t prim) const {
    return validPrimitive(prim) ? Primitives[static_cast<std::size_t>(prim)].VertexCount : 0;
}

std::int32_t TBaseBody::GetPrimitiveMode(std::int32_t prim) const {
    return validPrimitive(prim) ? Primitives[static_cast<std::size_t>(prim)].Mode : 0;
}

std::int32_t TBaseBody::indexOf(const Primitive& p, Channel c, std::int32_t vertex) const {
    // A list whose length differs from VertexCount counts as absent, so the subscript below cannot
    // run past its end. The index returned may still lie outside the pool; readers check that with
    // contains.
    if (vertex < 0 || vertex >= p.VertexCount || !p.has(c)) return -1;
    return p.list(c)[static_cast<std::size_t>(vertex)];
}

namespace {

// The component of one vertex of a primitive, or the channel's default.
template <typename T>
T primitiveValue(const TBaseBody& body, std::int32_t prim, Channel c, std::int32_t vertex) {
    T fallback;
    // T must match the channel: TVec3f for positions and normals, TColor4f for colours, float for
    // fog. Its size decides how many default floats are copied.
    std::memcpy(&fallback, channelDefault(c).data(), sizeof(T));
    if (!body.validPrimitive(prim)) return fallback;
    const std::int32_t index = body.indexOf(body.Primitives[static_cast<std::size_t>(prim)], c, vertex);
    return valueOr(body.pool(c), index, fallback);
}

}  // namespace

void TBaseBody::GetPrimitiveVert(std::int32_t prim, std::int32_t vertex, TVec3f& v) const {
    v = primitiveValue<TVec3f>(*this, prim, kPositionChannel, vertex);
}

void TBaseBody::GetPrimitiveNorm(std::int32_t prim, std::int32_t vertex, TVec3f& n) const {
    n = primitiveValue<TVec3f>(*this, prim, kNormalChannel, vertex);
}

void TBaseBody::GetPrimitiveColor(std::int32_t prim, std::int32_t vertex, TColor4f& c) const {
    c = primitiveValue<TColor4f>(*this, prim, kColorChannel, vertex);
}

void TBaseBody::GetPrimitiveSecondaryColor(std::int32_t prim, std::int32_t vertex, TColor3f& c) const {
    c = primitiveValue<TColor3f>(*this, prim, kSecondaryColorChannel, vertex);
}

void TBaseBody::GetPrimitiveFogCoord(std::int32_t prim, std::int32_t vertex, float& f) const {
    f = primitiveValue<float>(*this, prim, kFogCoordChannel, vertex);
}

void TBaseBody::GetPrimitiveTexCoord(std::int32_t prim, std::int32_t set, TTexCoord4f& t,
                                     std::int32_t vertex) const {
    t = validSet(set) ? primitiveValue<TTexCoord4f>(*this, prim, texCoordChannel(set), vertex)
                      : TTexCoord4f{0, 0, 0, 1};
}

void TBaseBody::GetPrimitiveAttrib(std::int32_t prim, std::int32_t set, TVec4f& a,
                                   std::int32_t vertex) const {
    a = validSet(set) ? primitiveValue<TVec4f>(*this, prim, attribChannel(set), vertex) : TVec4f{0, 0, 0, 1};
}

void TBaseBody::PrimitiveExpandIndex(std::int32_t prim, std::int32_t& first, std::int32_t& last) const {
    if (validPrimitive(prim)) {
        first = last = prim;
    } else {
        // A body without primitives yields 0 and -1, a range over which the loop in forRange does
        // not run at all.
        first = 0;
        last = primitiveCount() - 1;
    }
}

// Has one element per vertex even when an index is missing or outside the pool; such a vertex lies
// at the origin. DrawList can therefore subscript the result up to VertexCount without a test.
std::vector<TVec3f> TBaseBody::primitivePositions(const Primitive& p) const {
    std::vector<TVec3f> positions(static_cast<std::size_t>(p.VertexCount), TVec3f{0, 0, 0});
    for (std::int32_t j = 0; j < p.VertexCount; ++j)
        positions[static_cast<std::size_t>(j)] =
            valueOr(verts(), indexOf(p, kPositionChannel, j), TVec3f{0, 0, 0});
    return positions;
}

// ---- drawing ----------------------------------------------------------------------------------

void TBaseBody::DrawPrimitive(std::int32_t prim) const {
    if (!validPrimitive(prim)) return;
    const Primitive& p = Primitives[static_cast<std::size_t>(prim)];
    // Only positions follow, so OpenGL's current colour and normal apply to the whole primitive.
    gl::glBegin(static_cast<GLenum>(p.Mode));
    for (const TVec3f& v : primitivePositions(p))
        gl::glVertex3fv(&v.x);
    gl::glEnd();
}

namespace {

// The unit is the OpenGL enumerant, not a set number. Unit 0 goes through glTexCoord, which needs
// no multitexturing; values for other units are dropped without OpenGL 1.3.
void sendTexCoord(std::int32_t unit, std::int32_t components, const float* t) {
    if (unit == kGLTexture0) {
        switch (components) {
            case 1:
                gl::glTexCoord1fv(t);
                break;
            case 2:
                gl::glTexCoord2fv(t);
                break;
            case 3:
                gl::glTexCoord3fv(t);
                break;
            default:
                gl::glTexCoord4fv(t);
                break;
        }
        return;
    }
    if (!gl::glCapabilities().gl13) return;
    const auto target = static_cast<GLenum>(unit);
    switch (components) {
        case 1:
            gl::glMultiTexCoord1fv(target, t);
            break;
        case 2:
            gl::glMultiTexCoord2fv(target, t);
            break;
        case 3:
            gl::glMultiTexCoord3fv(target, t);
            break;
        default:
            gl::glMultiTexCoord4fv(target, t);
            break;
    }
}

void sendAttrib(std::int32_t id, std::int32_t components, const float* a) {
    // Without the ARB vertex program extension these entry points may be missing, so the value is
    // dropped and the rest of the vertex is still drawn.
    if (!gl::glCapabilities().arbVertexProgram) return;
    const auto index = static_cast<GLuint>(id);
    switch (components) {
        case 1:
            gl::glVertexAttrib1fvARB(index, a);
            break;
        case 2:
            gl::glVertexAttrib2fvARB(index, a);
            break;
        case 3:
            gl::glVertexAttrib3fvARB(index, a);
            break;
        default:
            gl::glVertexAttrib4fvARB(index, a);
            break;
    }
}

}  // namespace

// Sends what changed since the previous vertex. OpenGL keeps the current normal, colour and so on
// until they are set again, so a repeated index needs no call: normal indexes 4, 4, 7 cause two.
// The position is left to the caller, since glVertex emits the vertex with the values current at
// that moment.
void TBaseBody::drawVertexComponents(const Primitive& p, std::int32_t vertex,
                                     std::array<std::int32_t, kChannelCount>& last) const {
    for (Channel c = kNormalChannel; c < kChannelCount; ++c) {
        if (!channelEnabled(c) || !p.has(c)) continue;
        const std::int32_t i = p.list(c)[static_cast<std::size_t>(vertex)];
        std::int32_t& sent = last[static_cast<std::size_t>(c)];
        if (i == sent) continue;
        sent = i;
        // An index outside the pool sends nothing, and the vertex takes the value already current,
        // not the channel's default.
        if (!pool(c).contains(i)) continue;
        const float* value = pool(c).entry(i).data();
        switch (c) {
            case kNormalChannel:
                gl::glNormal3fv(value);
                break;
            case kColorChannel:
                // glColor3fv reads the first three floats of the entry and sets alpha to 1, so a
                // stored alpha takes effect only with ColorComponents at 4.
                ColorComponents == 4 ? gl::glColor4fv(value) : gl::glColor3fv(value);
                break;
            case kSecondaryColorChannel:
                if (gl::glCapabilities().gl14) gl::glSecondaryColor3fv(value);
                break;
            case kFogCoordChannel:
                if (gl::glCapabilities().gl14) gl::glFogCoordf(value[0]);
                break;
            default:
                if (c < kFirstAttribChannel) {
                    const auto set = static_cast<std::size_t>(c - kFirstTexCoordChannel);
                    sendTexCoord(TexUnitIds[set], TexCoordComponents[set], value);
                } else {
                    const auto set = static_cast<std::size_t>(c - kFirstAttribChannel);
                    sendAttrib(AttribIds[set], AttribComponents[set], value);
                }
        }
    }
}

void TBaseBody::DrawList() {
    for (const Primitive& p : Primitives) {
        // Shaders go first because OpenGL rejects most state changes between glBegin and glEnd.
        // Entries that are freed come back null and are passed over.
        for (std::int32_t s = 0; s < static_cast<std::int32_t>(p.shaders.size()); ++s)
            if (TShader* shader = p.shader(s)) shader->Display();
        std::array<std::int32_t, kChannelCount> last;
        // Starts afresh for each primitive, which then sends its own first values and does not
        // count on what a shader or the previous primitive left current.
        last.fill(-1);
        const std::vector<TVec3f> positions = primitivePositions(p);
        gl::glBegin(static_cast<GLenum>(p.Mode));
        for (std::int32_t j = 0; j < p.VertexCount; ++j) {
            drawVertexComponents(p, j, last);
            gl::glVertex3fv(&positions[static_cast<std::size_t>(j)].x);
        }
        gl::glEnd();
    }
}

// Every pool position becomes the mesh vertex of the same number, used or not, so the primitives'
// index lists serve as triangle corners unchanged.
void TBaseBody::BuildMesh() {
    auto mesh = std::make_unique<mesh::TMesh>();
    mesh->CreateVertices(GetVertNum());
    for (std::int32_t i = 0; i < GetVertNum(); ++i)
        mesh->vertices()[static_cast<std::size_t>(i)] = verts().get<TVec3f>(i);
    std::vector<math::TTriIndices> triangles;
    for (const Primitive& p : Primitives) {
        if (!p.has(kPositionChannel)) continue;
        const std::vector<std::int32_t>& I = p.VertIdx();
        forEachTriangle(p.Mode, p.VertexCount, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
            const math::TTriIndices t{{I[static_cast<std::size_t>(a)], I[static_cast<std::size_t>(b)],
                                       I[static_cast<std::size_t>(c)]}};
            // Triangles with a repeated corner have no area and are left out: pool indexes 5, 5, 9
            // give none. The test compares indexes, not coordinates, so corners made equal through
            // SetVert but stored under two indexes still pass.
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) triangles.push_back(t);
        });
    }
    // The triangles are collected first because the mesh is told their number before they are
    // copied in.
    mesh->CreateTriangles(static_cast<std::int32_t>(triangles.size()));
    std::copy(triangles.begin(), triangles.end(), mesh->triangles().begin());
    SetMesh(std::move(mesh));
    // The local pointer is empty after the move, so the stored mesh is reached through GetMesh.
    // Shadow data comes last, when the triangles are in place.
    if (ShadowMode != 0) GetMesh()->CreateShadowInfo();
}

}  // namespace kx::scene
