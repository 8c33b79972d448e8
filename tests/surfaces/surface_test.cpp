// The evaluated surface without drawing: the grid, evaluation, patch bounds, the stream record,
// the bounded lists, bound objects and the collision mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "math/vector.h"
#include "mesh/evaluator_2d.h"
#include "mesh/mesh.h"
#include "render/gl/gl_api.h"
#include "surface_fixtures.h"

namespace kx::mesh {
namespace {

using testing::CountingObj;
using testing::makeGrid;
using testing::RecordingShader;

// Checks the surface class through its C++ interface, with no drawing. The tests build a small
// grid, change control points, flags or lists, and compare evaluated points, bounds and serialized
// bytes with values worked out by hand. Neighbouring patches share their border points, so a grid
// of U x V patches has (2U + 1) x (2V + 1) points, and a change made through one patch shows in
// the next. Several tests use the serialized record as a fingerprint of the whole surface,
// comparing bytes instead of single fields.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The root of the example scene: lists on, the three flags on, GL_FILL, 10 x 10 patches from
// (-50, -50) with size 100 x 100, resolution 8 x 8, one default set of texture coordinates.
void makeExampleRoot(TEvaluator2D& root) {
    root.UseDisplayLists(true);
    root.SetOptions({true, true, true, GL_FILL});
    root.SetDimensions(10, 10, -50, -50, 100, 100);
    root.SetResolution(8, 8);
}

// Copies the bytes out because an offset into a string need not be aligned for an int32. The value
// is read in the byte order of the machine, and offset + 4 must not pass the end.
std::int32_t int32At(const std::string& bytes, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

float floatAt(const std::string& bytes, std::size_t offset) {
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Two surfaces with equal records agree in everything the stream format stores, which is how the
// tests below compare them.
std::string recordOf(const TEvaluator2D& surface) {
    core::ByteWriter out;
    surface.WriteToStream(out);
    return out.take();
}

// The size adds up as 52 header bytes, 21 * 21 points of 12 bytes (5292), 100 patches of 23 bytes
// (2300) and one texture coordinate set of 32 bytes.
TEST(SurfaceGrid, TheExampleRootLaysItsGridOutEvery5UnitsAndHasA7676ByteRecord) {
    TEvaluator2D root;
    makeExampleRoot(root);
    EXPECT_FLOAT_EQ(root.cellX(), 10);
    EXPECT_FLOAT_EQ(root.cellZ(), 10);
    // Points stand half a cell apart, so 10-unit cells give steps of 5. The first index of
    // gridPoint is the row and moves z, the second is the column and moves x.
    for (std::int32_t i = 0; i <= 20; ++i)
        for (std::int32_t j = 0; j <= 20; ++j) {
            const TVec3f& p = root.gridPoint(i, j);
            ASSERT_EQ(p.x, -50.0f + 5.0f * static_cast<float>(j));
            ASSERT_EQ(p.y, 0.0f);
            ASSERT_EQ(p.z, -50.0f + 5.0f * static_cast<float>(i));
        }
    // Patch (3, 7) has its centre point in the middle of its cell.
    const TSurfacePatch& p = *root.patch(3, 7);
    EXPECT_EQ(p.Centre.x, -15.0f);
    EXPECT_EQ(p.Centre.z, 25.0f);
    // Half the diagonal of a 10 x 10 cell; the surface's own BRad is the same for the 100 x 100
    // grid.
    EXPECT_FLOAT_EQ(p.Radius, std::sqrt(200.0f) / 2);
    EXPECT_FLOAT_EQ(root.BRad, std::sqrt(20000.0f) / 2);

    const std::string record = recordOf(root);
    ASSERT_EQ(record.size(), 7676u);
    // Four one-byte flags open the record, and the fields after them are 4 bytes wide: the counts
    // of patches from offset 8, origin from 16, size from 24, resolution from 32, the cell size at
    // 40 and the number of texture sets at 48.
    EXPECT_EQ(record.substr(0, 4), std::string("\1\1\1\1", 4));
    EXPECT_EQ(int32At(record, 4), GL_FILL);
    EXPECT_EQ(int32At(record, 8), 10);
    EXPECT_EQ(floatAt(record, 16), -50.0f);
    EXPECT_EQ(floatAt(record, 24), 100.0f);
    EXPECT_EQ(int32At(record, 32), 8);
    EXPECT_EQ(floatAt(record, 40), 10.0f);
    EXPECT_EQ(int32At(record, 48), 1);
    EXPECT_EQ(floatAt(record, 52), -50.0f);                 // grid point (0, 0)
    // A row holds 21 points of 12 bytes, so this skips row 0 and then x and y of the next point.
    EXPECT_EQ(floatAt(record, 52 + 12 * 21 + 8), -45.0f);   // z of grid point (1, 0)
    EXPECT_EQ(floatAt(record, 7676 - 4), 1.0f);             // D.t of the default set
}

// The example root with a hill: the centre point of patch (5, 5) (x and z from 0 to 10) raised to
// 8 and the corner shared by patches (4, 4) to (5, 5), at (0, 0), raised to 4. By hand, with the
// quadratic weights (1 - t)^2, 2t(1 - t), t^2.
TEST(SurfaceEvaluation, TheExampleHillEvaluatesAsTheWeightsSay) {
    TEvaluator2D root;
    makeExampleRoot(root);
    root.SetPatchVert(5, 5, 1, 1, {5, 8, 5});
    // The corner is one stored point, so raising it through patch (5, 5) raises it for the three
    // patches that meet there too.
    root.SetPatchVert(5, 5, 0, 0, {0, 4, 0});
    struct Case {
        float x, z;
        TVec3f expected;
    };
    // At (2.5, 5) u is 1/4 with weights 9/16, 3/8 and 1/16, and v is 1/2 with 1/4, 1/2 and 1/4.
    // The centre adds 8 * 3/8 * 1/2 = 1.5 and the corner 4 * 9/16 * 1/4 = 0.5625, together 2.0625.
    // Outside the grid the result keeps the x and z asked for and has height 0.
    const Case cases[] = {
        {5, 5, {5, 2.25f, 5}},          // 8 with weight (1/2)(1/2), 4 with weight (1/4)(1/4)
        {2.5f, 5, {2.5f, 2.0625f, 5}},  // u = 1/4: 8 (3/8)(1/2) + 4 (9/16)(1/4)
        {0, 0, {0, 4, 0}},           // a corner is its control point, whichever patch evaluates it
        {10, 10, {10, 0, 10}},       // the far corner of the patch
        {-50, -50, {-50, 0, -50}},   // the grid's first corner
        {50, 50, {50, 0, 50}},       // exactly on the far edge: still the last patch
        {50.01f, 0, {50.01f, 0, 0}}, // beyond the grid
        {0, -50.01f, {0, 0, -50.01f}},
        {-20, 33, {-20, 0, 33}},     // anywhere on the flat part
    };
    for (const Case& c : cases) {
        TVec3f p;
        root.Evaluate(c.x, c.z, p);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.x << ", " << c.z;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4) << c.x << ", " << c.z;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4) << c.x << ", " << c.z;
    }
    // The point starts with height 2, so a 0 afterwards proves that Evaluate wrote a result for
    // NaN and did not just return.
    TVec3f p{1, 2, 3};
    root.Evaluate(kNaN, 0, p);
    EXPECT_EQ(p.y, 0);
}

// The middle control point at height 8 pulls the surface to 2, and the mean over nine points is
// 2/9. From there the corners are about 7.07 away but the raised point is 7.78 away, so the
// control point sets the radius.
TEST(SurfaceEvaluation, TheExampleHillsBoundsCoverItsControlPoints) {
    TEvaluator2D root;
    makeExampleRoot(root);
    root.SetPatchVert(5, 5, 1, 1, {5, 8, 5});
    root.SetPatchBounding(5, 5);
    // The centre is the mean of the corners and of the other five points pulled onto the
    // surface (only the middle one is off the ground: 2); the radius reaches the raised control
    // point itself.
    const TSurfacePatch& p = *root.patch(5, 5);
    EXPECT_NEAR(p.Centre.x, 5, 1e-5);
    EXPECT_NEAR(p.Centre.y, 2.0f / 9, 1e-5);
    EXPECT_NEAR(p.Centre.z, 5, 1e-5);
    EXPECT_NEAR(p.Radius, 8 - 2.0f / 9, 1e-5);
    // A flat neighbour keeps a bound through its corners.
    root.SetBoundings();
    // Patch (4, 5) has no raised point, so its radius is the distance from the centre to a corner,
    // sqrt(5 * 5 + 5 * 5).
    EXPECT_NEAR(root.patch(4, 5)->Radius, std::sqrt(50.0f), 1e-5);
    EXPECT_NEAR(root.patch(5, 5)->Radius, 8 - 2.0f / 9, 1e-5);
    // Outside the grid nothing happens.
    root.SetPatchBounding(10, 0);
    root.SetPatchBounding(0, -1);
}

TEST(SurfaceEvaluation, NormalsPointUpOnFlatGroundAndAcrossASlope) {
    TEvaluator2D surface;
    makeGrid(surface, 2, 2);
    TVec3f n;
    // (1, 1) is the corner where all four patches meet, so the normal is taken on a patch border.
    surface.EvalNormal(1, 1, n);
    EXPECT_NEAR(n.x, 0, 1e-6);
    EXPECT_NEAR(n.y, 1, 1e-6);
    // Tilt the whole surface to y = x.
    for (std::int32_t g = 0; g <= 4; ++g)
        for (std::int32_t k = 0; k <= 4; ++k) {
            // Taken by value, so writing the same grid point on the next line cannot disturb the x
            // and z being kept.
            const TVec3f p = surface.gridPoint(g, k);
            surface.setGridPoint(g, k, {p.x, p.x, p.z});
        }
    // The plane y = x has the upward normal (-1, 1, 0), which is divided by its length sqrt(2).
    surface.EvalNormal(1, 1, n);
    EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(n.z, 0, 1e-5);
}

TEST(SurfaceGrid, PatchAddressesWrapAroundTheGrid) {
    TEvaluator2D surface;
    makeGrid(surface, 4, 3);
    struct Case {
        std::int32_t col, row, wrappedCol, wrappedRow;
    };
    // Negative addresses must wrap to the far side, which C++'s % alone does not do: -13 % 4 is
    // -1, while the wanted column is 3. In the same way -4 rows in a grid of 3 is row 2.
    for (const Case& c : {Case{-1, 0, 3, 0}, Case{4, 0, 0, 0}, Case{9, -4, 1, 2}, Case{-13, 7, 3, 1}}) {
        TVec3f p{};
        surface.GetPatchVert(c.col, c.row, 0, 0, p);
        EXPECT_EQ(p.x, static_cast<float>(c.wrappedCol)) << c.col << ", " << c.row;
        EXPECT_EQ(p.z, static_cast<float>(c.wrappedRow)) << c.col << ", " << c.row;
    }
    // (-1, -1) wraps to patch (3, 2), and its point (2, 2) is stored at row 2 * 2 + 2 = 6 and
    // column 3 * 2 + 2 = 8.
    surface.SetPatchVert(-1, -1, 2, 2, {4, 7, 3});  // the grid's last corner
    EXPECT_EQ(surface.gridPoint(6, 8).y, 7);
    // I and J name one of the nine points; others read and change nothing.
    TVec3f untouched{9, 9, 9};
    surface.GetPatchVert(0, 0, 3, 0, untouched);
    surface.SetPatchVert(0, 0, 0, -1, {1, 1, 1});
    EXPECT_EQ(untouched.x, 9);
    // Shaders are numbered without wrapping.
    std::vector<std::string> journal;
    RecordingShader shader(journal, "S");
    // The shader address is turned into the index row * 4 + column, so (4, 0) is index 4, the
    // first patch of row 1. (0, 3) gives 12, one past the last patch, and (-1, 0) gives -1; both
    // are refused.
    EXPECT_TRUE(surface.AddPatchShader(4, 0, &shader));  // = patch (0, 1)
    EXPECT_EQ(surface.patch(0, 1)->Shaders.size(), 1u);
    EXPECT_FALSE(surface.AddPatchShader(0, 3, &shader));
    EXPECT_FALSE(surface.AddPatchShader(-1, 0, &shader));
}

TEST(SurfaceGrid, UnusableGridsAndResolutionsAreRefusedAndChangeNothing) {
    TEvaluator2D surface;
    makeGrid(surface, 3, 2, 1, 1);
    struct Case {
        std::int32_t u, v;
        float x, z, sx, sz;
    };
    // The last case has a size that is positive and finite, but 1e-44 divided by 1000 columns
    // underflows to a cell width of 0. The 2048 x 1024 case has counts that are valid one by one
    // and too many patches together.
    const Case refused[] = {
        {0, 2, 0, 0, 1, 1},    {2, 0, 0, 0, 1, 1},       {-1, 2, 0, 0, 1, 1},   {2048, 1024, 0, 0, 1, 1},
        {2, 2, 0, 0, 0, 1},    {2, 2, 0, 0, 1, -1},      {2, 2, kNaN, 0, 1, 1}, {2, 2, 0, 0, kInf, 1},
        {2, 2, 0, 0, 1, kNaN}, {1000, 1, 0, 0, 1e-44f, 1},
    };
    for (const Case& c : refused) {
        // gridProblem is static and returns a description of what is wrong, so a grid can be
        // judged without a surface. SetDimensions must refuse the same arguments and keep the 3 x
        // 2 grid at origin 1.
        EXPECT_FALSE(TEvaluator2D::gridProblem(c.u, c.v, c.x, c.z, c.sx, c.sz).empty()) << c.u << " x " << c.v;
        surface.SetDimensions(c.u, c.v, c.x, c.z, c.sx, c.sz);
        ASSERT_EQ(surface.patchesU(), 3);
        ASSERT_EQ(surface.patchesV(), 2);
        ASSERT_EQ(surface.originX(), 1);
    }
    // Each pair has one bad value, and the U resolution staying at 10 even for (5, -1) shows that
    // a pair is taken or refused as a whole. The accepted range is 1 to 1024.
    for (const auto& [u, v] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{1025, 8}}) {
        surface.SetResolution(u, v);
        EXPECT_EQ(surface.resolutionU(), 10);
    }
    surface.SetResolution(1024, 1);
    EXPECT_EQ(surface.resolutionU(), 1024);
    EXPECT_EQ(surface.resolutionV(), 1);
}

TEST(SurfaceLists, ShaderAndTextureSetListsAreBounded) {
    // The journal and the shaders are declared before the surface and so outlive it: the surface
    // holds plain pointers to shaders it does not own.
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<RecordingShader>> shaders;
    for (int i = 0; i < 65; ++i)
        shaders.push_back(std::make_unique<RecordingShader>(journal, "S"));
    TEvaluator2D surface;
    makeGrid(surface, 2, 2);
    // The default list and each patch list have their own limit of 64, so the same 64 shaders fit
    // in both and the 65th is turned away from each.
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(surface.AddDefaultShader(shaders[i].get()));
        ASSERT_TRUE(surface.AddPatchShader(1, 1, shaders[i].get()));
    }
    EXPECT_FALSE(surface.AddDefaultShader(shaders[64].get()));
    EXPECT_FALSE(surface.AddPatchShader(1, 1, shaders[64].get()));
    EXPECT_FALSE(surface.AddDefaultShader(nullptr));
    EXPECT_EQ(surface.defaultShaders().size(), 64u);
    EXPECT_EQ(surface.patch(1, 1)->Shaders.size(), 64u);

