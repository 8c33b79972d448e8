/*
 * Exposes the mesh classes to scripts in two steps: the plain TMesh, and the family built on
 * TTriMesh, which can also load from files. Most entries bind a C++ member directly; small
 * adapters stand between where the two sides differ, as with null object arguments, script arrays,
 * streams and callbacks. Stream adapters collect a record in a memory writer and then hand it over
 * in one piece. File constructors carry their own copies of the asset reader and the log, because
 * scripts call them long after registration has ended.
 */
#include "mesh/register_mesh.h"

#include <string>
#include <vector>

#include "mesh/ani_mesh.h"
#include "mesh/mesh.h"
#include "mesh/skin_mesh.h"
#include "mesh/tri_mesh.h"
#include "mesh/vertex_buffer_mesh.h"
#include "scene/shader.h"
#include "scene/register_scene.h"
#include "script/bridge/registry.h"
#include "script/builtins/streams.h"

namespace kx::mesh {

namespace {

using script::builtins::TStream;

// Meshes a script creates keep their own copy of the matrix: a script variable lives nowhere
// the mesh could safely refer to.
TMesh* cloneWithOwnMatrix(TMesh* self, const TMat4f& matrix) {
    // The copy starts without an outside matrix and gets its own on the next line. The unique_ptr
    // holds it until then, so it is freed if binding throws; release() then hands ownership to the
    // caller.
    std::unique_ptr<TMesh> copy = self->Clone(nullptr);
    copy->bindOwnMatrix(matrix);
    return copy.release();
}

// Bridges the script's array, which arrives as a vector, to the span that the query takes. A span
// cannot grow the vector, so the script sizes the array beforehand: with 4 elements and maxHits
// 10, at most 4 hits are stored.
std::int32_t lineCollision(TMesh* self, const TVec3f& start, const TVec3f& end, std::vector<TVec3f>& hits,
                           std::int32_t maxHits) {
    return self->LineCollision(start, end, hits, maxHits);
}

// The record is complete in memory before the stream is involved.
void writeToStream(TMesh* self, TStream* stream) {
    core::ByteWriter out;
    self->WriteToStream(out);
    scene::writeRecord(stream, out);
}

// ---- triangle meshes ---------------------------------------------------------------------------

template <typename T>
T* createByFile(const core::AssetReader& assets, const core::Log& log, const std::string& name) {
    // The mesh is returned even when loading fails. The failure shows up in the log, not as a nil
    // result, so a script that needs to know has to look at the mesh itself, for instance at its
    // counts.
    auto* mesh = new T;
    std::string error;
    if (!mesh->LoadByFile(name, assets, error)) log.tagged("Mesh", error);
    return mesh;
}

void writeTriMesh(TTriMesh* self, TStream* stream, bool flag) {
    // The position is asked of the stream below, before writeRecord sees it, so a null stream has
    // to be turned away here.
    if (stream == nullptr) return;
    core::ByteWriter out;
    // `out` starts at offset 0 whatever the stream already holds. Passing the stream's position
    // lets the record store absolute positions: with the stream at 1000, offset 200 in `out` is
    // 1200 in the stream.
    self->WriteToStream(out, flag, stream->GetPosition());
    scene::writeRecord(stream, out);
}

void readTriMesh(TTriMesh* self, TStream* stream) {
    scene::readStreamRecord(stream, "triangle-mesh record", [self](core::ByteReader& in) { self->ReadFromStream(in); });
}

// The factory captures `assets` and `log` by value, since both parameters are references that may
// be gone when a script calls it. The two stream methods are registered for this class alone; the
// vertex-buffer, animated and skinned classes below add none of their own.
void registerTriMesh(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    reg.cls<TTriMesh, scene::TObj>("TTRIMESH")
        .constructor<>("CREATE", "constructor Create;")
        .factory("CREATEBYFILE",
                 [assets, log](const std::string& name) { return createByFile<TTriMesh>(assets, log, name); },
                 "constructor CreateByFile(FileName: string);")
        .virtualMethod("WRITETOSTREAM", writeTriMesh, "procedure WriteToStream(Stream: TStream; Flag: Boolean);")
        .virtualMethod("READFROMSTREAM", readTriMesh, "procedure ReadFromStream(Stream: TStream);")
        .method("ENABLECLIENTSTATEARRAYS", &TTriMesh::EnableClientStateArrays, "procedure EnableClientStateArrays;")
        .method("DISABLECLIENTSTATEARRAYS", &TTriMesh::DisableClientStateArrays, "procedure DisableClientStateArrays;")
        .method("FREECLIENTSTATEARRAYS", &TTriMesh::FreeClientStateArrays, "procedure FreeClientStateArrays;")
        .method("SETTEXUNIT", &TTriMesh::SetTexUnit, "procedure SetTexUnit(Index, TexUnit: Integer);")
        .method("SETTEXUNITS", &TTriMesh::SetTexUnits, "procedure SetTexUnits(Count: Integer);")
        .method("SETATTRIBINDEX", &TTriMesh::SetAttribIndex, "procedure SetAttribIndex(Index, AttribIndex: Integer);")
        .method("SETATTRIBS", &TTriMesh::SetAttribs, "procedure SetAttribs(Count: Integer);")
        .method("GETTRILISTNUM", &TTriMesh::GetTriListNum, "function GetTriListNum: Integer;")
        .method("SETTRILIST",
                [](TTriMesh* self, std::int32_t index, std::int32_t first, std::int32_t last) {
                    // The lambda returns nothing, which fits the declared procedure whatever
                    // SetTriList itself returns. It also spells out the three integers in the
                    // order of the declaration: index, first, last.
                    self->SetTriList(index, first, last);
                },
                "procedure SetTriList(Index, First, Last: Integer);")
        .method("ADDSHADER",
                [](TTriMesh* self, std::int32_t index, scene::TShader* shader) { self->AddShader(index, shader); },
                "procedure AddShader(Index: Integer; Shader: TShader);")
        .virtualMethod("COMPACTVERTCOMPONENTS", &TTriMesh::CompactVertComponents,
                       "function CompactVertComponents: Integer;")
        .method("COPYTMDATA", &TTriMesh::CopyTMData, "procedure CopyTMData(Dest: TTriMesh);");
}

// Has its own factory although the base class has one too, because createByFile must construct the
// derived type; the inherited one would yield a plain TTriMesh.
void registerVertexBufferMesh(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    reg.cls<TVertexBufferMesh, TTriMesh>("TVERTEXBUFFERMESH")
        .constructor<>("CREATE", "constructor Create;")
        .factory("CREATEBYFILE",
                 [assets, log](const std::string& name) { return createByFile<TVertexBufferMesh>(assets, log, name); },
                 "constructor CreateByFile(FileName: string);")
        .method("USEVERTEXBUFFERS", &TVertexBufferMesh::UseVertexBuffers, "procedure UseVertexBuffers;")
        .method("ENABLECLIENTSTATEBUFFERS", &TVertexBufferMesh::EnableClientStateBuffers,
                "procedure EnableClientStateBuffers;")
        .method("DISABLECLIENTSTATEBUFFERS", &TVertexBufferMesh::DisableClientStateBuffers,
                "procedure DisableClientStateBuffers;")
        .method("FREECLIENTSTATEBUFFERS", &TVertexBufferMesh::FreeClientStateBuffers,
                "procedure FreeClientStateBuffers;");
}

using FrameProcedure = script::Callback<void(scene::TObj*, std::int32_t)>;

// Converts a script procedure into the callback type of the animated mesh. An unset procedure
// becomes an empty callback, because a lambda wrapped around it would look set and then call
// nothing. The procedure is captured by value, so the result does not depend on the argument's
// lifetime.
FrameAnimationCallback frameCallback(FrameProcedure procedure) {
    if (!procedure) return {};
    return [procedure](scene::TObj* obj, std::int32_t anim) { procedure(obj, anim); };
}

void registerAniMesh(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    // Comes before the class because the declarations of the two callback setters use this type
    // name.
    reg.type("TANIMATIONCALLBACK", "procedure(Obj: TObj; Anim: Integer);");
    reg.cls<TAniMesh, TTriMesh>("TANIMESH")
        .constructor<>("CREATE", "constructor Create;")
        .factory("CREATEBYFILE",
                 [assets, log](const std::string& name) { return createByFile<TAniMesh>(assets, log, name); },
                 "constructor CreateByFile(FileName: string);")
        .method("SETMINMAX", &TAniMesh::SetMinMax, "procedure SetMinMax;")
        .method("CREATEFRAMEANIMATIONDATA",
                [](TAniMesh* self, std::int32_t anim, std::int32_t keys, bool loop) {
                    self->CreateFrameAnimationData(anim, keys, loop);
                },
                "procedure CreateFrameAnimationData(Anim, KeyCount: Integer; Loop: Boolean);")
        .method("SETANIMATIONFRAME",
                [](TAniMesh* self, std::int32_t anim, std::int32_t key, std::int32_t frame, std::int32_t time) {
                    self->SetAnimationFrame(anim, key, frame, time);
                },
                "procedure SetAnimationFrame(Anim, Key, Frame, Time: Integer);")
        .method("SETRUNANIMATIONCALLBACK",
                [](TAniMesh* self, std::int32_t anim, FrameProcedure procedure) {
                    // Goes through frameCallback, so a script that passes nil gives the mesh an
                    // empty callback, not a wrapper around nothing. The setter for the end of an
                    // animation works the same way.
                    self->SetRunAnimationCallback(anim, frameCallback(procedure));
                },
                "procedure SetRunAnimationCallback(Anim: Integer; Callback: TAnimationCallback);")
        .method("SETENDANIMATIONCALLBACK",
                [](TAniMesh* self, std::int32_t anim, FrameProcedure procedure) {
                    self->SetEndAnimationCallback(anim, frameCallback(procedure));
                },
                "procedure SetEndAnimationCallback(Anim: Integer; Callback: TAnimationCallback);")
        .method("COMPUTEMINMAX", &TAniMesh::ComputeMinMax, "procedure ComputeMinMax;")
        .method("COMPACTVERTICES", &TAniMesh::CompactVertices, "function CompactVertices: Integer;")
        .method("COMPACTFRAMES", &TAniMesh::CompactFrames, "function CompactFrames: Integer;")
        .method("COPYAMDATA", &TAniMesh::CopyAMData, "procedure CopyAMData(Dest: TAniMesh);");
}

// Adds only the copying of skin data to what TTriMesh offers. The destination must be a TSkinMesh
// as well, so the base class's CopyTMData remains the one to use for a plain TTriMesh.
void registerSkinMesh(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    reg.cls<TSkinMesh, TTriMesh>("TSKINMESH")
        .constructor<>("CREATE", "constructor Create;")
        .factory("CREATEBYFILE",
                 [assets, log](const std::string& name) { return createByFile<TSkinMesh>(assets, log, name); },
                 "constructor CreateByFile(FileName: string);")
        .method("COPYSMDATA", &TSkinMesh::CopySMData, "procedure CopySMData(Dest: TSkinMesh);");
}

}  // namespace

// Registers TMesh directly under TObject, while TTriMesh derives from the scene's TObj, so to
// scripts the two are unrelated and a TTriMesh cannot be passed where a TMesh is asked for. The
// collision entries take a pointer and answer false for nil, because the C++ queries expect a
// reference; `point` is then left as it was. Scripts have to keep the same order as C++ callers:
// Transform, then TriMinMax, then the queries. No asset reader is needed, since neither
// constructor loads a file.
void registerMesh(script::Registry& reg) {
    reg.cls<TMesh, core::TObject>("TMESH")
        .constructor<TMat4f>("CREATE", "constructor Create(const Matrix: TMat4f);")
        .constructor<TMat4f, std::int32_t, std::int32_t, std::span<const TVec3f>, std::span<const TTriIndices>>(
            "CREATEBYDATA",
            "constructor CreateByData(const Matrix: TMat4f; VertexCount, TriangleCount: Integer; "
            "const Vertices: array of TVec3f; const Triangles: array of TTriIndices);")
        .method("TRANSFORM", &TMesh::Transform, "procedure Transform;")
        .method("TRIMINMAX", &TMesh::TriMinMax, "procedure TriMinMax;")
        .method("QUICKCOLLISION", [](TMesh* self, TMesh* other) { return other && self->QuickCollision(*other); },
                "function QuickCollision(Other: TMesh): Boolean;")
        .method("COLLISION",
                [](TMesh* self, TMesh* other, TVec3f& point) { return other && self->Collision(*other, point); },
                "function Collision(Other: TMesh; var Point: TVec3f): Boolean;")
        .method("SPHERECOLLISION", &TMesh::SphereCollision,
                "function SphereCollision(const Centre: TVec3f; Radius: Single): Boolean;")
        .method("LINECOLLISION", lineCollision,
                "function LineCollision(const StartPoint, EndPoint: TVec3f; var Hits: array of TVec3f; "
                "MaxHits: Integer): Integer;")
        .method("GETX", &TMesh::GetX, "function GetX(var X: Single; Y, Z: Single): Boolean;")
        .method("GETY", &TMesh::GetY, "function GetY(var Y: Single; X, Z: Single): Boolean;")
        .method("GETZ", &TMesh::GetZ, "function GetZ(var Z: Single; X, Y: Single): Boolean;")
        .method("CREATESHADOWINFO", &TMesh::CreateShadowInfo, "procedure CreateShadowInfo;")
        .method("COMPUTESHADOWPLANEEQ", &TMesh::ComputeShadowPlaneEq, "procedure ComputeShadowPlaneEq;")
        .method("COMPUTESHADOWPLANENORM", &TMesh::ComputeShadowPlaneNorm, "procedure ComputeShadowPlaneNorm;")
        .method("CASTFASTSHADOW", &TMesh::CastFastShadow, "procedure CastFastShadow(const Light: TVec3f; Flag: Byte);")
        .method("CASTSHADOW", &TMesh::CastShadow, "procedure CastShadow(const Light: TVec3f; Flag: Byte);")
        .method("CREATEVERTICES", &TMesh::CreateVertices, "procedure CreateVertices(Count: Integer);")
        .method("CREATETRIANGLES", &TMesh::CreateTriangles, "procedure CreateTriangles(Count: Integer);")
        .method("GETVERTNUM", &TMesh::GetVertNum, "function GetVertNum: Integer;")
        .method("GETTRINUM", &TMesh::GetTriNum, "function GetTriNum: Integer;")
        .method("SETVERT", &TMesh::SetVert, "procedure SetVert(Index: Integer; X, Y, Z: Single);")
        .method("SETVERTV", &TMesh::SetVertv, "procedure SetVertv(Index: Integer; const V: TVec3f);")
        .method("SETTRI", &TMesh::SetTri, "procedure SetTri(Index, A, B, C: Integer);")
        .method("SETTRIV", &TMesh::SetTriv, "procedure SetTriv(Index: Integer; const T: TTriIndices);")
        .method("VERTINDEX", &TMesh::VertIndex, "function VertIndex(const V: TVec3f): Integer;")
        .method("NEXTTRI", &TMesh::NextTri, "procedure NextTri(A, B, C: Integer);")
        .method("VECINDEX", &TMesh::VecIndex, "function VecIndex(const V: TVec3f): Integer;")
        .method("GETMATRIX", &TMesh::GetMatrix, "procedure GetMatrix(var M: TMat4f);")
        .method("REMOVEVERTEX", &TMesh::RemoveVertex, "procedure RemoveVertex;")
        .method("CLONE", cloneWithOwnMatrix, "function Clone(const Matrix: TMat4f): TMesh;")
        .method("WRITETOSTREAM", writeToStream, "procedure WriteToStream(Stream: TStream);");
}

// TTriMesh goes first because the other three name it as their base. Those three do not refer to
// each other, so their own order is free.
void registerTriMeshes(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    registerTriMesh(reg, assets, log);
    registerVertexBufferMesh(reg, assets, log);
    registerAniMesh(reg, assets, log);
    registerSkinMesh(reg, assets, log);
}

}  // namespace kx::mesh
