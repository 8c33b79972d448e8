/*
 * Exercises TObj without a GL context: registry slots, transforms, the object tree, destruction,
 * collision, copying, the stream record and loading a mesh from an object file. World matrices and
 * collision data are not refreshed by a move, so tests call UpdateGlobalMatrix or PrepareCollision
 * after placing objects and before reading results. A parent deletes the children in its table,
 * which is why many children are created with a bare new and freed by hand only after being
 * unlinked. The registry and the renderer state are shared by all tests.
 */
#include "scene/obj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "math/rotation.h"
#include "mesh/mesh_fixtures.h"
#include "scene/object_registry.h"
#include "scene/renderer_state.h"

namespace kx::scene {
namespace {

constexpr float kEps = 1e-5f;

void expectVec(const TVec3f& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, kEps);
    EXPECT_NEAR(v.y, y, kEps);
    EXPECT_NEAR(v.z, z, kEps);
}

TEST(ObjectRegistry, ANewObjectTakesTheFirstEmptySlot) {
    auto a = std::make_unique<TObj>();
    auto b = std::make_unique<TObj>();
    auto c = std::make_unique<TObj>();
    const std::int32_t second = b->Index();
    EXPECT_EQ(GetObj(a->Index()), a.get());
    // Neighbouring indexes require the slot after b to be empty as well, so objects left alive
    // elsewhere can upset this.
    EXPECT_EQ(c->Index(), second + 1);
    b.reset();
    EXPECT_EQ(GetObj(second), nullptr);
    auto d = std::make_unique<TObj>();
    EXPECT_EQ(d->Index(), second);
    // Indexes start at 1; 0 and anything past the end give null instead of failing.
    EXPECT_EQ(GetObj(0), nullptr);
    EXPECT_EQ(GetObj(objectRegistry().size() + 1), nullptr);
}

TEST(ObjDefaults, AsSpecifiedAndNamesAreCut) {
    TObj obj;
    EXPECT_EQ(obj.GetName(), "Obj");
    expectVec(obj.Scale, 1, 1, 1);
    EXPECT_TRUE(obj.Visible);
    EXPECT_TRUE(obj.FrustumCull);
    const TShadowState shadow = obj.GetShadowState();
    EXPECT_EQ(shadow.ShadowMode, 0);
    EXPECT_EQ(shadow.CullShadow, 1);
    EXPECT_EQ(shadow.ShadowFlag, 1);
    // A composed matrix has 1 here. The 0 shows that GlobalMatrix holds nothing usable until it is
    // first computed.
    EXPECT_EQ(obj.GlobalMatrix[15], 0);
    // 63 characters is also the longest name the stream record accepts; see
    // MalformedRecordsChangeNothing.
    obj.SetName(std::string(70, 'x'));
    EXPECT_EQ(obj.GetName(), std::string(63, 'x'));
    // Three different values, so that a swapped flag and cull argument would show.
    obj.SetShadowState(2, 0, 3);  // mode, flag, cull
    EXPECT_EQ(obj.ShadowFlag, 0);
    EXPECT_EQ(obj.CullShadow, 3);
}

TEST(ObjTransform, RotateCoordTurnsAboutTheObjectsOwnAxes) {
    TObj obj;
    // A quarter turn about X carries the Y axis (0,1,0) to (0,0,1).
    obj.RotateCoord(90, 0, 0);
    expectVec(obj.GetAxis(1), 0, 0, 1);
    // Own axes: after turning about X, a turn about Y goes about the new Y, which is world Z.
    obj.RotateCoord(0, 90, 0);
    // A turn about the world's Y instead would have taken the X axis to (0,0,-1).
    expectVec(obj.GetAxis(0), 0, 1, 0);
    float ax = 0, ay = 0, az = 0;
    obj.SetCoordAngle(0, 0, 30);
    obj.GetCoordAngle(ax, ay, az);
    EXPECT_NEAR(az, 30, 1e-3);
}

// Parent at (10, 0, 0) turned 90 degrees about Z and scaled 2; child at (1, 0, 0) scaled 3.
struct Pair {
    std::unique_ptr<TObj> parent = std::make_unique<TObj>();
    // Deleted by the parent, which owns it after AddChild.
    TObj* child = new TObj;