    surface.CreatePatchTexCoordSets(3);
    surface.SetPatchTexCoordSet(2, 1, 2, 3, 4, 5, 6, 7, 8);
    // Only sets 0 to 2 exist. Indices 3 and -1 are ignored, neither growing the list nor writing
    // into a neighbouring set.
    surface.SetPatchTexCoordSet(3, 9, 9, 9, 9, 9, 9, 9, 9);
    surface.SetPatchTexCoordSet(-1, 9, 9, 9, 9, 9, 9, 9, 9);
    ASSERT_EQ(surface.texCoordSets().size(), 3u);
    EXPECT_EQ(surface.texCoordSets()[2].D.t, 8);
    EXPECT_EQ(surface.texCoordSets()[0].B.t, 1);  // the default set: s = v, t = u
    // A count below zero or above the maximum leaves the three existing sets in place.
    surface.CreatePatchTexCoordSets(-1);
    surface.CreatePatchTexCoordSets(TEvaluator2D::kMaxTexCoordSets + 1);
    EXPECT_EQ(surface.texCoordSets().size(), 3u);
}

TEST(SurfaceLists, FreedShadersAndBoundObjectsAreForgotten) {
    std::vector<std::string> journal;
    auto kept = std::make_unique<RecordingShader>(journal, "kept");
    auto freed = std::make_unique<RecordingShader>(journal, "freed");
    TEvaluator2D surface;
    makeGrid(surface, 2, 1);
    // One shader is put in the default list and in two patches, because its destruction has to
    // clear every place that refers to it.
    surface.AddDefaultShader(freed.get());
    surface.AddDefaultShader(kept.get());
    surface.AddPatchShader(0, 0, freed.get());
    surface.AddPatchShader(1, 0, freed.get());
    auto first = std::make_unique<CountingObj>();
    auto second = std::make_unique<CountingObj>();
    first->Position = {0.5f, 0, 0.5f};
    second->Position = {1.5f, 0, 0.5f};
    first->BRad = second->BRad = 0.25f;  // each within its own patch
    surface.BindToPatches(first.get());
    surface.BindToPatches(second.get());

    // Nothing is called on the surface here: the destructors alone must make it drop its pointers,
    // or the lists would dangle.
    freed.reset();
    first.reset();
    ASSERT_EQ(surface.defaultShaders().size(), 1u);
    EXPECT_EQ(surface.defaultShaders()[0], kept.get());
    EXPECT_TRUE(surface.patch(0, 0)->Shaders.empty());
    EXPECT_TRUE(surface.patch(1, 0)->Shaders.empty());
    ASSERT_EQ(surface.boundObjects().size(), 1u);
    EXPECT_EQ(surface.boundObjects()[0], second.get());
    EXPECT_TRUE(surface.patch(0, 0)->Objects.empty());
    // The one left moved down to position 0 in the patches that hold it.
    EXPECT_EQ(surface.patch(1, 0)->Objects, std::vector<std::int32_t>{0});
}

