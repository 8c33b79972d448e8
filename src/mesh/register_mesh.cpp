#include "mesh/register_mesh.h"

#include <vector>

#include "mesh/mesh.h"
#include "scene/register_scene.h"
#include "script/bridge/registry.h"
#include "script/builtins/streams.h"

namespace kx::mesh {

namespace {

using script::builtins::TStream;

// Meshes a script creates keep their own copy of the matrix: a script variable lives nowhere
// the mesh could safely refer to.
TMesh* cloneWithOwnMatrix(TMesh* self, const TMat4f& matrix) {
    std::unique_ptr<TMesh> copy = self->Clone(nullptr);
    copy->bindOwnMatrix(matrix);
    return copy.release();
}

std::int32_t lineCollision(TMesh* self, const TVec3f& start, const TVec3f& end, std::vector<TVec3f>& hits,
                           std::int32_t maxHits) {
    return self->LineCollision(start, end, hits, maxHits);
}

void writeToStream(TMesh* self, TStream* stream) {
    core::ByteWriter out;
    self->WriteToStream(out);
    scene::writeRecord(stream, out);
}

}  // namespace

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

}  // namespace kx::mesh