    Pair() {
        parent->SetPos(10, 0, 0);
        parent->SetCoordAngle(0, 0, 90);
        parent->SetScale(2, 2, 2);
        child->SetPos(1, 0, 0);
        child->SetScale(3, 1, 1);
        parent->AddChild(child);
    }
};

TEST(ObjTransform, GlobalMatricesComposeDownTheHierarchy) {
    Pair pair;
    UpdateGlobalMatrix(*pair.parent);
    // The child's origin: parent * (1, 0, 0) = (10, 0, 0) + rotZ90(2 * (1, 0, 0)) = (10, 2, 0).
    expectVec({pair.child->GlobalMatrix[12], pair.child->GlobalMatrix[13], pair.child->GlobalMatrix[14]}, 10, 2, 0);
    // The child's X axis: rotZ90 * 2 * 3 * (1, 0, 0) = (0, 6, 0).
    expectVec(pair.child->GetAxis(0), 1, 0, 0);
    // These entries carry the parent's turn and both scales, whereas GetAxis above reads the
    // child's own rotation and stays (1,0,0).
    expectVec({pair.child->GlobalMatrix[0], pair.child->GlobalMatrix[1], pair.child->GlobalMatrix[2]}, 0, 6, 0);
    // The parent's 2 times the child's 3; the child's factors of 1 on Y and Z do not lower it.
    EXPECT_FLOAT_EQ(pair.child->GlobalScale, 6);

    // Moving the parent leaves the child's matrix out of date until the next call recomputes it
    // through the parent. The 5 is not doubled, since a parent's scale does not apply to its own
    // position.
    pair.parent->Move(0, 0, 5);
    pair.child->PrepareCollision();  // the chain only, without OpenGL
    expectVec({pair.child->GlobalMatrix[12], pair.child->GlobalMatrix[13], pair.child->GlobalMatrix[14]}, 10, 2, 5);
    // In the parent's space the point is (1,1,0); scaled by 2 it is (2,2,0), turned (-2,2,0), and
    // moved by (10,0,5) it ends at (8,2,5).
    TVec3f p = {0, 1, 0};
    pair.child->Transform(p);
    expectVec(p, 8, 2, 5);  // the child's Y axis is the parent's, turned to -X and scaled 2
}

TEST(ObjTransform, PrepareCollisionMovesTheMeshIntoWorldSpace) {
    Pair pair;
    pair.child->SetMesh(mesh::testing::cube(0.5f));
    pair.child->PrepareCollision();
    // Receives the height along world z at the given x and y, despite its name.
    float y = 0;
    // The child's cube spans x 10 +- 1 (Y scale 1 * parent 2), y 2 +- 3 and z +- 1.
    ASSERT_TRUE(pair.child->GetMesh()->GetZ(y, 10.5f, 2.5f));
    // The top or the bottom face may be found first, so the sign is left open.
    EXPECT_FLOAT_EQ(std::fabs(y), 1);
    // x = 11.5 lies beyond the cube's edge at 11.
    EXPECT_FALSE(pair.child->GetMesh()->GetZ(y, 11.5f, 2));
}

// ---- hierarchy --------------------------------------------------------------------------------

TEST(ObjHierarchy, AddChildRefusesSelfDescendantsAndAncestors) {
    auto root = std::make_unique<TObj>();
    auto* mid = new TObj;
    auto* leaf = new TObj;
    root->AddChild(mid);
    mid->AddChild(leaf);
    root->AddChild(root.get());
    root->AddChild(leaf);      // a descendant already
    leaf->AddChild(root.get());  // an ancestor: a cycle
    mid->AddChild(root.get());
    // Each refused call leaves the tree as it was, so only the two links made at the start remain.
    EXPECT_EQ(root->GetChildren(), 1);
    EXPECT_EQ(leaf->GetChildren(), 0);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(leaf->GetParent(), mid);
    // leaf is a grandchild of root, so IsChild looks deeper than the direct children.
    EXPECT_TRUE(root->IsChild(leaf));
    EXPECT_FALSE(leaf->IsChild(root.get()));
    // The same refusals for SetChild, and a negative index.
    leaf->SetChild(0, root.get());
    root->SetChild(3, leaf);
    mid->SetChild(-1, new TObj);  // refused: the new object stays on its own
    EXPECT_EQ(leaf->GetChildren(), 0);
    // The refusal comes before the table grows: asking for entry 3 has added no empty entries.
    EXPECT_EQ(root->GetChildren(), 1);
    EXPECT_EQ(mid->GetChildren(), 1);
    delete GetObj(objectRegistry().size());
}

TEST(ObjHierarchy, SetChildGrowsTheTableWithEmptyEntries) {
    TObj parent;
    parent.AddChild(new TObj);
    parent.AddChild(new TObj);
    auto* c = new TObj;
    parent.SetChild(5, c);
    // GetChildren gives the length of the table, empty entries included: three objects, six
    // entries.
    EXPECT_EQ(parent.GetChildren(), 6);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(parent.GetChild(i), nullptr);
    EXPECT_EQ(parent.GetChild(5), c);
    EXPECT_EQ(parent.GetChild(6), nullptr);
    EXPECT_EQ(parent.GetChild(-1), nullptr);
    // Replacing an entry unlinks the child that was there.
    TObj* first = parent.GetChild(0);
    auto* replacement = new TObj;
    parent.SetChild(0, replacement);
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(replacement->GetParent(), &parent);
    // The unlinked child no longer has an owner, so the test frees it.
    delete first;
}

TEST(ObjHierarchy, RemoveChildClosesTheGapAndChildByNameIsExact) {
    TObj parent;
    auto* c = new TObj;
    c->SetName("Wheel");
    parent.SetChild(0, c);
    parent.SetChild(1, nullptr);
    parent.SetChild(2, c);  // a child already: refused, so no object is ever entered twice
    EXPECT_EQ(parent.GetChildren(), 2);
    // The table now holds Wheel, an empty entry and the new object.
    parent.AddChild(new TObj);
    EXPECT_EQ(parent.GetChildByName("Wheel"), c);
    EXPECT_EQ(parent.GetChildByName("WHEEL"), nullptr);
    parent.RemoveChild(c);
    EXPECT_EQ(parent.GetChildByName("Wheel"), nullptr);
    EXPECT_EQ(c->GetParent(), nullptr);
    // Only the removed child's entry goes. The count still includes the empty one, and the name
    // search above had to step over it.
    EXPECT_EQ(parent.GetChildren(), 2);
    EXPECT_EQ(parent.GetChild(0), nullptr);  // the empty entry moved up
    // Gives c an owner again after its removal from parent.
    auto grand = std::make_unique<TObj>();
    grand->AddChild(c);
    auto* deeper = new TObj;
    deeper->SetName("Hub");
    c->AddChild(deeper);
    EXPECT_EQ(grand->GetChildByName("Hub"), nullptr);  // direct children only
}

TEST(ObjHierarchy, FormerChildrenOfADestroyedParentHaveNoParent) {
    auto parent = std::make_unique<TObj>();
    auto a = std::make_unique<TObj>();
    auto b = std::make_unique<TObj>();
    parent->AddChild(a.get());
    parent->AddChild(b.get());
    // Empties the table without touching the children, so parent will not delete objects that a
    // and b own.
    parent->RemoveChildrenTbl();
    EXPECT_EQ(parent->GetChildren(), 0);
    EXPECT_EQ(a->GetParent(), parent.get());  // kept, as before
    // IsChild follows the tables, not the children's parent pointers, so the two disagree here.
    EXPECT_FALSE(parent->IsChild(a.get()));
    parent->AddChild(a.get());  // a former child may come back
    EXPECT_EQ(parent->GetChildren(), 1);
    // Needed again before the reset: with a still in the table, parent would delete it and the
    // unique_ptr would delete it a second time.
    parent->RemoveChildrenTbl();
    parent.reset();
    // Neither object is in the table any more, yet the dying parent still clears the pointers that
    // lead to it.
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
    // A stale parent pointer would be followed here, into freed memory.
    UpdateGlobalMatrix(*b);  // no parent to reach
    b->PrepareCollision();
}

TEST(ObjHierarchy, AddChildTakesTheChildFromItsParentAndOffTheShownList) {
    auto a = std::make_unique<TObj>();
    auto b = std::make_unique<TObj>();
    auto* c = new TObj;
    ShowObj(c);
    EXPECT_TRUE(rendererState().shown.contains(c));
    a->AddChild(c);
    EXPECT_FALSE(rendererState().shown.contains(c));
    // No error and no effect, because c now has a parent.
    ShowObj(c);  // children are never shown
    EXPECT_FALSE(rendererState().shown.contains(c));
    // The move has to take c out of a's table too; listed in both, it would be deleted twice.
    b->AddChild(c);
    EXPECT_EQ(a->GetChildren(), 0);
    EXPECT_EQ(c->GetParent(), b.get());
}

// ---- destruction ------------------------------------------------------------------------------

// A tree: root with children a, b; a with child a1. Every order of destroying them leaves no
// dangling link (AddressSanitizer checks the rest).
TEST(ObjDestruction, AnyOrderLeavesNoDanglingLinks) {
    // Indexes into refs: 0 is root, 1 is a, 2 is b and 3 is a1. Children come before their
    // parents, and root comes last and takes whatever is still alive with it.
    const std::vector<std::vector<int>> orders = {{0}, {1, 0}, {3, 1, 2, 0}, {2, 3, 0}, {3, 0}};
    for (const auto& order : orders) {
        // Handles rather than pointers: liveObject gives null once the object is gone, so the dead
        // can be asked about.
        std::vector<core::ObjectRef> refs;
        auto* root = new TObj;
        auto* a = new TObj;
        auto* b = new TObj;
        auto* a1 = new TObj;
        root->AddChild(a);
        root->AddChild(b);
        a->AddChild(a1);
        // Grows the table from two entries to four, so that destroying root has to cope with null
        // children.
        root->SetChild(3, nullptr);  // empty entries in the table
        ShowObj(root);
        // The renderer's global state also points at objects, and their destruction has to clear
        // those pointers.
        rendererState().boundView = b;
        rendererState().boundLights[2] = a1;
        for (TObj* o : {root, a, b, a1})
            refs.push_back(o->ref());
        for (const int victim : order)
            if (auto* o = static_cast<TObj*>(core::liveObject(refs[static_cast<std::size_t>(victim)]))) delete o;
        for (const core::ObjectRef ref : refs)
            EXPECT_EQ(core::liveObject(ref), nullptr);
        EXPECT_FALSE(rendererState().shown.contains(root));
        EXPECT_EQ(rendererState().boundView, nullptr);
        EXPECT_EQ(rendererState().boundLights[2], nullptr);
    }
}

TEST(ObjDestruction, ChildDestroyedFirstLeavesItsParentsTable) {
    TObj parent;
    auto* child = new TObj;
    parent.AddChild(child);
    parent.AddChild(new TObj);
    delete child;
    // The destroyed child removed its own entry. Left in place, it would be deleted again when
    // parent goes out of scope.
    EXPECT_EQ(parent.GetChildren(), 1);
}

TEST(ObjDestruction, AMeshFreedOnItsOwnLeavesTheObjectWithoutOne) {
    TObj obj;
    obj.SetMesh(mesh::testing::cube());
    // Bypasses the object on purpose: it has to notice that its mesh is gone, not keep a dangling
    // pointer.
    delete obj.GetMesh();
    EXPECT_EQ(obj.GetMesh(), nullptr);
    // Both calls have to manage without a mesh; the line test then reports no hit.
    obj.PrepareCollision();
    TVec3f p{};
    EXPECT_FALSE(obj.LineCollision({0, 0, -5}, {0, 0, 5}, p));
}

// ---- collision --------------------------------------------------------------------------------

TEST(ObjCollision, SpheresThatOnlyTouchDoNotCollide) {
    TObj a, b;
    a.BRad = b.BRad = 1;
    b.SetPos(2, 0, 0);
    a.PrepareCollision();
    b.PrepareCollision();
    // The centres are 2 apart and the radii add up to 2. The comparison is strict, so equality is
    // a miss.
    EXPECT_FALSE(a.SphereCollision(&b));
    b.SetPos(1.999f, 0, 0);
    // Only b moved, so only b needs preparing again.
    b.PrepareCollision();
    EXPECT_TRUE(a.SphereCollision(&b));
    EXPECT_FALSE(a.SphereCollision(nullptr));
}

TEST(ObjCollision, WithoutMeshesThePointIsTheWorldCentre) {
    TObj a, b;
    a.BRad = b.BRad = 1;
    a.Cent = {0.5f, 0, 0};
    a.SetPos(3, 4, 5);
    b.SetPos(3, 4, 5);
    a.PrepareCollision();
    b.PrepareCollision();
    TVec3f p{};
    // Without meshes the spheres alone decide, and the point is a's Cent moved by its position:
    // (0.5,0,0) + (3,4,5).
    ASSERT_TRUE(a.Collision(&b, p));
    expectVec(p, 3.5f, 4, 5);
    EXPECT_TRUE(a.QuickCollision(&b));
    a.SetMesh(mesh::testing::cube(0.25f));
    a.PrepareCollision();
    // With a mesh on one side only there is still a hit, but the point changes meaning: it is in
    // the mesh's own coordinates, not in the world's.
    ASSERT_TRUE(a.Collision(&b, p));
    expectVec(p, -0.25f, -0.25f, -0.25f);  // the first vertex, untransformed
}

TEST(ObjCollision, MeshTestsOnWorldSpaceData) {
    TObj a, b;
    a.SetMesh(mesh::testing::cube());
    b.SetMesh(mesh::testing::cube());
    // The cubes reach 1 from their centres along each axis, so their corners are about 1.73 away
    // and 1.8 encloses them.
    a.BRad = b.BRad = 1.8f;
    b.SetPos(1.5f, 0.2f, 0.1f);
    a.PrepareCollision();
    b.PrepareCollision();
    TVec3f p{};
    EXPECT_TRUE(a.QuickCollision(&b));
    EXPECT_TRUE(a.Collision(&b, p));
    // The line enters b at x = 0.5 and leaves at 2.5. The reported point is not necessarily the
    // one nearest to the start.
    ASSERT_TRUE(b.LineCollision({-5, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, p));
    EXPECT_NEAR(p.x, 2.5f, kEps);  // the first triangle in index order: the +x face
    b.SetPos(2.5f, 0, 0);
    b.PrepareCollision();
    // The centres are 2.5 apart, below the radius sum of 3.6, but the cubes end at 1 and begin at
    // 1.5. With meshes, QuickCollision therefore tests more than the spheres.
    EXPECT_TRUE(a.SphereCollision(&b));
    EXPECT_FALSE(a.QuickCollision(&b));
}

// ---- copy -------------------------------------------------------------------------------------

TEST(ObjCopyTest, CopiesStateMovesChildrenAndClonesTheMesh) {
    TObj top;
    auto* src = new TObj;
    top.AddChild(src);
    src->SetPos(1, 2, 3);
    src->SetName("Source");
    src->Tag = 9;
    src->Data = 77;
    src->ShadowMode = 2;
    src->SetMesh(mesh::testing::cube());
    auto* kid = new TObj;
    src->AddChild(kid);
    auto dst = std::make_unique<TObj>();
    auto* old = new TObj;
    dst->AddChild(old);
    // The first flag moves the children, the second clones the mesh. The target's previous child
    // is unlinked, not deleted, hence the delete of old at the end.
    ObjCopy(src, dst.get(), true, true);
    EXPECT_EQ(dst->GetName(), "Source");
    EXPECT_EQ(dst->Tag, 9);
    EXPECT_EQ(dst->Data, 0u);  // not copied
    EXPECT_EQ(dst->ShadowMode, 2);
    expectVec(dst->Position, 1, 2, 3);
    EXPECT_EQ(kid->GetParent(), dst.get());
    EXPECT_EQ(src->GetChildren(), 0);
    // The copy also takes the source's place in the tree by becoming a child of the same parent.
    EXPECT_EQ(dst->GetParent(), &top);
    ASSERT_NE(dst->GetMesh(), nullptr);
    // Each object gets a mesh of its own, so destroying one does not affect the other.
    EXPECT_NE(dst->GetMesh(), src->GetMesh());
    EXPECT_EQ(dst->GetMesh()->GetTriNum(), 12);
    // Moving the children into an object of the source's own subtree is refused (a cycle).
    ObjCopy(dst.get(), kid, true, false);
    EXPECT_EQ(kid->GetChildren(), 0);
    EXPECT_EQ(kid->GetParent(), dst.get());
    ObjCopy(src, src, true, true);  // itself: nothing
    // Without the release, both top and the unique_ptr would delete dst.
    dst.release();  // owned by top now
    delete old;
}

// ---- stream record ----------------------------------------------------------------------------

std::string basicInfoOf(const TObj& obj) {
    // Also serves as a snapshot: comparing two records compares all the fields they store at once.
    core::ByteWriter out;
    obj.WriteBasicInfo(out);
    return out.take();
}

TEST(ObjStream, BasicRecordLayout) {
    TObj obj;
    obj.SetPos(7.4f, 14.9f, -31.6f);
    obj.Min = {-0.809f, -0.809f, -0.809f};
    obj.Max = {0.809f, 0.809f, 0.809f};
    obj.BRad = 0.866f;
    obj.SetName("Dodecahedron");
    const std::string record = basicInfoOf(obj);
    ASSERT_EQ(record.size(), TObj::kBasicInfoSize);
    // The record opens with the position's x as the raw bytes of a float.
    const float x = 7.4f;
    EXPECT_EQ(std::memcmp(record.data(), &x, 4), 0);
    EXPECT_EQ(record[128], 0);  // transparency
    EXPECT_EQ(record[129], 1);  // visible
    EXPECT_EQ(record[130], 1);  // frustum culled
    // The explicit length is needed because the leading zero byte would otherwise end the literal.
    EXPECT_EQ(record.substr(131, 3), std::string("\0\1\1", 3));
    // The name follows its length byte, so this 12 is the length of Dodecahedron.
    EXPECT_EQ(record[134], 12);
    EXPECT_EQ(record.substr(135, 12), "Dodecahedron");
    TObj copy;
    core::ByteReader in(record);
    copy.ReadBasicInfo(in);
    EXPECT_EQ(basicInfoOf(copy), record);
}

TEST(ObjStream, MalformedRecordsChangeNothing) {
    TObj source;
    // Differs from the target in position and transparency, so a partly applied record would show.
    source.SetPos(1, 2, 3);
    source.Transparency = 2;
    const std::string record = basicInfoOf(source);
    TObj target;
    target.SetName("Kept");
    const std::string before = basicInfoOf(target);
    // Cuts the record at each possible length. The target has to stay unchanged after every
    // failure, so nothing may be stored before the whole record has proved readable.
    for (std::size_t length = 0; length < record.size(); ++length) {
        core::ByteReader in(std::string_view(record).substr(0, length));
        EXPECT_THROW(target.ReadBasicInfo(in), core::StreamError);
        ASSERT_EQ(basicInfoOf(target), before) << length;
    }
    std::string longName = record;
    // Byte 134 is the name length, and 64 is one more than a name may have. The record is
    // otherwise complete, so only this value can cause the refusal.
    longName[134] = 64;
    core::ByteReader in(longName);
    EXPECT_THROW(target.ReadBasicInfo(in), core::StreamError);
    EXPECT_EQ(basicInfoOf(target), before);
}

TEST(ObjStream, ReadingAShadowCastersRecordBuildsItsMeshsShadowInfo) {
    TObj source;
    source.ShadowMode = 1;
    TObj target;
    // The mesh is attached before the record is read, since reading a non-zero shadow mode
    // prepares the mesh the object has at that moment.
    target.SetMesh(mesh::testing::cube());
    const std::string record = basicInfoOf(source);
    core::ByteReader in(record);
    target.ReadBasicInfo(in);
    EXPECT_TRUE(target.GetMesh()->hasShadowInfo());
}

}  // namespace
}  // namespace kx::scene

