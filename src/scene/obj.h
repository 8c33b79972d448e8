// TObj: one node of the scene graph, the base of everything placed in the scene (display lists
// and bodies, triangle meshes, surfaces, billboards). It holds the local transform (position,
// rotation matrix, scale), the hierarchy links, bounds, display and shadow flags, two draw
// callbacks, an optional collision mesh, a name, a tag and a word for the script.
//
// Every object has a 1-based index in the object registry (object_registry.h), its identity for
// picking. Per frame the renderer computes global matrices top-down (UpdateGlobalMatrix) and then
// calls Display on every shown root.
//
// Ownership and destruction
// -------------------------
// An object owns its children (destroyed with it) and its mesh. Nothing else owns objects:
// parents, the renderer's lists and bindings, and later running animations, joint connections,
// dynamic textures, program matrices, surface bindings and physics bodies only refer to them.
// The rule for every such holder is: subscribe to the one "object destroyed" notification of
// core/object.h (core::onObjectDestroyed), once per holder table, not once per object, and drop
// the object there. ~TObj sends the notification first thing, while its TObj part is whole (a
// subclass whose holders need more of it calls notifyDestroyed() first in its own destructor);
// listeners compare addresses and must not call its virtual functions. The hierarchy is the object's own
// business and is taken apart by ~TObj itself: children are destroyed (their parent link cleared
// first, so none reaches back), former children left by RemoveChildrenTbl lose their parent
// link, and the object leaves its parent's table.
//
// Code that calls out while walking the graph (Display runs script draw callbacks, which may
// free any object, even the one being drawn or its parent) holds core::ObjectRef references and
// asks core::liveObject after every call out before it touches an object again; Display walks
// the references of the child table as it was when the walk began. Scripts hold references the
// bridge checks the same way, so a freed object is an engine error, never a dangling pointer.
//
// Joint animation: the object owns a skeleton of joints and keyframe animations (joints.h,
// animation.h, ik.h); the nine animation operations are virtual, so that animated meshes can
// extend them. RemoveChild, RemoveChildIndex and RemoveChildrenTbl also clear the joint
// connections to the children they remove, and a destroyed object leaves every joint connection
// and the running-animation list (both subscribe to the destroyed notification).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_reader.h"
#include "core/byte_stream.h"
#include "core/object.h"
#include "math/types.h"
#include "mesh/mesh.h"
#include "scene/joints.h"

namespace kx::scene {

using math::TMat4f;
using math::TVec3f;

// The three shadow bytes as scripts read them, in record order.
struct TShadowState {
    std::uint8_t ShadowMode;
    std::uint8_t CullShadow;
    std::uint8_t ShadowFlag;
};
static_assert(sizeof(TShadowState) == 3);

class TObj : public core::TObject {
  public:
    using BeforeDrawCallback = std::function<void(TObj* obj, bool& draw)>;
    using AfterDrawCallback = std::function<void(TObj* obj)>;

    // The common stream record (WriteBasicInfo / ReadBasicInfo).
    static constexpr std::size_t kBasicInfoSize = 202;
    static constexpr std::size_t kNameCapacity = 63;

    TObj();
    ~TObj() override;

    // ---- local transform, bounds and flags: plain values, read and written freely ----------
    TVec3f Position{0, 0, 0};
    TVec3f Scale{1, 1, 1};
    TMat4f RMatrix;  // identity; only the nine rotation elements carry meaning
    TVec3f Min{0, 0, 0};
    TVec3f Max{0, 0, 0};
    TVec3f Cent{0, 0, 0};
    float BRad = 0;
    // 0 drawn at once; 1 drawn in the sorted transparent pass; other values in two passes.
    std::uint8_t Transparency = 0;
    bool Visible = true;
    bool FrustumCull = true;
    std::uint8_t ShadowMode = 0;  // 0 none, 1 depth-pass volume, 2 depth-fail volume
    std::uint8_t CullShadow = 1;  // 0: casts even when outside the view volume
    std::uint8_t ShadowFlag = 1;  // handed to the mesh's shadow cast
    TMat4f GlobalMatrix{};        // all zero until the first UpdateGlobalMatrix
    float GlobalScale = 0;
    float EyeDepth = 0;  // written when queued as transparent
    std::int32_t Tag = 0;
    // A script address (script storage lies in the low 2 GB), never dereferenced here.
    std::uint32_t Data = 0;

    // ---- identity ---------------------------------------------------------------------------
    // 1-based registry index; never changes while the object lives.
    std::int32_t Index() const { return index_; }
    const std::string& GetName() const { return name_; }
    void SetName(std::string_view name);  // cut to 63 characters
    std::uint32_t GetData() const { return Data; }
    void SetData(std::uint32_t data) { Data = data; }
    std::int32_t GetTag() const { return Tag; }
    void SetTag(std::int32_t tag) { Tag = tag; }

