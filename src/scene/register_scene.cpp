/*
 * Gives scripts access to scene objects. Small adapters turn script calls that pass singles,
 * vectors, callbacks or streams into field accesses or calls on TObj, and a long chain of
 * registrations ties each script name to an adapter or member and to its Pascal-style declaration.
 * TObj is registered first because the display list class is registered as derived from it. Object
 * records pass through memory on their way to or from a script's stream, so parsing works on bytes
 * rather than on the stream. The record helpers at the end are open to other registrations through
 * the header and keep no state between calls.
 */
#include "scene/register_scene.h"

#include <algorithm>
#include <limits>
#include <string>

#include "scene/display_list.h"
#include "scene/obj.h"
#include "scene/register_animation.h"
#include "script/bridge/registry.h"
#include "script/builtins/streams.h"

namespace kx::scene {

namespace {

using script::Callback;
using script::builtins::TStream;

using BeforeDraw = Callback<void(TObj*, bool&)>;
using AfterDraw = Callback<void(TObj*)>;

// An empty script callback clears the handler instead of being wrapped. The wrapping lambda would
// itself count as a set handler, so the object would go on to call an empty callback.
void setBeforeDraw(TObj* self, BeforeDraw callback) {
    if (!callback) return self->SetBeforeDrawObjCallback({});
    // The lambda holds its own copy of the callback, since the parameter is gone once this
    // function returns. `draw` travels by reference all the way, so what the script assigns to its
    // var parameter reaches the code that invoked the handler.
    self->SetBeforeDrawObjCallback([callback](TObj* obj, bool& draw) { callback(obj, draw); });
}

// Follows the same scheme as setBeforeDraw: empty clears, anything else is wrapped with a copy of
// the callback. There is no flag to pass back here.
void setAfterDraw(TObj* self, AfterDraw callback) {
    if (!callback) return self->SetAfterDrawObjCallback({});
    self->SetAfterDrawObjCallback([callback](TObj* obj) { callback(obj); });
}

// Members that read three singles or a vector into a field of the object.
template <TVec3f TObj::*Field>
void getXYZ(TObj* self, float& x, float& y, float& z) {
    // The field is a template argument, so each instance is an ordinary function that can be
    // registered directly; one body serves Position, Scale, Min, Max and Cent. The three outputs
    // are the script's var parameters.
    const TVec3f& v = self->*Field;
    x = v.x, y = v.y, z = v.z;
}
template <TVec3f TObj::*Field>
void getVec(TObj* self, TVec3f& v) {
    v = self->*Field;
}
template <TVec3f TObj::*Field>
void setXYZ(TObj* self, float x, float y, float z) {
    // Stores the three values and touches nothing else in the object. SETMIN, for example, leaves
    // Max, Cent and the bounding radius as they were, so a script that changes one bound has to
    // set the related values itself.
    self->*Field = {x, y, z};
}
template <TVec3f TObj::*Field>
void setVec(TObj* self, const TVec3f& v) {
    // The same plain store as setXYZ, for scripts that already hold a vector.
    self->*Field = v;
}
template <int Axis>
void getAxis(TObj* self, float& x, float& y, float& z) {
    // Axes go through TObj's accessors rather than a member pointer. Axis is 0 for X, 1 for Y and
    // 2 for Z, as the registrations below use it. The result is kept in a local so that one call
    // supplies all three outputs.
    const TVec3f v = self->GetAxis(Axis);
    x = v.x, y = v.y, z = v.z;
}
template <int Axis>
void getAxisv(TObj* self, TVec3f& v) {
    v = self->GetAxis(Axis);
}
template <int Axis>
void setAxis(TObj* self, float x, float y, float z) {
    // The braces build a TVec3f from the three singles, so this and setAxisv end in the same
    // SetAxis call.
    self->SetAxis(Axis, {x, y, z});
}
template <int Axis>
void setAxisv(TObj* self, const TVec3f& v) {
    self->SetAxis(Axis, v);
}

// The record is first built completely in memory and then handed to writeRecord, so the stream
// sees a single write. With a nil stream the finished bytes are simply dropped.
void writeBasicInfo(TObj* self, TStream* stream) {
    core::ByteWriter out;
    self->WriteBasicInfo(out);
    writeRecord(stream, out);
}

void readBasicInfo(TObj* self, TStream* stream) {
    // Without this test readRecord would return an empty string for a nil stream, and
    // ReadBasicInfo would then try to parse a record from no bytes.
    if (stream == nullptr) return;
    // The size is fixed, so exactly kBasicInfoSize bytes are taken and whatever the script stored
    // behind the record stays unread. It must agree with what WriteBasicInfo produces. If the
    // stream is too short, the read error leaves this function before the object is changed.
    const std::string record = readRecord(stream, TObj::kBasicInfoSize);
    core::ByteReader in(record, "basic object record");
    self->ReadBasicInfo(in);
}

// Registers TObj under one class builder, `obj`, which is used in three stages: the main members,
// the joint members added by registerJointMembers, and then the records, bounds, mesh, collision
// and drawing members. The shadow record and both callback types are registered ahead of the
// members whose declarations name them.
void registerObj(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    auto obj = reg.cls<TObj, core::TObject>("TOBJ");
    reg.record<TShadowState>("TSHADOWSTATE", "record ShadowMode, CullShadow, ShadowFlag: Byte; end;");
    reg.type("TBEFOREDRAWOBJCALLBACK", "procedure(Obj: TObj; var Draw: Boolean);");
    reg.type("TAFTERDRAWOBJCALLBACK", "procedure(Obj: TObj);");
    // Each entry pairs an upper-case lookup name with a declaration that has to describe the same
    // parameters, in the same order, as the C++ function beside it. A change to a signature
    // therefore needs a matching change in the text. Lambdas stand in where a member is not bound
    // directly.
    obj.constructor<>("CREATE", "constructor Create;")
        .method("SETBEFOREDRAWOBJCALLBACK", setBeforeDraw,
                "procedure SetBeforeDrawObjCallback(Callback: TBeforeDrawObjCallback);")
        .method("SETAFTERDRAWOBJCALLBACK", setAfterDraw,
                "procedure SetAfterDrawObjCallback(Callback: TAfterDrawObjCallback);")
        .method("SETNAME", [](TObj* self, const std::string& name) { self->SetName(name); },
                "procedure SetName(Name: string);")
        .method("GETNAME", [](TObj* self) { return self->GetName(); }, "function GetName: string;")
        .method("SETDATA", &TObj::SetData, "procedure SetData(Data: Cardinal);")
        .method("GETDATA", &TObj::GetData, "function GetData: Cardinal;")
        .method("SETTAG", &TObj::SetTag, "procedure SetTag(Tag: Integer);")
        .method("GETTAG", &TObj::GetTag, "function GetTag: Integer;")
        .method("GETPOS", getXYZ<&TObj::Position>, "procedure GetPos(var X, Y, Z: Single);")
        .method("GETPOSV", getVec<&TObj::Position>, "procedure GetPosv(var V: TVec3f);")
        .method("SETPOS", setXYZ<&TObj::Position>, "procedure SetPos(X, Y, Z: Single);")
        .method("SETPOSV", setVec<&TObj::Position>, "procedure SetPosv(const V: TVec3f);")
        .method("GETCOORDANGLE", &TObj::GetCoordAngle, "procedure GetCoordAngle(var AX, AY, AZ: Single);")
        .method("SETCOORDANGLE", &TObj::SetCoordAngle, "procedure SetCoordAngle(AX, AY, AZ: Single);")
        .method("GETSCALE", getXYZ<&TObj::Scale>, "procedure GetScale(var SX, SY, SZ: Single);")
        .method("SETSCALE", setXYZ<&TObj::Scale>, "procedure SetScale(SX, SY, SZ: Single);")
        .method("MOVE", &TObj::Move, "procedure Move(DX, DY, DZ: Single);")
        .method("MOVEV", &TObj::Movev, "procedure Movev(const V: TVec3f);")
        .method("ROTATECOORD", &TObj::RotateCoord, "procedure RotateCoord(AX, AY, AZ: Single);")
        .method("COORDAXISUNITLENGTH", &TObj::CoordAxisUnitLength, "procedure CoordAxisUnitLength;")
        .method("SETVISIBLE", &TObj::SetVisible, "procedure SetVisible(Visible: Boolean);")
        .method("GETTRANSPARENCY", &TObj::GetTransparency, "function GetTransparency: Boolean;")
        .method("SETTRANSPARENCY", &TObj::SetTransparency, "procedure SetTransparency(Transparent: Boolean);")
        .method("GETSHADOWSTATE", &TObj::GetShadowState, "function GetShadowState: TShadowState;")
        .method("SETSHADOWSTATE", &TObj::SetShadowState, "procedure SetShadowState(Mode, Flag, Cull: Byte);")
        .method("SETXAXIS", setAxis<0>, "procedure SetXAxis(X, Y, Z: Single);")
        .method("SETXAXISV", setAxisv<0>, "procedure SetXAxisv(const V: TVec3f);")
        .method("SETYAXIS", setAxis<1>, "procedure SetYAxis(X, Y, Z: Single);")
        .method("SETYAXISV", setAxisv<1>, "procedure SetYAxisv(const V: TVec3f);")
        .method("SETZAXIS", setAxis<2>, "procedure SetZAxis(X, Y, Z: Single);")
        .method("SETZAXISV", setAxisv<2>, "procedure SetZAxisv(const V: TVec3f);")
        .method("GETXAXIS", getAxis<0>, "procedure GetXAxis(var X, Y, Z: Single);")
        .method("GETXAXISV", getAxisv<0>, "procedure GetXAxisv(var V: TVec3f);")
        .method("GETYAXIS", getAxis<1>, "procedure GetYAxis(var X, Y, Z: Single);")
        .method("GETYAXISV", getAxisv<1>, "procedure GetYAxisv(var V: TVec3f);")
        .method("GETZAXIS", getAxis<2>, "procedure GetZAxis(var X, Y, Z: Single);")
        .method("GETZAXISV", getAxisv<2>, "procedure GetZAxisv(var V: TVec3f);")
        .method("GETPOSANGLE", &TObj::GetPosAngle, "procedure GetPosAngle(var X, Y, Z, AX, AY, AZ: Single);")
        .method("PREPAREMODELMATRIX", &TObj::PrepareModelMatrix, "procedure PrepareModelMatrix;")
        .method("SETOWNERMATRIX", &TObj::SetOwnerMatrix, "procedure SetOwnerMatrix;")
        .method("PREPARECOLLISION", &TObj::PrepareCollision, "procedure PrepareCollision;")
        .method("MAKEGLOBAL", &TObj::MakeGlobal, "procedure MakeGlobal(var V: TVec3f);")
        .method("GETGLOBALROTATIONMATRIX", &TObj::GetGlobalRotationMatrix,
                "procedure GetGlobalRotationMatrix(var M: TMat4f);")
        .method("TRANSFORM", &TObj::Transform, "procedure Transform(var V: TVec3f);")
        .method("LOADGLMATRIX", &TObj::LoadGLMatrix, "procedure LoadGLMatrix;")
        .method("MULTGLMATRIX", &TObj::MultGLMatrix, "procedure MultGLMatrix;")
        .method("GETMATRIX", &TObj::GetMatrix, "procedure GetMatrix(var M: TMat4f);")
        .method("SETMATRIX", &TObj::SetMatrix, "procedure SetMatrix(const M: TMat4f);")
        .method("GETRMATRIX", &TObj::GetRMatrix, "procedure GetRMatrix(var M: TMat4f);")
        .method("SETRMATRIX", &TObj::SetRMatrix, "procedure SetRMatrix(const M: TMat4f);")
        .method("GETPARENT", &TObj::GetParent, "function GetParent: TObj;")
        .method("GETCHILDREN", &TObj::GetChildren, "function GetChildren: Integer;")
        .method("ADDCHILD", &TObj::AddChild, "procedure AddChild(Child: TObj);")
        .method("GETCHILD", &TObj::GetChild, "function GetChild(Index: Integer): TObj;")
        .method("GETCHILDBYNAME", [](TObj* self, const std::string& name) { return self->GetChildByName(name); },
                "function GetChildByName(Name: string): TObj;")
        .method("SETCHILD", &TObj::SetChild, "procedure SetChild(Index: Integer; Child: TObj);")
        .method("ISCHILD", [](TObj* self, TObj* other) { return self->IsChild(other); },
                "function IsChild(Obj: TObj): Boolean;")
        .method("REMOVECHILD", &TObj::RemoveChild, "procedure RemoveChild(Child: TObj);")
        .method("REMOVECHILDINDEX", &TObj::RemoveChildIndex, "procedure RemoveChildIndex(Index: Integer);")
        .method("REMOVECHILDRENTBL", &TObj::RemoveChildrenTbl, "procedure RemoveChildrenTbl;");
    // Takes the same builder, so the joint members become part of TOBJ itself and not of a
    // separate class. `assets` and `log` are passed along for its use.
    registerJointMembers(reg, obj, assets, log);
    obj.method("WRITEBASICINFO", writeBasicInfo, "procedure WriteBasicInfo(Stream: TStream);")
        .method("READBASICINFO", readBasicInfo, "procedure ReadBasicInfo(Stream: TStream);")
        .method("GETMIN", getXYZ<&TObj::Min>, "procedure GetMin(var X, Y, Z: Single);")
        .method("GETMINV", getVec<&TObj::Min>, "procedure GetMinv(var V: TVec3f);")
        .method("GETMAX", getXYZ<&TObj::Max>, "procedure GetMax(var X, Y, Z: Single);")
        .method("GETMAXV", getVec<&TObj::Max>, "procedure GetMaxv(var V: TVec3f);")
        .method("GETCENT", getXYZ<&TObj::Cent>, "procedure GetCent(var X, Y, Z: Single);")
        .method("GETCENTV", getVec<&TObj::Cent>, "procedure GetCentv(var V: TVec3f);")
        .method("GETBRAD", &TObj::GetBRad, "function GetBRad: Single;")
        .method("SETMIN", setXYZ<&TObj::Min>, "procedure SetMin(X, Y, Z: Single);")
        .method("SETMINV", setVec<&TObj::Min>, "procedure SetMinv(const V: TVec3f);")
        .method("SETMAX", setXYZ<&TObj::Max>, "procedure SetMax(X, Y, Z: Single);")
        .method("SETMAXV", setVec<&TObj::Max>, "procedure SetMaxv(const V: TVec3f);")
        .method("SETCENT", setXYZ<&TObj::Cent>, "procedure SetCent(X, Y, Z: Single);")
        .method("SETCENTV", setVec<&TObj::Cent>, "procedure SetCentv(const V: TVec3f);")
        .method("SETBRAD", &TObj::SetBRad, "procedure SetBRad(Radius: Single);")
        .method("GETMESH", &TObj::GetMesh, "function GetMesh: TMesh;")
        .method("SETMESHBYFILE",
                [assets, log](TObj* self, const std::string& name) {
                    // The lambda captured `assets` and `log` by value, because scripts call it
                    // long after registerScene has returned and its reference parameters may be
                    // gone. A failed load only writes the message to the log; the script sees a
                    // procedure without a result and carries on.
                    std::string error;
                    if (!self->SetMeshByFile(name, assets, error)) log.tagged("Scene", error);
                },
                "procedure SetMeshByFile(FileName: string);")
        .method("SPHERECOLLISION", &TObj::SphereCollision, "function SphereCollision(Obj: TObj): Boolean;")
        .method("QUICKCOLLISION", &TObj::QuickCollision, "function QuickCollision(Obj: TObj): Boolean;")
        .method("COLLISION", &TObj::Collision, "function Collision(Obj: TObj; var Point: TVec3f): Boolean;")
        .method("LINECOLLISION", &TObj::LineCollision,
                "function LineCollision(const P1, P2: TVec3f; var Point: TVec3f): Boolean;")
        .method("SETASCAMERA", &TObj::SetAsCamera, "procedure SetAsCamera;")
        .virtualMethod("DRAWOBJ", &TObj::DrawObj, "procedure DrawObj;")
        .virtualMethod("DISPLAY", &TObj::Display, "procedure Display;")
        .method("FILLSELECTIONBUFFER", &TObj::FillSelectionBuffer, "procedure FillSelectionBuffer;");
    // A free function of the registry, not a member of TOBJ, so scripts pass both source and
    // destination as arguments.
    reg.function("OBJCOPY", ObjCopy, "procedure ObjCopy(Src, Dst: TObj; MoveChildren, AddToParent: Boolean);");
}

// Must run after registerObj, since TObj is given as the base class.
void registerDisplayList(script::Registry& reg) {
    reg.cls<TDisplayList, TObj>("TDISPLAYLIST")
        .constructor<>("CREATE", "constructor Create;")
        .method("GETDISPLAYLIST", &TDisplayList::GetDisplayList, "function GetDisplayList: Cardinal;")
        .method("SETDISPLAYLIST", &TDisplayList::SetDisplayList, "procedure SetDisplayList(List: Cardinal);")
        .virtualMethod("DRAWLIST", &TDisplayList::DrawList, "procedure DrawList;")
        .method("COMPILE", &TDisplayList::Compile, "procedure Compile;");
}

}  // namespace

void registerScene(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    registerObj(reg, assets, log);
    registerDisplayList(reg);
    registerAnimationFunctions(reg);
}

// A nil stream is ignored. The stream counts in 32 bits, so a record has to stay below 2^31 bytes
// for the cast to keep its size.
void writeRecord(TStream* stream, const core::ByteWriter& out) {
    if (stream == nullptr) return;
    stream->WriteBuffer(out.result(), static_cast<std::int32_t>(out.size()));
}

// Returns an empty string for a nil stream, so callers that go on to parse the result must test
// the stream themselves first, as readBasicInfo does.
std::string readRecord(TStream* stream, std::size_t size) {
    std::string bytes;
    if (stream != nullptr) stream->ReadBuffer(bytes, static_cast<std::int32_t>(size));
    return bytes;
}

// The length is known only after parsing, so everything left in the stream is read first and the
// position is corrected afterwards. With 100 bytes and the position at 40, 60 bytes are read; if
// `parse` uses 25 of them, the stream ends up at 65.
void readStreamRecord(TStream* stream, std::string_view source, const std::function<void(core::ByteReader&)>& parse) {
    if (stream == nullptr) return;
    const std::int64_t start = stream->GetPosition();
    // The lower bound turns a position behind the end into zero bytes instead of a negative count.
    // The upper bound keeps the count within the 32 bits that Read takes, so a single call looks
    // at no more than 2^31 - 1 bytes.
    const std::int64_t left = std::clamp<std::int64_t>(stream->GetSize() - start, 0, std::numeric_limits<std::int32_t>::max());
    std::string bytes;
    stream->Read(bytes, static_cast<std::int32_t>(left));
    core::ByteReader in(bytes, std::string(source));
    try {
        parse(in);
    } catch (...) {
        // Reading has already moved the stream past the record, so the start is restored before
        // the error goes on. The bare `throw` passes on the original exception with its type
        // intact.
        stream->SetPosition(start);
        throw;
    }
    // The reader counts from the beginning of `bytes`, hence the added start offset.
    stream->SetPosition(start + static_cast<std::int64_t>(in.position()));
}

}  // namespace kx::scene
