/*
 * Exposes the evaluated surface to scripts: each script name is tied to a C++ member or a small
 * adapter, together with the Pascal declaration scripts see. Most calls go straight to
 * TEvaluator2D, while the adapters handle files, script streams and shader arguments. Surface
 * records pass through memory in both directions, a ByteWriter when saving and a ByteReader when
 * loading, so TEvaluator2D itself never touches a script stream. Loading from a file turns a bad
 * record into a log line, whereas loading from a stream lets the error travel on to the caller.
 */
#include "mesh/register_surfaces.h"

#include <memory>
#include <optional>
#include <string>

#include "mesh/evaluator_2d.h"
#include "scene/register_scene.h"
#include "script/bridge/registry.h"
#include "script/builtins/streams.h"

namespace kx::mesh {

namespace {

using script::builtins::TStream;

// A surface read from a file holding its stream record; a file that cannot be read or holds no
// valid record leaves an empty surface and a log line.
TEvaluator2D* createByFile(const core::AssetReader& assets, const core::Log& log, const std::string& name) {
    // The unique_ptr owns the surface while it is being filled, so an exception other than
    // StreamError, which is not caught below, still frees it.
    auto surface = std::make_unique<TEvaluator2D>();
    std::string error;
    // The same string collects the message of a failed read and that of a malformed record, so one
    // test at the end covers both.
    if (const std::optional<std::string> bytes = assets.read(name, error)) {
        core::ByteReader in(*bytes, name);
        try {
            surface->ReadFromStream(in);
        } catch (const core::StreamError& problem) {
            error = problem.what();
        }
    }
    if (!error.empty()) log.tagged("Scene", error);
    // Ownership passes to the caller here. A surface is returned even after a failure, so a script
    // finds out about the problem from the log and not from a null result.
    return surface.release();
}

// The whole record is built in memory before the stream is involved, so an exception while the
// surface is being written out leaves the stream as it was.
void writeToStream(TEvaluator2D* self, TStream* stream) {
    core::ByteWriter out;
    self->WriteToStream(out);
    scene::writeRecord(stream, out);
}

// The header tells how long the rest of the record is.
void readFromStream(TEvaluator2D* self, TStream* stream) {
    // Without a stream the surface keeps its present contents.
    if (stream == nullptr) return;
    // The record is fetched in two steps because its length is known only once the header is in.
    // recordSize is given just those header bytes and returns the size of the full record, header
    // included, which is why the header size is subtracted for the second read. Both parts end up
    // in one string because ReadFromStream parses the record from its header on.
    std::string record = scene::readRecord(stream, TEvaluator2D::kHeaderSize);
    record += scene::readRecord(stream, TEvaluator2D::recordSize(record) - TEvaluator2D::kHeaderSize);
    core::ByteReader in(record, "surface record");
    self->ReadFromStream(in);
}

}  // namespace

// The file factory captures the asset reader and the log by value: scripts call it long after this
// function has returned, when references to the parameters could dangle.
void registerSurfaces(script::Registry& reg, const core::AssetReader& assets, const core::Log& log) {
    reg.cls<TEvaluator2D, scene::TObj>("TEVALUATOR2D")
        .constructor<>("CREATE", "constructor Create;")
        .factory(
            "CREATEBYFILE", [assets, log](const std::string& name) { return createByFile(assets, log, name); },
            "constructor CreateByFile(FileName: string);")
        .method("USEDISPLAYLISTS", &TEvaluator2D::UseDisplayLists, "procedure UseDisplayLists(Value: Boolean);")
        .virtualMethod("WRITETOSTREAM", writeToStream, "procedure WriteToStream(Stream: TStream);")
        .virtualMethod("READFROMSTREAM", readFromStream, "procedure ReadFromStream(Stream: TStream);")
        .method("CREATEPATCHTEXCOORDSETS", &TEvaluator2D::CreatePatchTexCoordSets,
                "procedure CreatePatchTexCoordSets(Count: Integer);")
        .method("SETPATCHTEXCOORDSET", &TEvaluator2D::SetPatchTexCoordSet,
                "procedure SetPatchTexCoordSet(Index: Integer; SA, TA, SB, TB, SC, TC, SD, TD: Single);")
        .method("SETPATCHTEXCOORDSETV", &TEvaluator2D::SetPatchTexCoordSetv,
                "procedure SetPatchTexCoordSetv(Index: Integer; const A, B, C, D: TTexCoord2f);")
        .method("ADDDEFAULTSHADER", [](TEvaluator2D* self, scene::TShader* shader) { self->AddDefaultShader(shader); },
                "procedure AddDefaultShader(Shader: TShader);")
        .method("GETPATCHVERT", &TEvaluator2D::GetPatchVert,
                "procedure GetPatchVert(Col, Row, I, J: Integer; var P: TVec3f);")
        .method("SETPATCHVERT", &TEvaluator2D::SetPatchVert,
                "procedure SetPatchVert(Col, Row, I, J: Integer; const P: TVec3f);")
        .method("SETPATCHTEXCOORD", &TEvaluator2D::SetPatchTexCoord,
                "procedure SetPatchTexCoord(Col, Row, TexCoordSet: Integer);")
        .method("ADDPATCHSHADER",
                [](TEvaluator2D* self, std::int32_t col, std::int32_t row, scene::TShader* shader) {
                    // The result, if there is one, is dropped, so the binding returns nothing, as
                    // its procedure declaration says.
                    self->AddPatchShader(col, row, shader);
                },
                "procedure AddPatchShader(Col, Row: Integer; Shader: TShader);")
        .method("SETDIMENSIONS", &TEvaluator2D::SetDimensions,
                "procedure SetDimensions(U, V: Integer; OriginX, OriginZ, SizeX, SizeZ: Single);")
        .method("SETRESOLUTION", &TEvaluator2D::SetResolution,
                "procedure SetResolution(ResolutionU, ResolutionV: Integer);")
        .method("RECOMPUTEALL", &TEvaluator2D::RecomputeAll, "procedure RecomputeAll;")
        .method("ADDPATCHTOMESH", &TEvaluator2D::AddPatchToMesh, "procedure AddPatchToMesh(Col, Row: Integer);")
        .method("BUILDMESH", &TEvaluator2D::BuildMesh, "procedure BuildMesh;")
        .method("EVALUATE", &TEvaluator2D::Evaluate, "procedure Evaluate(X, Z: Single; var P: TVec3f);")
        .method("EVALNORMAL", &TEvaluator2D::EvalNormal, "procedure EvalNormal(X, Z: Single; var N: TVec3f);")
        .method("SETPATCHBOUNDING", &TEvaluator2D::SetPatchBounding, "procedure SetPatchBounding(Col, Row: Integer);")
        .method("SETBOUNDINGS", &TEvaluator2D::SetBoundings, "procedure SetBoundings;")
        .method("SETFLATPATCHEDGES", &TEvaluator2D::SetFlatPatchEdges,
                "procedure SetFlatPatchEdges(Col1, Row1, Col2, Row2: Integer);")
        .method("BINDTOPATCHES", &TEvaluator2D::BindToPatches, "procedure BindToPatches(Obj: TObj);");
}

}  // namespace kx::mesh
