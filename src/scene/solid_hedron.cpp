/*
 * Generates the regular solids with 4, 8, 12 and 20 faces from constant corner and face tables.
 * THedron::MakeHedronBody picks the table by Edges, which counts faces, and scales it by Size. The
 * three triangle solids share addTriangles, with a callable that supplies the texture coordinates,
 * while the dodecahedron has its own builder for pentagons. None of the builders sets normals;
 * generate is also given a step that computes flat ones.
 */
#include "scene/solid_hedron.h"

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "math/types.h"
#include "scene/body_factory.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

using math::TVec2f;

namespace {

TBody* cloneHedron(const TBody& source) {
    const auto* h = dynamic_cast<const THedron*>(&source);
    // The copy is built from size and face count; a source of another class gives a plain TBody.
    return h != nullptr ? new THedron(h->Size, h->Edges) : new TBody();
}

[[maybe_unused]] const bool registered = registerBodyClass(kHedronIdentity, cloneHedron);

using Face3 = std::array<int, 3>;

// Alternate corners of a cube from -1 to 1, so Size is half the edge of that cube and not the edge
// of the solid. Size 2 puts the first corner at (2, 2, 2).
constexpr TVec3f kTetrahedron[] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
// Indices into the corner table. Here and in the octahedron's table, each face runs
// counter-clockwise seen from outside.
constexpr Face3 kTetrahedronFaces[] = {{3, 1, 0}, {0, 1, 2}, {0, 2, 3}, {3, 2, 1}};

constexpr TVec3f kOctahedron[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
constexpr Face3 kOctahedronFaces[] = {{2, 4, 0}, {4, 2, 1}, {4, 3, 0}, {3, 4, 1},
                                      {5, 2, 0}, {2, 5, 1}, {3, 5, 0}, {5, 3, 1}};

// The squares of the two constants add up to 1, so the corners lie on the unit sphere and Size
// becomes the radius through them. An edge is 2 * kIcoX long, about 1.05 for Size 1.
constexpr float kIcoX = 0.5257311f;
constexpr float kIcoZ = 0.8506508f;
constexpr TVec3f kIcosahedron[] = {{-kIcoX, 0, kIcoZ}, {kIcoX, 0, kIcoZ},   {-kIcoX, 0, -kIcoZ},
                                   {kIcoX, 0, -kIcoZ}, {0, kIcoZ, kIcoX},   {0, kIcoZ, -kIcoX},
                                   {0, -kIcoZ, kIcoX}, {0, -kIcoZ, -kIcoX}, {kIcoZ, kIcoX, 0},
                                   {-kIcoZ, kIcoX, 0}, {kIcoZ, -kIcoX, 0},  {-kIcoZ, -kIcoX, 0}};
constexpr Face3 kIcosahedronFaces[] = {{1, 4, 0},  {4, 9, 0},  {4, 5, 9},  {8, 5, 4},  {1, 8, 4},
                                       {1, 10, 8}, {10, 3, 8}, {8, 3, 5},  {3, 2, 5},  {3, 7, 2},
                                       {3, 10, 7}, {10, 6, 7}, {6, 11, 7}, {6, 0, 11}, {6, 1, 0},
                                       {10, 1, 6}, {11, 0, 9}, {2, 11, 9}, {5, 2, 9},  {11, 2, 7}};

// Rows index the corner array in addDodecahedron, whose order must not change without these. Each
// row goes round its pentagon edge by edge, as a polygon primitive needs.
constexpr int kDodecahedronFaces[12][5] = {
    {0, 1, 9, 16, 5},   {1, 0, 3, 18, 7},   {1, 7, 11, 10, 9},  {11, 7, 18, 19, 6},
    {8, 17, 16, 9, 10}, {2, 14, 15, 6, 19}, {2, 13, 12, 4, 14}, {2, 19, 18, 3, 13},
    {3, 0, 5, 12, 13},  {6, 15, 8, 10, 11}, {4, 17, 8, 15, 14}, {4, 12, 5, 16, 17},
};

void addVertex(TPolyLists& lists, const TVec3f& p, float size, const TVec2f& tex) {
    lists.NextVertex(p.x * size, p.y * size, p.z * size);
    lists.VertexTexCoord(tex.x, tex.y, 0, 1);
}

// One triangles primitive; each corner's texture coordinate from `tex`.
template <typename Tex>
void addTriangles(TPolyLists& lists, std::span<const TVec3f> v, std::span<const Face3> faces, float size,
                  Tex&& tex) {
    // Three corners per face, repeated even where faces share them: 12 for the tetrahedron, 60 for
    // the icosahedron. Each corner can thus have its own texture coordinate and flat normal.
    lists.NextPoly(kTriangles, static_cast<std::int32_t>(3 * faces.size()));
    for (const Face3& f : faces)
        for (int k = 0; k < 3; ++k)
            addVertex(lists, v[static_cast<std::size_t>(f[static_cast<std::size_t>(k)])], size,
                      tex(v[static_cast<std::size_t>(f[static_cast<std::size_t>(k)])], k));
}

// Drops z and maps -1..1 to -0.5..0.5. It gets the table's corner before scaling, so the texture
// mapping doesn't depend on Size.
TVec2f halfXY(const TVec3f& p, int) {
    return {p.x / 2, p.y / 2};
}

void addDodecahedron(TPolyLists& lists, float size) {
    const float phi = (1 + std::sqrt(5.0f)) / 2;
    // About 0.618 and 1.618. The corners are the eight of a cube from -1 to 1 and twelve more made
    // of 0, a and b; neighbours are 2a apart.
    const float a = 1 / phi, b = phi;
    const TVec3f v[20] = {{-a, 0, b}, {a, 0, b},   {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1},
                          {-1, 1, 1}, {1, -1, -1}, {1, -1, 1},   {1, 1, -1},  {1, 1, 1},
                          {b, a, 0},  {b, -a, 0},  {-b, a, 0},   {-b, -a, 0}, {-a, 0, -b},
                          {a, 0, -b}, {0, b, a},   {0, b, -a},   {0, -b, a},  {0, -b, -a}};
    // Chosen by position within the face, so all pentagons carry the same piece of texture.
    const TVec2f tex[5] = {{-a / 2, 0}, {a / 2, 0}, {0.5f, 0.5f}, {0, b / 2}, {-0.5f, 0.5f}};
    for (const auto& face : kDodecahedronFaces) {
        lists.NextPoly(kPolygon, 5);
        // Half of size is applied because the table spans twice the unit cube: with size 1 the
        // cube corners lie at 0.5 and an edge is about 0.618 long.
        for (int k = 0; k < 5; ++k)
            addVertex(lists, v[face[k]], size / 2, tex[k]);
    }
}

const char* nameOfFaces(std::int32_t edges) {
    switch (edges) {
        case 4:
            return "Tetrahedron";
        case 8:
            return "Octahedron";
        case 12:
            return "Dodecahedron";
        case 20:
            return "Icosahedron";
        default:
            // No solid has this count. The constructor then leaves the name alone, and
            // MakeHedronBody adds no primitives.
            return nullptr;
    }
}

}  // namespace

THedron::THedron() {
    Identity = kHedronIdentity;
    SetName("Tetrahedron");
    MakeHedronBody();
}

THedron::THedron(float size, std::int32_t edges) {
    Identity = kHedronIdentity;
    if (const char* name = nameOfFaces(edges)) SetName(name);
    SetDimensions(size, edges);
}

void THedron::SetDimensions(float size, std::int32_t edges) {
    Size = size;
    Edges = edges;
    MakeHedronBody();
}

void THedron::MakeHedronBody() {
    generate(
        [&](TPolyLists& lists) {
            switch (Edges) {
                case 4:
                    addTriangles(lists, kTetrahedron, kTetrahedronFaces, Size, halfXY);
                    break;
                case 8:
                    addTriangles(lists, kOctahedron, kOctahedronFaces, Size, halfXY);
                    break;
                case 12:
                    addDodecahedron(lists, Size);
                    break;
                case 20: {
                    // Every face gets the same texture triangle, chosen by corner number k; the
                    // position is ignored, the opposite of halfXY.
                    constexpr TVec2f kCorners[3] = {{-kIcoX, 0}, {0, kIcoZ}, {kIcoX, 0}};
                    addTriangles(lists, kIcosahedron, kIcosahedronFaces, Size,
                                 [&](const TVec3f&, int k) { return kCorners[k]; });
                    break;
                }
                default:
                    break;
            }
        },
        [&] { ComputeFlatNormalVectors(); });
}

}  // namespace kx::scene