namespace kx::scene {
namespace {

// Lays out a minimal object file: the mesh offset in the first 4 bytes, 60 zero bytes, the mesh
// flag at byte 64 and the mesh record after it. A meshOffset of 64 therefore points at the flag.
std::string objectFile(std::int32_t meshOffset, std::int32_t flag, const std::string& meshRecord) {
    core::ByteWriter out;
    out.write(meshOffset);
    out.zeros(60);
    out.write(flag);
    out.bytes(meshRecord);
    return out.take();
}

TEST(ObjMeshFile, LoadsTheMeshSectionAndRefusesBrokenFiles) {
    core::ByteWriter record;
    mesh::testing::cube()->WriteToStream(record);
    struct Case {
        const char* name;
        std::string file;
        bool loaded;
        bool hasMesh;
    };
    // Offset 0 and flag 0 both mean an object without a mesh, which is a successful load. A bad
    // offset or a truncated record is a failure.
    const Case cases[] = {
        {"a cube", objectFile(64, 1, record.result()), true, true},
        {"no mesh section", objectFile(0, 1, record.result()), true, false},
        {"mesh flag 0", objectFile(64, 0, ""), true, false},
        {"offset past the end", objectFile(4096, 1, record.result()), false, false},
        {"negative offset", objectFile(-8, 1, record.result()), false, false},
        {"truncated mesh", objectFile(64, 1, record.result().substr(0, 50)), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObj obj;
        obj.ShadowMode = 2;
        // A mesh from before the load. In the cases without hasMesh it has to be gone afterwards,
        // even when loading failed.
        obj.SetMesh(mesh::testing::cube(3));
        std::string error;
        EXPECT_EQ(obj.SetMeshFromObjectFile(c.file, "thing.obj", error), c.loaded);
        EXPECT_EQ(obj.GetMesh() != nullptr, c.hasMesh);
        EXPECT_EQ(error.empty(), c.loaded);
        if (c.hasMesh) {
            // Built during loading because ShadowMode was set beforehand.
            EXPECT_TRUE(obj.GetMesh()->hasShadowInfo());
            // Compares addresses: the mesh refers to the object's own matrix, so it follows later
            // updates without being told.
            EXPECT_EQ(&obj.GetMesh()->matrix(), &obj.GlobalMatrix);
        }
    }
    TObj kept;
    kept.SetMesh(mesh::testing::cube());
    std::string error;
    // 40 bytes do not even hold the header. Failures this early leave the old mesh in place,
    // unlike those in the mesh section above.
    EXPECT_FALSE(kept.SetMeshFromObjectFile(std::string(40, '\0'), "short.obj", error));  // header cut short
    EXPECT_NE(kept.GetMesh(), nullptr);
    EXPECT_NE(error.find("short.obj"), std::string::npos);
    EXPECT_FALSE(kept.SetMeshByFile("/no/such/file.obj", core::AssetReader{}, error));
    EXPECT_NE(kept.GetMesh(), nullptr);
}

}  // namespace
}  // namespace kx::scene