TEST(SurfaceBinding, BindingMeasuresFromTheGridOriginAndKeepsOnlyTheLatestPlace) {
    TEvaluator2D root;
    makeExampleRoot(root);
    scene::TObj parent;
    // Binding detaches the object from its parent without deleting it, so from then on the test
    // owns it and deletes it at the end, while the surface still exists.
    auto* obj = new CountingObj;  // owned by parent until bound
    parent.AddChild(obj);
    obj->Position = {-45, 0, -45};  // the middle of patch (0, 0)
    obj->BRad = 1;
    // Measured from the grid's origin, (-45 + 50) / 10 is 0.5, which falls in column 0 and row 0.
    // Without subtracting the origin the address would be negative.
    root.BindToPatches(obj);
    EXPECT_EQ(obj->GetParent(), nullptr);
    EXPECT_EQ(parent.GetChildren(), 0);
    // Scans row by row with the column running fastest, so the expected lists below must be
    // written in that order.
    const auto holders = [&root] {
        std::vector<std::pair<int, int>> found;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                if (!root.patch(c, r)->Objects.empty()) found.emplace_back(c, r);
        return found;
    };
    EXPECT_EQ(holders(), (std::vector<std::pair<int, int>>{{0, 0}}));

    // Across the corner of four patches, then bound again somewhere else.
    obj->Position = {0, 0, 0};
    // A radius of 1 around (0, 0) covers -1 to 1, which is 4.9 to 5.1 in cells, hence columns and
    // rows 4 and 5. Patch (0, 0) is gone from the list because binding again removes the old
    // places first.
    root.BindToPatches(obj);
    EXPECT_EQ(holders(), (std::vector<std::pair<int, int>>{{4, 4}, {5, 4}, {4, 5}, {5, 5}}));
    obj->Position = {45, 0, -45};
    obj->Scale = {1, 3, 1};  // the largest scale factor widens the reach: 3 across patch (9, 0)
    // The reach is 1 * 3, so x covers 42 to 48, or 9.2 to 9.8 in cells, and stays within column 9.
    root.BindToPatches(obj);
    EXPECT_EQ(holders(), (std::vector<std::pair<int, int>>{{9, 0}}));
    EXPECT_EQ(root.boundObjects().size(), 1u);
    // Past the grid's edge the range wraps to the other side.
    obj->Scale = {1, 1, 1};
    obj->BRad = 6;
    // x covers 39 to 51, or 8.9 to 10.1 in cells: columns 8, 9 and 10, where 10 wraps to 0. z
    // covers -51 to -39, or -0.1 to 1.1, which are rows -1, 0 and 1 with -1 wrapping to 9.
    root.BindToPatches(obj);
    EXPECT_EQ(holders(), (std::vector<std::pair<int, int>>{
                             {0, 0}, {8, 0}, {9, 0}, {0, 1}, {8, 1}, {9, 1}, {0, 9}, {8, 9}, {9, 9}}));
    // Larger than the grid: every patch once.
    obj->BRad = 1e30f;
    root.BindToPatches(obj);
    EXPECT_EQ(holders().size(), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(root.patches()[static_cast<std::size_t>(i)].Objects.size(), 1u);
    // Positions that are no numbers bind to nothing.
    obj->Position = {kNaN, 0, 0};
    // The previous places are removed even though no new one is found, so the object is left in no
    // patch.
    root.BindToPatches(obj);
    EXPECT_TRUE(holders().empty());
    delete obj;
}

// Binding takes an object away from its parent and puts it under the surface's care, which would
// make a loop if the object were the surface itself or something above it. The refusal also leaves
// the parent link untouched.
TEST(SurfaceBinding, TheSurfaceAndItsAncestorsCannotBeBoundToIt) {
    scene::TObj top;
    auto* surface = new TEvaluator2D;
    top.AddChild(surface);
    makeGrid(*surface, 2, 2);
    surface->BindToPatches(surface);
    surface->BindToPatches(&top);
    surface->BindToPatches(nullptr);
    EXPECT_TRUE(surface->boundObjects().empty());
    EXPECT_EQ(surface->GetParent(), &top);
}

TEST(SurfaceMesh, BuildMeshMakesUpwardTrianglesOverEveryPatch) {
    TEvaluator2D surface;
    makeGrid(surface, 3, 2, -1, -1);
    surface.SetResolution(2, 3);
    surface.SetPatchVert(1, 1, 1, 1, {0.5f, 2, 0.5f});
    surface.BuildMesh();
    const TMesh& mesh = *surface.GetMesh();
    // 3 x 2 patches, each split into 2 x 3 cells of two triangles, make 72 triangles.
    EXPECT_EQ(mesh.GetTriNum(), 3 * 2 * 2 * 3 * 2);
    EXPECT_EQ(mesh.GetVertNum(), (3 * 2 + 1) * (2 * 3 + 1));  // shared vertices merged
    // The transformed vertices and the triangle bounds run parallel to the vertex and triangle
    // lists, so their sizes must agree once the mesh is built.
    EXPECT_EQ(mesh.transformed().size(), static_cast<std::size_t>(mesh.GetVertNum()));
    EXPECT_EQ(mesh.triMin().size(), static_cast<std::size_t>(mesh.GetTriNum()));
    for (const math::TTriIndices& t : mesh.triangles()) {
        // An upward normal depends on the order of the three indices, so this checks the winding
        // of each triangle.
        const TVec3f n = math::TriNormal(mesh.vertices()[t[0]], mesh.vertices()[t[1]], mesh.vertices()[t[2]]);
        ASSERT_GT(n.y, 0);
    }
    // Every vertex lies on the surface, the bump's too.
    float top = 0;
    for (const TVec3f& v : mesh.vertices()) {
        ASSERT_NEAR(v.y, surface.evaluate(v.x, v.z).y, 1e-6) << v.x << ", " << v.z;
        top = std::max(top, v.y);
    }
    // The bump is 0.5 high at the middle of patch (1, 1), but no vertex lies there: three steps in
    // v sample 1/3 and 2/3, where the centre weight is 4/9. The highest vertex is 2 * 1/2 * 4/9,
    // about 0.44.
    EXPECT_GT(top, 0.4f);
    // A patch outside the grid adds nothing.
    surface.AddPatchToMesh(3, 0);
    EXPECT_EQ(surface.GetMesh()->GetTriNum(), 3 * 2 * 2 * 3 * 2);
}

TEST(SurfaceFlatEdges, EdgeFlagsNameTheFlatOrMissingNeighbours) {
    TEvaluator2D surface;
    makeGrid(surface, 3, 3);
    surface.setPatchFlags(1, 0, true, true);  // below the middle
    surface.setPatchFlags(2, 1, true, true);  // right of the middle
    surface.SetFlatPatchEdges(0, 0, 2, 2);
    EXPECT_EQ(surface.patch(1, 1)->EdgeFlags, kEdgeLowZ | kEdgeHighX);
    // Two of these edges lie on the border of the grid, where a missing neighbour counts as flat;
    // the third faces the flat patch (1, 0).
    EXPECT_EQ(surface.patch(0, 0)->EdgeFlags, kEdgeLowZ | kEdgeHighX | kEdgeLowX);
    EXPECT_EQ(surface.patch(2, 2)->EdgeFlags, kEdgeHighX | kEdgeHighZ | kEdgeLowZ);
    // An empty or outside rectangle touches nothing.
    surface.setPatchFlags(1, 2, true, true);
    surface.SetFlatPatchEdges(2, 2, 1, 1);
    surface.SetFlatPatchEdges(-5, -5, -1, -1);
    EXPECT_EQ(surface.patch(1, 1)->EdgeFlags, kEdgeLowZ | kEdgeHighX);
    surface.SetFlatPatchEdges(-100, -100, 100, 100);
    EXPECT_EQ(surface.patch(1, 1)->EdgeFlags, kEdgeLowZ | kEdgeHighX | kEdgeHighZ);
}

// ---- the stream record ------------------------------------------------------------------------

TEST(SurfaceRecord, ARecordReadsBackIntoTheSameSurface) {
    TEvaluator2D original;
    original.SetOptions({false, true, false, GL_LINE});
    original.SetDimensions(3, 2, -1.5f, 4, 6, 3);
    original.SetResolution(5, 7);
    original.SetPatchVert(2, 1, 1, 2, {1.5f, 3.25f, 6});
    original.CreatePatchTexCoordSets(2);
    original.SetPatchTexCoordSet(1, 0.5f, 0.25f, 1, 2, 3, 4, 5, 6);
    original.SetPatchTexCoord(2, 1, 1);
    original.setPatchFlags(0, 1, true, false);
    original.SetFlatPatchEdges(0, 1, 0, 1);
    original.SetBoundings();
    const std::string record = recordOf(original);
    // 3 x 2 patches have 7 x 5 points: 52 + 420 + 138 + 64 = 674 bytes.
    EXPECT_EQ(record.size(), 52u + 12 * 7 * 5 + 23 * 6 + 32 * 2);

    TEvaluator2D copy;
    core::ByteReader in(record);
    copy.ReadFromStream(in);
    // The reader must stop exactly at the end of the record, so that whatever follows it in a
    // longer stream can be read next.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(recordOf(copy), record);
    EXPECT_FALSE(copy.options().normalsUp);
    EXPECT_EQ(copy.options().meshMode, GL_LINE);
    EXPECT_EQ(copy.resolutionV(), 7);
    EXPECT_FLOAT_EQ(copy.cellX(), 2);
    EXPECT_FALSE(copy.patch(0, 1)->Visible);
    EXPECT_EQ(copy.patch(2, 1)->TexCoordSet, 1);
    EXPECT_TRUE(copy.patch(1, 1)->Dirty);
    EXPECT_FLOAT_EQ(copy.BRad, std::sqrt(45.0f) / 2);
}

// No points and no patches are written, but the one default texture coordinate set is, hence 52 +
// 32. Reading such a record replaces the target's 2 x 2 grid with an empty one, on which
// evaluation still gives height 0.
TEST(SurfaceRecord, AnEmptySurfaceWritesAndReadsAnEmptyGrid) {
    TEvaluator2D empty;
    const std::string record = recordOf(empty);
    EXPECT_EQ(record.size(), 52u + 32);
    TEvaluator2D copy;
    makeGrid(copy, 2, 2);
    core::ByteReader in(record);
    copy.ReadFromStream(in);
    EXPECT_TRUE(copy.patches().empty());
    EXPECT_EQ(copy.evaluate(0.5f, 0.5f).y, 0);
    EXPECT_EQ(copy.resolutionU(), 10);
}

// Cuts the record after every possible number of bytes. The target has another size and origin
// than the record, so even a partly applied read would change its bytes; ReadFromStream must
// therefore have the whole record before it alters anything.
TEST(SurfaceRecord, EveryTruncationIsRefusedAndLeavesTheSurfaceAlone) {
    TEvaluator2D original;
    makeGrid(original, 2, 1);
    const std::string record = recordOf(original);
    TEvaluator2D target;
    makeGrid(target, 1, 3, 7, 7);
    const std::string before = recordOf(target);
    for (std::size_t length = 0; length < record.size(); ++length) {
        core::ByteReader in(std::string_view(record).substr(0, length), "surface");
        EXPECT_THROW(target.ReadFromStream(in), core::StreamError) << length;
        ASSERT_EQ(recordOf(target), before) << length;
    }
}

TEST(SurfaceRecord, RecordsWithUnusableCountsAreRefusedBeforeAnythingIsAllocated) {
    TEvaluator2D original;
    makeGrid(original, 2, 1);
    const std::string good = recordOf(original);
    // Overwrites sizeof value bytes at the given offset in a copy of the good record. The type of
    // the argument decides how many bytes change and how they are read back, which is why the
    // counts are spelled as int32_t and the sizes as float.
    const auto patched = [&good](std::size_t offset, auto value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Matching part of the message makes sure that a record is refused for its own reason. With 1
    // << 30 columns, 2 * U + 1 no longer fits in 32 bits, so the count must be checked before
    // sizes are computed. 400000 rows of 2 patches pass the count limit but need far more bytes
    // than the record has.
    const Case cases[] = {
        {"zero columns", patched(8, std::int32_t{0}), "has no patch"},
        {"negative rows", patched(12, std::int32_t{-3}), "has no patch"},
        {"huge grid", patched(8, std::int32_t{1 << 30}), "more than"},
        {"huge grid that would fit", patched(12, std::int32_t{400000}), "needs"},
        {"zero size", patched(24, 0.0f), "not positive"},
        {"negative size", patched(28, -2.0f), "not positive"},
        {"infinite origin", patched(16, kInf), "not finite"},
        {"zero resolution", patched(32, std::int32_t{0}), "resolution"},
        {"huge resolution", patched(36, std::int32_t{5000}), "resolution"},
        {"negative set count", patched(48, std::int32_t{-1}), "set count"},
        {"set count past the end", patched(48, std::int32_t{1000}), "needs"},
    };
    for (const Case& c : cases) {
        TEvaluator2D target;
        core::ByteReader in(c.bytes, "surface");
        // Another exception type would escape the handler and fail the test, so refusals have to
        // be StreamError.
        try {
            target.ReadFromStream(in);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const core::StreamError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_TRUE(target.patches().empty()) << c.what;
    }
    // The 52 header bytes alone are enough to work out the length of the whole record, here 52 +
    // 15 * 12 + 2 * 23 + 32 = 310.
    EXPECT_EQ(TEvaluator2D::recordSize(good.substr(0, 52)), good.size());
    EXPECT_THROW(TEvaluator2D::recordSize(patched(8, std::int32_t{-1}).substr(0, 52)), core::StreamError);
}

}  // namespace
}  // namespace kx::mesh