    // ---- callbacks ----------------------------------------------------------------------------
    // Called just before DrawObj (may clear draw) and just after it; an empty function clears.
    void SetBeforeDrawObjCallback(BeforeDrawCallback callback) { beforeDraw_ = std::move(callback); }
    void SetAfterDrawObjCallback(AfterDrawCallback callback) { afterDraw_ = std::move(callback); }
    // Run the callbacks for the passes that draw the object (draw starts true). A callback may
    // destroy any object, this one too: both return false when this object is gone afterwards,
    // and the caller must not touch it again.
    bool callBeforeDraw(bool& draw);
    bool callAfterDraw();

    // ---- transform members (obj_transform.cpp) ---------------------------------------------
    void GetPos(float& x, float& y, float& z) const;
    void GetPosv(TVec3f& v) const { v = Position; }
    void SetPos(float x, float y, float z) { Position = {x, y, z}; }
    void SetPosv(const TVec3f& v) { Position = v; }
    void GetCoordAngle(float& ax, float& ay, float& az) const;
    void SetCoordAngle(float ax, float ay, float az);
    void GetScale(float& sx, float& sy, float& sz) const;
    void SetScale(float sx, float sy, float sz) { Scale = {sx, sy, sz}; }
    void Move(float dx, float dy, float dz);
    void Movev(const TVec3f& d) { Move(d.x, d.y, d.z); }
    // Rotates about the object's own axes, X first: RMatrix := RMatrix * Rz * Ry * Rx.
    void RotateCoord(float ax, float ay, float az);
    void CoordAxisUnitLength();
    void SetVisible(bool visible) { Visible = visible; }
    bool GetTransparency() const { return Transparency != 0; }
    void SetTransparency(bool transparent) { Transparency = transparent ? 1 : 0; }
    TShadowState GetShadowState() const { return {ShadowMode, CullShadow, ShadowFlag}; }
    // Note the order: mode, flag, cull.
    void SetShadowState(std::uint8_t mode, std::uint8_t flag, std::uint8_t cull);
    // Columns of RMatrix, written and read unchanged.
    void SetAxis(int axis, const TVec3f& v);
    TVec3f GetAxis(int axis) const;
    void PrepareModelMatrix() const;  // glTranslatef, glMultMatrixf(RMatrix), glScalef
    void SetOwnerMatrix() const;      // PrepareModelMatrix of every ancestor, top first
    void PrepareCollision();
    // The OpenGL-based queries leave the model-view matrix changed.
    void MakeGlobal(TVec3f& v) const;
    void GetPosAngle(float& x, float& y, float& z, float& ax, float& ay, float& az) const;
    void GetGlobalRotationMatrix(TMat4f& r) const;
    void SetAsCamera() const;
    void Transform(TVec3f& v) const;  // v := GlobalMatrix * v
    void LoadGLMatrix() const;
    void MultGLMatrix() const;
    void GetMatrix(TMat4f& m) const { m = GlobalMatrix; }
    void SetMatrix(const TMat4f& m) { GlobalMatrix = m; }
    void GetRMatrix(TMat4f& m) const { m = RMatrix; }
    void SetRMatrix(const TMat4f& m) { RMatrix = m; }
    // World-space centre of the bounding sphere, and its radius (BRad * GlobalScale).
    TVec3f worldCentre() const;
    float worldRadius() const;

    // ---- hierarchy (obj.cpp) -----------------------------------------------------------------
    TObj* GetParent() const { return parent_; }
    std::int32_t GetChildren() const { return static_cast<std::int32_t>(children_.size()); }
    // Null appends an empty entry; nothing happens for this object, a descendant or an ancestor.
    void AddChild(TObj* child);
    TObj* GetChild(std::int32_t index) const;
    TObj* GetChildByName(std::string_view name) const;  // exact, direct children only
    // Nothing happens for a negative index, this object, a descendant or an ancestor.
    void SetChild(std::int32_t index, TObj* child);
    bool IsChild(const TObj* object) const;  // a descendant at any depth
    bool isAncestorOf(const TObj* object) const;
    void RemoveChild(TObj* child);
    void RemoveChildIndex(std::int32_t index);
    void RemoveChildrenTbl();
    // Takes over another object's child table (ObjCopy); refused when this object lies in the
    // other's subtree.
    bool takeChildrenOf(TObj& other);

    // ---- bounds ------------------------------------------------------------------------------
    void GetMin(float& x, float& y, float& z) const;
    void GetMax(float& x, float& y, float& z) const;
    void GetCent(float& x, float& y, float& z) const;
    float GetBRad() const { return BRad; }
    void SetBRad(float r) { BRad = r; }

    // ---- mesh ----------------------------------------------------------------------------------
    mesh::TMesh* GetMesh() const { return mesh_; }
    // Replaces (and frees) the mesh; the new one is bound to GlobalMatrix.
    void SetMesh(std::unique_ptr<mesh::TMesh> mesh);
    // Loads the mesh section of an object file (obj_stream.cpp); false, and nothing changed, when
    // the file cannot be read. A malformed mesh section leaves the object without a mesh.
    bool SetMeshByFile(std::string_view name, const core::AssetReader& assets, std::string& error);
    // The same from the bytes of an object file; a header shorter than 64 bytes changes nothing.
    bool SetMeshFromObjectFile(std::string_view file, std::string_view name, std::string& error);

