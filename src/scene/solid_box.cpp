/*
 * Builds a box from a table of six faces. Both constructors and SetDimensions end in MakeBoxBody,
 * which scales the table's corner signs by half the dimensions; code that writes Length, Width or
 * Height directly has to call it again to rebuild the geometry. A static initialiser registers the
 * clone function, which makes its copy from the three dimensions alone.
 */
#include "scene/solid_box.h"

#include <cmath>

#include "scene/body_factory.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

TBody* cloneBox(const TBody& source) {
    const auto* b = dynamic_cast<const TBox*>(&source);
    return b != nullptr ? new TBox(b->Length, b->Width, b->Height) : new TBody();
}

[[maybe_unused]] const bool registered = registerBodyClass(kBoxIdentity, cloneBox);

// One face: the fixed axis and its side, the two free axes, and the signs of the free
// coordinates at the four corners.
struct Face {
    int axis;
    float side;
    int u, v;
    float corners[4][2];
};

// The corners of each face run counter-clockwise seen from outside the box. Keep that order when
// editing a row, or the face turns its back outwards.
constexpr Face kFaces[] = {
    {2, -1, 0, 1, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}}, {2, 1, 0, 1, {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
    {0, -1, 1, 2, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}}, {0, 1, 1, 2, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}},
    {1, -1, 0, 2, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, {1, 1, 0, 2, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}},
};

constexpr float kCornerTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

TBox::TBox() {
    Identity = kBoxIdentity;
    SetName("Box");
    MakeBoxBody();
}

TBox::TBox(float length, float width, float height) {
    Identity = kBoxIdentity;
    SetName("Box");
    SetDimensions(length, width, height);
}

void TBox::SetDimensions(float length, float width, float height) {
    // A negative size would swap opposite faces while their normals stayed as they are.
    Length = std::fabs(length);
    Width = std::fabs(width);
    Height = std::fabs(height);
    MakeBoxBody();
}

void TBox::MakeBoxBody() {
    generate([&](TPolyLists& lists) {
        const float half[3] = {Length / 2, Width / 2, Height / 2};
        lists.NextPoly(kQuads, 24);
        for (const Face& face : kFaces) {
            float normal[3] = {0, 0, 0};
            normal[face.axis] = face.side;
            for (int k = 0; k < 4; ++k) {
                float p[3];
                // For a 2 x 4 x 6 box, the first corner of the first row is (-1, -2, -3) with
                // normal (0, 0, -1).
                p[face.axis] = face.side * half[face.axis];
                p[face.u] = face.corners[k][0] * half[face.u];
                p[face.v] = face.corners[k][1] * half[face.v];
                lists.NextVertex(p[0], p[1], p[2]);
                lists.VertexNormal(normal[0], normal[1], normal[2]);
                lists.VertexTexCoord(kCornerTexCoords[k][0], kCornerTexCoords[k][1], 0, 1);
            }
        }
    });
}

}  // namespace kx::scene