    // ---- joint animation (obj_animation.cpp) -----------------------------------------------
    Skeleton& skeleton() { return skeleton_; }
    const Skeleton& skeleton() const { return skeleton_; }
    // The object the joint moves (null disconnects); false for an index that names no joint.
    bool SetJointConnection(std::int32_t joint, TObj* obj);
    virtual void CreateAnimations(std::int32_t count);
    virtual void SetupAnimations();
    // Nothing for an index that names no animation.
    virtual void Animate(std::int32_t anim, std::int32_t delta);
    virtual void AnimateIK(std::int32_t joint);
    virtual void ResetAnimation(std::int32_t anim);
    // Adds the animation to the running list (once); refused for an index that names none.
    virtual void ShowAnimation(std::int32_t anim);
    virtual void HideAnimation(std::int32_t anim);
    virtual void ReplaceAnimation(std::int32_t oldAnim, std::int32_t newAnim, std::int32_t blendLength);
    virtual void CompactAnimations();
    void WriteJointAnimStream(core::ByteWriter& out) const;
    // Replaces the skeleton with the stream's; a malformed stream throws core::StreamError and
    // leaves the object unchanged.
    void ReadJointAnimStream(core::ByteReader& in);
    // Loads the joint-animation section of an object file; false, and nothing changed, when the
    // file cannot be read or the section is malformed. A file without the section changes nothing.
    bool SetJointAnimByFile(std::string_view name, const core::AssetReader& assets, std::string& error);
    bool SetJointAnimFromObjectFile(std::string_view file, std::string_view name, std::string& error);

    // ---- stream record (obj_stream.cpp) --------------------------------------------------------
    void WriteBasicInfo(core::ByteWriter& out) const;
    // A malformed record throws core::StreamError and leaves the object unchanged.
    void ReadBasicInfo(core::ByteReader& in);

    // ---- collision (obj_collision.cpp); on the stored global matrices ---------------------------
    bool SphereCollision(const TObj* other) const;
    bool QuickCollision(const TObj* other) const;
    bool Collision(const TObj* other, TVec3f& point) const;
    bool LineCollision(const TVec3f& p1, const TVec3f& p2, TVec3f& point) const;

    // ---- drawing (obj_display.cpp) ---------------------------------------------------------------
    // Draws the object's own geometry with the current OpenGL matrix; nothing here.
    virtual void DrawObj() {}
    // The per-frame traversal: culls, queues shadow casters and transparent objects, draws the
    // opaque ones, then descends into the children.
    virtual void Display();
    // Display of every child, in table order; for subclasses that draw differently but descend
    // alike.
    void DisplayChildren();
    // The picking traversal: loads the registry index as the selection name and draws with
    // DrawForSelection.
    void FillSelectionBuffer();
    // The object's geometry in selection mode; DrawObj here. NOTE: Mesa crashes when a display
    // list replayed in selection or feedback mode holds three or more consecutive begin/end
    // blocks of different primitive types with nothing between them, so an object that draws
    // through display lists must draw here without them (TDisplayList does).
    virtual void DrawForSelection() { DrawObj(); }
    // After a new OpenGL context: rebuild whatever GL objects the object owns (display lists,
    // surface patches). Nothing here.
    virtual void RebuildGLObjects() {}

  private:
    friend void UpdateGlobalMatrix(TObj& obj, const TMat4f* parentMatrix);

    void forgetChild(const TObj* child);
    // Clear the joint connections to one object, and all of them.
    void disconnectJoints(const TObj* object);
    void disconnectAllJoints();
    void destroyChildren();
    void releaseFormerChildren();
    bool refusesAsChild(const TObj* child) const;
    void adopt(TObj* child);
    void orphan();  // no parent any more
    // Callbacks and DrawObj of an opaque object in view; false when it was destroyed meanwhile.
    bool drawNow();

    std::int32_t index_ = 0;
    std::string name_ = "Obj";
    TObj* parent_ = nullptr;
    // Whether this object is in its parent's child table; false for a former child (left by
    // RemoveChildrenTbl), which still names the parent.
    bool inParentTable_ = false;
    std::vector<TObj*> children_;
    // Objects left in RemoveChildrenTbl (or by ObjCopy) that still name this object as parent.
    std::vector<core::ObjectRef> formerChildren_;
    mesh::TMesh* mesh_ = nullptr;
    Skeleton skeleton_;
    BeforeDrawCallback beforeDraw_;
    AfterDrawCallback afterDraw_;
};

// Recomputes GlobalMatrix and GlobalScale of obj and its subtree; null means identity.
void UpdateGlobalMatrix(TObj& obj, const TMat4f* parentMatrix = nullptr);

// Copies one object's state into another (transform, bounds, flags, matrices, a clone of the
// mesh, the skeleton and animations, name and tag), optionally moving the children and adding the
// copy to Src's parent. A copied joint stays connected only to descendants of Dst.
void ObjCopy(TObj* src, TObj* dst, bool moveChildren, bool addToParent);

}  // namespace kx::scene
