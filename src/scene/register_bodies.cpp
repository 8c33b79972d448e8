/*
 * Publishes the scene's geometry classes to a Pascal-style script engine. registerBodies is the
 * one entry point: it installs the random source for expressions, then runs one function per class
 * or small class family, each opening a class builder on the shared registry. An entry pairs an
 * upper-case script name with a C++ member or small adapter and with its Pascal declaration as
 * text, so all three must agree. Among the classes registered here, a base goes in before its
 * derived classes, from TBaseBody through TBody to the solids.
 */
#include "scene/register_bodies.h"

#include <string>

#include "mesh/skin_mesh.h"
#include "mesh/tri_mesh.h"
#include "scene/body.h"
#include "scene/expression_state.h"
#include "scene/extrusion.h"
#include "scene/height_field.h"
#include "scene/parameter.h"
#include "scene/planar.h"
#include "scene/poly_lists.h"
#include "scene/register_field_property.h"
#include "scene/solid_box.h"
#include "scene/solid_cone.h"
#include "scene/solid_gear.h"
#include "scene/solid_hedron.h"
#include "scene/solid_pipe.h"
#include "scene/solid_plane.h"
#include "scene/solid_rotation.h"
#include "scene/solid_sphere.h"
#include "scene/solid_toroid.h"
#include "script/bridge/registry.h"

namespace kx::scene {

namespace {

// Turns a compile-time list of shader kinds into a plain function that a script method can point
// at. Kinds is a reference template argument, so it must name an object with static storage, and
// each list yields its own instantiation. That leaves only self and prim in the signature, which
// is what the script declaration shows.
template <const auto& Kinds>
TShader* firstPrimitiveShader(TBody* self, std::int32_t prim) {
    // The search itself stays in TBody. The same member also serves the script call that brings
    // its own kind list, so a change there reaches both the fixed and the free form.
    return self->GetFirstPrimitiveShader(prim, Kinds);
}
// Write side of the same scheme. The primitive and the shader come from the script while the kind
// list is baked in, so a getter and its setter match only if both are registered with the same
// constant.
template <const auto& Kinds>
void setFirstPrimitiveShader(TBody* self, std::int32_t prim, TShader* shader) {
    // The kinds sit between the primitive and the shader here, whereas the script call passes
    // primitive and shader side by side.
    self->SetFirstPrimitiveShader(prim, Kinds, shader);
}
// Shortcut fixed to primitive 0. With kTextureKinds, a script's GetFirstTex becomes
// GetFirstPrimitiveShader(0, kTextureKinds), which is the same call that GetFirstPrimitiveTex(0)
// makes.
template <const auto& Kinds>
TShader* firstShader(TBody* self) {
    // For a body that has no primitives the result is whatever GetFirstPrimitiveShader gives for
    // index 0, since the wrapper adds no case of its own.
    return self->GetFirstPrimitiveShader(0, Kinds);
}
// Assigns through primitive 0 and passes on no other index. To address another primitive a script
// has to use the SetFirstPrimitive form, which takes the index as its first argument.
template <const auto& Kinds>
void setFirstShader(TBody* self, TShader* shader) {
    // The literal 0 must stay the same as in firstShader, or a script that sets a shader and reads
    // it back would be working on two different primitives.
    self->SetFirstPrimitiveShader(0, Kinds, shader);
}

// ---- TPolyLists -------------------------------------------------------------------------------

void registerPolyLists(script::Registry& reg) {
    // The vertex calls, such as NextVertex and VertexNormal, take no polygon or vertex index, so
    // what they act on has to follow from the object's state and the calls made before.
    // RenumVertices and PolyInvertOrientation instead name their polygon. Names ending in v take
    // one vector or colour where the plain form takes separate components, for example
    // NextVertexv(V) beside NextVertex(X, Y, Z).
    reg.cls<TPolyLists, core::TObject>("TPOLYLISTS")
        .constructor<>("CREATE", "constructor Create;")
        .method("RENUMPOLYS", &TPolyLists::RenumPolys, "procedure RenumPolys(N: Integer);")
        .method("RENUMVERTICES", &TPolyLists::RenumVertices, "procedure RenumVertices(Poly, N: Integer);")
        .method("NEXTPOLY", &TPolyLists::NextPoly, "function NextPoly(Mode, N: Integer): Integer;")
        .method("NEXTVERTEX", &TPolyLists::NextVertex, "procedure NextVertex(X, Y, Z: Single);")
        .method("NEXTVERTEXV", &TPolyLists::NextVertexv, "procedure NextVertexv(const V: TVec3f);")
        .method("VERTEXNORMAL", &TPolyLists::VertexNormal, "procedure VertexNormal(X, Y, Z: Single);")
        .method("VERTEXNORMALV", &TPolyLists::VertexNormalv, "procedure VertexNormalv(const N: TVec3f);")
        .method("VERTEXCOLOR", &TPolyLists::VertexColor, "procedure VertexColor(R, G, B, A: Single);")
        .method("VERTEXCOLORV", &TPolyLists::VertexColorv, "procedure VertexColorv(const C: TColor4f);")
        .method("VERTEXTEXCOORD", &TPolyLists::VertexTexCoord,
                "procedure VertexTexCoord(S, T, R, Q: Single);")
        .method("VERTEXTEXCOORDV", &TPolyLists::VertexTexCoordv,
                "procedure VertexTexCoordv(const T: TTexCoord4f);")
        .method("POLYINVERTORIENTATION", &TPolyLists::PolyInvertOrientation,
                "procedure PolyInvertOrientation(Poly: Integer);");
}

// ---- TBaseBody ----------------------------------------------------------------------------------

void registerBaseBodyPools(script::ClassBuilder<TBaseBody>& b) {
    using B = TBaseBody;
    // Registers the constructor and the access to the stored component pools: vertices, normals,
    // two kinds of colour, fog coordinates, texture coordinates and attributes. The last two come
    // in numbered sets, so their calls take SetNo ahead of the element index. The getters hand
    // results back through a var parameter, except GetFogCoord, which returns its single number as
    // a function result. The constructor is added here and in neither of the other two helpers,
    // because all three fill the same builder.
    b.constructor<>("CREATE", "constructor Create;")
        .method("CLEARPRIMITIVES", &B::ClearPrimitives, "procedure ClearPrimitives;")
        .virtualMethod("BUILDMESH", &B::BuildMesh, "procedure BuildMesh;")
        .method("GETTEXUNITS", &B::GetTexUnits, "function GetTexUnits: Integer;")
        .method("GETATTRIBINDICES", &B::GetAttribIndices, "function GetAttribIndices: Integer;")
        .method("GETCOLORCOMPONENTS", &B::GetColorComponents, "function GetColorComponents: Integer;")
        .method("SETCOLORCOMPONENTS", &B::SetColorComponents, "procedure SetColorComponents(N: Integer);")
        .method("GETTEXCOORDCOMPONENTS", &B::GetTexCoordComponents,
                "function GetTexCoordComponents(SetNo: Integer): Integer;")
        .method("GETATTRIBCOMPONENTS", &B::GetAttribComponents,
                "function GetAttribComponents(SetNo: Integer): Integer;")
        .method("SETTEXCOORDCOMPONENTS", &B::SetTexCoordComponents,
                "procedure SetTexCoordComponents(SetNo, N: Integer);")
        .method("SETATTRIBCOMPONENTS", &B::SetAttribComponents,
                "procedure SetAttribComponents(SetNo, N: Integer);")
        .method("GETVERTNUM", &B::GetVertNum, "function GetVertNum: Integer;")
        .method("GETNORMNUM", &B::GetNormNum, "function GetNormNum: Integer;")
        .method("GETCOLORNUM", &B::GetColorNum, "function GetColorNum: Integer;")
        .method("GETSECONDARYCOLORNUM", &B::GetSecondaryColorNum, "function GetSecondaryColorNum: Integer;")
        .method("GETFOGCOORDNUM", &B::GetFogCoordNum, "function GetFogCoordNum: Integer;")
        .method("GETTEXCOORDNUM", &B::GetTexCoordNum, "function GetTexCoordNum(SetNo: Integer): Integer;")
        .method("GETATTRIBNUM", &B::GetAttribNum, "function GetAttribNum(SetNo: Integer): Integer;")
        .method("VERTINDEX", &B::VertIndex, "function VertIndex(const V: TVec3f): Integer;")
        .method("NORMINDEX", &B::NormIndex, "function NormIndex(const N: TVec3f): Integer;")
        .method("COLORINDEX", &B::ColorIndex, "function ColorIndex(const C: TColor4f): Integer;")
        .method("SECONDARYCOLORINDEX", &B::SecondaryColorIndex,
                "function SecondaryColorIndex(const C: TColor3f): Integer;")
        .method("FOGCOORDINDEX", &B::FogCoordIndex, "function FogCoordIndex(F: Single): Integer;")
        .method("TEXCOORDINDEX", &B::TexCoordIndex,
                "function TexCoordIndex(SetNo: Integer; const T: TTexCoord4f): Integer;")
        .method("ATTRIBINDEX", &B::AttribIndex,
                "function AttribIndex(SetNo: Integer; const A: TVec4f): Integer;")
        .method("SENDNORMS", &B::SendNorms, "procedure SendNorms(Send: Boolean);")
        .method("SENDCOLORS", &B::SendColors, "procedure SendColors(Send: Boolean);")
        .method("SENDSECONDARYCOLORS", &B::SendSecondaryColors,
                "procedure SendSecondaryColors(Send: Boolean);")
        .method("SENDFOGCOORDS", &B::SendFogCoords, "procedure SendFogCoords(Send: Boolean);")
        .method("SENDTEXCOORDS", &B::SendTexCoords, "procedure SendTexCoords(Send: Boolean);")
        .method("SENDATTRIBS", &B::SendAttribs, "procedure SendAttribs(Send: Boolean);")
        .virtualMethod("GETVERT", &B::GetVert, "procedure GetVert(Index: Integer; var V: TVec3f);")
        .virtualMethod("GETNORM", &B::GetNorm, "procedure GetNorm(Index: Integer; var N: TVec3f);")
        .virtualMethod("GETCOLOR", &B::GetColor, "procedure GetColor(Index: Integer; var C: TColor4f);")
        .virtualMethod("GETSECONDARYCOLOR", &B::GetSecondaryColor,
                       "procedure GetSecondaryColor(Index: Integer; var C: TColor3f);")
        .virtualMethod("GETFOGCOORD", &B::GetFogCoord, "function GetFogCoord(Index: Integer): Single;")
        .virtualMethod("GETTEXCOORD", &B::GetTexCoord,
                       "procedure GetTexCoord(SetNo, Index: Integer; var T: TTexCoord4f);")
        .virtualMethod("GETATTRIB", &B::GetAttrib,
                       "procedure GetAttrib(SetNo, Index: Integer; var A: TVec4f);")
        .method("SETVERT", &B::SetVert, "procedure SetVert(Index: Integer; const V: TVec3f);")
        .method("SETNORM", &B::SetNorm, "procedure SetNorm(Index: Integer; const N: TVec3f);")
        .method("SETCOLOR", &B::SetColor, "procedure SetColor(Index: Integer; const C: TColor4f);")
        .method("SETSECONDARYCOLOR", &B::SetSecondaryColor,
                "procedure SetSecondaryColor(Index: Integer; const C: TColor3f);")
        .method("SETFOGCOORD", &B::SetFogCoord, "procedure SetFogCoord(Index: Integer; F: Single);")
        .method("SETTEXCOORD", &B::SetTexCoord,
                "procedure SetTexCoord(SetNo, Index: Integer; const T: TTexCoord4f);")
        .method("SETATTRIB", &B::SetAttrib, "procedure SetAttrib(SetNo, Index: Integer; const A: TVec4f);");
}

// Adds the calls that see the body as a list of primitives, along with conversion to and from
// other mesh types and the removal of unused pool entries. It adds to the builder it is given and
// opens no class, so it works only on the builder registerBaseBody made.
void registerBaseBodyPrimitives(script::ClassBuilder<TBaseBody>& b) {
    using B = TBaseBody;
    // Arguments are positional, and their order is not uniform: GetPrimitiveVert takes the
    // primitive, the vertex and then the var result, but GetPrimitiveTexCoord and
    // GetPrimitiveAttrib take the primitive, the set, the var result and the vertex last. The fog
    // coordinate of a primitive also comes back through a var parameter, unlike GetFogCoord, which
    // is a function. The texts have to keep these differences, since they follow the C++ members.
    b.virtualMethod("GETPRIMITIVES", &B::GetPrimitives, "function GetPrimitives: Integer;")
        .virtualMethod("GETPRIMITIVEVERTS", &B::GetPrimitiveVerts,
                       "function GetPrimitiveVerts(Prim: Integer): Integer;")
        .virtualMethod("GETPRIMITIVEMODE", &B::GetPrimitiveMode,
                       "function GetPrimitiveMode(Prim: Integer): Integer;")
        .virtualMethod("DRAWPRIMITIVE", &B::DrawPrimitive, "procedure DrawPrimitive(Prim: Integer);")
        .virtualMethod("GETPRIMITIVEVERT", &B::GetPrimitiveVert,
                       "procedure GetPrimitiveVert(Prim, Vertex: Integer; var V: TVec3f);")
        .virtualMethod("GETPRIMITIVENORM", &B::GetPrimitiveNorm,
                       "procedure GetPrimitiveNorm(Prim, Vertex: Integer; var N: TVec3f);")
        .virtualMethod("GETPRIMITIVECOLOR", &B::GetPrimitiveColor,
                       "procedure GetPrimitiveColor(Prim, Vertex: Integer; var C: TColor4f);")
        .virtualMethod("GETPRIMITIVESECONDARYCOLOR", &B::GetPrimitiveSecondaryColor,
                       "procedure GetPrimitiveSecondaryColor(Prim, Vertex: Integer; var C: TColor3f);")
        .virtualMethod("GETPRIMITIVEFOGCOORD", &B::GetPrimitiveFogCoord,
                       "procedure GetPrimitiveFogCoord(Prim, Vertex: Integer; var F: Single);")
        .virtualMethod(
            "GETPRIMITIVETEXCOORD", &B::GetPrimitiveTexCoord,
            "procedure GetPrimitiveTexCoord(Prim, SetNo: Integer; var T: TTexCoord4f; Vertex: Integer);")
        .virtualMethod("GETPRIMITIVEATTRIB", &B::GetPrimitiveAttrib,
                       "procedure GetPrimitiveAttrib(Prim, SetNo: Integer; var A: TVec4f; Vertex: Integer);")
        .method("CREATEPOLYLISTS", &B::CreatePolyLists, "function CreatePolyLists: TPolyLists;")
        .method("GENERATEFROMPOLYLISTS", &B::GenerateFromPolyLists,
                "procedure GenerateFromPolyLists(Lists: TPolyLists; Free: Boolean);")
        .method("GENERATEFROMTRIMESH", &B::GenerateFromTriMesh,
                "procedure GenerateFromTriMesh(Mesh: TTriMesh; Free: Boolean);")
        .method("COPYTOBASEBODY", &B::CopyToBaseBody,
                "procedure CopyToBaseBody(Body: TBaseBody; MoveChildren, AddToParent: Boolean);")
        .method("COPYTOTRIMESH", &B::CopyToTriMesh,
                "procedure CopyToTriMesh(Mesh: TTriMesh; MoveChildren, AddToParent: Boolean);")
        .method("COPYTOSKINMESH", &B::CopyToSkinMesh,
                "procedure CopyToSkinMesh(Mesh: TSkinMesh; MoveChildren, AddToParent: Boolean);")
        .method("REMOVEUNUSEDVERTICES", &B::RemoveUnusedVertices, "procedure RemoveUnusedVertices;")
        .method("REMOVEUNUSEDNORMALS", &B::RemoveUnusedNormals, "procedure RemoveUnusedNormals;")
        .method("REMOVEUNUSEDCOLORS", &B::RemoveUnusedColors, "procedure RemoveUnusedColors;")
        .method("REMOVEUNUSEDSECONDARYCOLORS", &B::RemoveUnusedSecondaryColors,
                "procedure RemoveUnusedSecondaryColors;")
        .method("REMOVEUNUSEDFOGCOORDS", &B::RemoveUnusedFogCoords, "procedure RemoveUnusedFogCoords;")
        .method("REMOVEUNUSEDTEXCOORDS", &B::RemoveUnusedTexCoords,
                "procedure RemoveUnusedTexCoords(SetNo: Integer);")
        .method("REMOVEUNUSEDATTRIBS", &B::RemoveUnusedAttribs,
                "procedure RemoveUnusedAttribs(SetNo: Integer);")
        .method("REMOVEUNUSEDVERTCOMPONENTS", &B::RemoveUnusedVertComponents,
                "procedure RemoveUnusedVertComponents;")
        .method("COLLAPSEVERTCOMPONENTS", &B::CollapseVertComponents, "procedure CollapseVertComponents;")
        .method("REMOVEVERTEX", &B::RemoveVertex, "procedure RemoveVertex;")
        .method("PRIMITIVEPLNEXTVERTEX", &B::PrimitivePLNextVertex,
                "procedure PrimitivePLNextVertex(Prim, Vertex: Integer; Lists: TPolyLists);")
        .virtualMethod("PRIMITIVEEXPANDINDEX", &B::PrimitiveExpandIndex,
                       "procedure PrimitiveExpandIndex(Prim: Integer; var First, Last: Integer);");
}

// Adds the operations that rework a primitive in place or move it: normals, texture coordinates,
// component changes, copying and deletion. Nearly all take the primitive index; ComputeTangent,
// ConvertToTriangles and EnsureVertComponents take none. TBody later registers index-free calls
// with related names, such as ComputeFlatNormalVectors beside PrimitiveComputeFlatNormalVectors.
void registerBaseBodyOperations(script::ClassBuilder<TBaseBody>& b) {
    using B = TBaseBody;
    // PrimitiveReposition names its target first and its source second, while PositionShader on
    // TBody takes the source index first. Both are plain integers, so exchanging them in a script
    // raises no type error. PrimitiveLinTransformComponents likewise takes two Single values, with
    // the offset ahead of the factor.
    b.virtualMethod("PRIMITIVEINVERTORIENTATION", &B::PrimitiveInvertOrientation,
                    "procedure PrimitiveInvertOrientation(Prim: Integer);")
        .virtualMethod("PRIMITIVECOMPUTESTANDARDNORMALVECTORS", &B::PrimitiveComputeStandardNormalVectors,
                       "procedure PrimitiveComputeStandardNormalVectors(Prim: Integer);")
        .virtualMethod("PRIMITIVECOMPUTEFLATNORMALVECTORS", &B::PrimitiveComputeFlatNormalVectors,
                       "procedure PrimitiveComputeFlatNormalVectors(Prim: Integer);")
        .virtualMethod("PRIMITIVECOMPUTESMOOTHNORMALVECTORS", &B::PrimitiveComputeSmoothNormalVectors,
                       "procedure PrimitiveComputeSmoothNormalVectors(Prim: Integer);")
        .virtualMethod("PRIMITIVECOMPUTESPHERICNORMALVECTORS", &B::PrimitiveComputeSphericNormalVectors,
                       "procedure PrimitiveComputeSphericNormalVectors(Prim: Integer);")
        .virtualMethod("PRIMITIVEREPOSITION", &B::PrimitiveReposition,
                       "procedure PrimitiveReposition(ToPrim, FromPrim: Integer);")
        .virtualMethod("PRIMITIVEINVERTNORMALVECTORS", &B::PrimitiveInvertNormalVectors,
                       "procedure PrimitiveInvertNormalVectors(Prim: Integer);")
        .virtualMethod("PRIMITIVELOCALTEXCOORDS", &B::PrimitiveLocalTexCoords,
                       "procedure PrimitiveLocalTexCoords(Prim: Integer);")
        .virtualMethod("PRIMITIVELOCALCLAMPEDTEXCOORDS", &B::PrimitiveLocalClampedTexCoords,
                       "procedure PrimitiveLocalClampedTexCoords(Prim: Integer);")
        .virtualMethod("PRIMITIVEOBJECTTEXCOORDS", &B::PrimitiveObjectTexCoords,
                       "procedure PrimitiveObjectTexCoords(Prim: Integer);")
        .virtualMethod("PRIMITIVENORMALTEXCOORDS", &B::PrimitiveNormalTexCoords,
                       "procedure PrimitiveNormalTexCoords(Prim: Integer);")
        .virtualMethod("PRIMITIVESCREENTEXCOORDS", &B::PrimitiveScreenTexCoords,
                       "procedure PrimitiveScreenTexCoords(Prim: Integer);")
        .virtualMethod("PRIMITIVESWAPCOMPONENTS", &B::PrimitiveSwapComponents,
                       "procedure PrimitiveSwapComponents(Prim, A, B: Integer);")
        .virtualMethod(
            "PRIMITIVELINTRANSFORMCOMPONENTS", &B::PrimitiveLinTransformComponents,
            "procedure PrimitiveLinTransformComponents(Prim, Mask: Integer; Offset, Factor: Single);")
        .virtualMethod("PRIMITIVECOPYINTO", &B::PrimitiveCopyInto,
                       "procedure PrimitiveCopyInto(Prim: Integer; Body: TBaseBody);")
        .virtualMethod("PRIMITIVEDELETE", &B::PrimitiveDelete, "procedure PrimitiveDelete(Prim: Integer);")
        .virtualMethod("COMPUTETANGENT", &B::ComputeTangent, "procedure ComputeTangent;")
        .virtualMethod("CONVERTTOTRIANGLES", &B::ConvertToTriangles, "procedure ConvertToTriangles;")
        .virtualMethod("ENSUREVERTCOMPONENTS", &B::EnsureVertComponents, "procedure EnsureVertComponents;");
}

// Opens TBaseBody once and lets three helpers fill it. The split only breaks up a very long chain;
// to a script the entries form a single class.
void registerBaseBody(script::Registry& reg) {
    // This builder is a local that the helpers take by reference, so their entries accumulate in
    // one place. TDisplayList is named as the base, so the class hangs below it in the script's
    // class tree.
    auto b = reg.cls<TBaseBody, TDisplayList>("TBASEBODY");
    // The helpers share no entries with one another, so a new method belongs in exactly one of
    // them. Registering the same name in two would give the class a duplicate.
    registerBaseBodyPools(b);
    registerBaseBodyPrimitives(b);
    registerBaseBodyOperations(b);
}

// ---- TBody --------------------------------------------------------------------------------------

void registerBodyShaders(script::ClassBuilder<TBody>& b) {
    using B = TBody;
    b.virtualMethod("GETSHADER", &B::GetShader, "function GetShader(Prim, I: Integer): TShader;")
        .virtualMethod("GETSHADERS", &B::GetShaders, "function GetShaders(Prim: Integer): Integer;")
        .virtualMethod("ADDSHADER", &B::AddShader, "procedure AddShader(Prim: Integer; Shader: TShader);")
        .virtualMethod("REMOVESHADER", &B::RemoveShader, "procedure RemoveShader(Prim, I: Integer);")
        .virtualMethod("POSITIONSHADER", &B::PositionShader,
                       "procedure PositionShader(Prim, FromIndex, ToIndex: Integer);")
        .virtualMethod("SWAPSHADERS", &B::SwapShaders, "procedure SwapShaders(Prim, I, J: Integer);")
        .virtualMethod("SETSHADER", &B::SetShader, "procedure SetShader(Prim, I: Integer; Shader: TShader);")
        .method("DEFAULTSHADERS", &B::DefaultShaders, "procedure DefaultShaders;")
        .method(
            "GETFIRSTPRIMITIVESHADER",
            [](TBody* self, std::int32_t prim, std::span<const std::int32_t> kinds) {
                // The script's open array arrives as a span, which refers to the elements without
                // owning them. It is passed straight on and not kept, so nothing here depends on
                // how long the script's array lives.
                return self->GetFirstPrimitiveShader(prim, kinds);
            },
            "function GetFirstPrimitiveShader(Prim: Integer; const Kinds: array of Integer): TShader;")
        .method("GETFIRSTPRIMITIVERS", firstPrimitiveShader<kRenderSettingsKinds>,
                "function GetFirstPrimitiveRS(Prim: Integer): TShader;")
        .method("GETFIRSTPRIMITIVETS", firstPrimitiveShader<kTextureSettingsKinds>,
                "function GetFirstPrimitiveTS(Prim: Integer): TShader;")
        .method("GETFIRSTPRIMITIVETEX", firstPrimitiveShader<kTextureKinds>,
                "function GetFirstPrimitiveTex(Prim: Integer): TShader;")
        .method("GETFIRSTPRIMITIVEMAT", firstPrimitiveShader<kMaterialKinds>,
                "function GetFirstPrimitiveMat(Prim: Integer): TShader;")
        .method("GETFIRSTPRIMITIVEVP", firstPrimitiveShader<kVertexProgramKinds>,
                "function GetFirstPrimitiveVP(Prim: Integer): TShader;")
        .method("GETFIRSTPRIMITIVEFP", firstPrimitiveShader<kFragmentProgramKinds>,
                "function GetFirstPrimitiveFP(Prim: Integer): TShader;")
        .method(
            "SETFIRSTPRIMITIVESHADER",
            [](TBody* self, std::int32_t prim, std::span<const std::int32_t> kinds, TShader* shader) {
                // Kinds comes before Shader both in the lambda and in the declaration. The
                // fixed-kind setters below leave it out, so their shader is the second argument
                // and not the third.
                self->SetFirstPrimitiveShader(prim, kinds, shader);
            },
            "procedure SetFirstPrimitiveShader(Prim: Integer; const Kinds: array of Integer; Shader: "
            "TShader);")
        .method("SETFIRSTPRIMITIVERS", setFirstPrimitiveShader<kRenderSettingsKinds>,
                "procedure SetFirstPrimitiveRS(Prim: Integer; Shader: TShader);")
        .method("SETFIRSTPRIMITIVETS", setFirstPrimitiveShader<kTextureSettingsKinds>,
                "procedure SetFirstPrimitiveTS(Prim: Integer; Shader: TShader);")
        .method("SETFIRSTPRIMITIVETEX", setFirstPrimitiveShader<kTextureKinds>,
                "procedure SetFirstPrimitiveTex(Prim: Integer; Shader: TShader);")
        .method("SETFIRSTPRIMITIVEMAT", setFirstPrimitiveShader<kMaterialKinds>,
                "procedure SetFirstPrimitiveMat(Prim: Integer; Shader: TShader);")
        .method("SETFIRSTPRIMITIVEVP", setFirstPrimitiveShader<kVertexProgramKinds>,
                "procedure SetFirstPrimitiveVP(Prim: Integer; Shader: TShader);")
        .method("SETFIRSTPRIMITIVEFP", setFirstPrimitiveShader<kFragmentProgramKinds>,
                "procedure SetFirstPrimitiveFP(Prim: Integer; Shader: TShader);")
        .method("GETFIRSTRS", firstShader<kRenderSettingsKinds>, "function GetFirstRS: TShader;")
        .method("GETFIRSTTS", firstShader<kTextureSettingsKinds>, "function GetFirstTS: TShader;")
        .method("GETFIRSTTEX", firstShader<kTextureKinds>, "function GetFirstTex: TShader;")
        .method("GETFIRSTMAT", firstShader<kMaterialKinds>, "function GetFirstMat: TShader;")
        .method("GETFIRSTVP", firstShader<kVertexProgramKinds>, "function GetFirstVP: TShader;")
        .method("GETFIRSTFP", firstShader<kFragmentProgramKinds>, "function GetFirstFP: TShader;")
        .method("SETFIRSTRS", setFirstShader<kRenderSettingsKinds>, "procedure SetFirstRS(Shader: TShader);")
        .method("SETFIRSTTS", setFirstShader<kTextureSettingsKinds>, "procedure SetFirstTS(Shader: TShader);")
        .method("SETFIRSTTEX", setFirstShader<kTextureKinds>, "procedure SetFirstTex(Shader: TShader);")
        .method("SETFIRSTMAT", setFirstShader<kMaterialKinds>, "procedure SetFirstMat(Shader: TShader);")
        .method("SETFIRSTVP", setFirstShader<kVertexProgramKinds>, "procedure SetFirstVP(Shader: TShader);")
        .method("SETFIRSTFP", setFirstShader<kFragmentProgramKinds>,
                "procedure SetFirstFP(Shader: TShader);");
}

// Builds the TBody class in three steps on one builder: whole-body operations, then the shader
// calls from registerBodyShaders, then texture units, comparison and output. The solids name TBody
// as their base, so what is added here is meant to be reachable from them too.
void registerBody(script::Registry& reg) {
    using B = TBody;
    // TBaseBody has to be in the registry by this point, which is why registerBodies calls
    // registerBaseBody first.
    auto b = reg.cls<TBody, TBaseBody>("TBODY");
    // The calls without a primitive argument stand for the whole body and complement the
    // per-primitive ones on TBaseBody. Clone and Separate are functions with a TBody result, so a
    // script receives an object from them, while the rest of this chain are procedures or return
    // an Integer.
    b.constructor<>("CREATE", "constructor Create;")
        .method("GETIDENTITY", &B::GetIdentity, "function GetIdentity: Integer;")
        .virtualMethod("CLONE", &B::Clone, "function Clone: TBody;")
        .method("SETMINMAX", &B::SetMinMax, "procedure SetMinMax;")
        .method("COMPUTESTANDARDNORMALVECTORS", &B::ComputeStandardNormalVectors,
                "procedure ComputeStandardNormalVectors;")
        .method("COMPUTEFLATNORMALVECTORS", &B::ComputeFlatNormalVectors,
                "procedure ComputeFlatNormalVectors;")
        .method("COMPUTESMOOTHNORMALVECTORS", &B::ComputeSmoothNormalVectors,
                "procedure ComputeSmoothNormalVectors;")
        .method("COMPUTESPHERICNORMALVECTORS", &B::ComputeSphericNormalVectors,
                "procedure ComputeSphericNormalVectors;")
        .method("INVERTNORMALVECTORS", &B::InvertNormalVectors, "procedure InvertNormalVectors;")
        .method("INVERTORIENTATION", &B::InvertOrientation, "procedure InvertOrientation;")
        .virtualMethod("SCALEDNORMALVECTORS", &B::ScaledNormalVectors, "procedure ScaledNormalVectors;")
        .virtualMethod("UNSCALEDNORMALVECTORS", &B::UnScaledNormalVectors, "procedure UnScaledNormalVectors;")
        .method("LOCALTEXCOORDS", &B::LocalTexCoords, "procedure LocalTexCoords;")
        .method("LOCALCLAMPEDTEXCOORDS", &B::LocalClampedTexCoords, "procedure LocalClampedTexCoords;")
        .method("OBJECTTEXCOORDS", &B::ObjectTexCoords, "procedure ObjectTexCoords;")
        .method("SCREENTEXCOORDS", &B::ScreenTexCoords, "procedure ScreenTexCoords;")
        .virtualMethod("LOCALIZE", &B::Localize, "procedure Localize;")
        .virtualMethod("CENTER", &B::Center, "procedure Center;")
        .method("QUADSTRIPTOTRIFAN", &B::QuadStripToTriFan, "function QuadStripToTriFan: Integer;")
        .method("SEPARATE", &B::Separate, "function Separate(Axis, MinimumVertices: Integer): TBody;");
    // Ends the chain for a moment, because the helper is a free function that needs the builder
    // itself. The chain then starts again on b, and the entries before and after land in the same
    // class.
    registerBodyShaders(b);
    // SetTexUnits is registered on TBody, while its reader GetTexUnits sits on TBaseBody, so a
    // script can read the count on either class but set it only from TBody down. WriteBody goes
    // through a lambda that takes the file name as a std::string and returns nothing, which fits
    // the script's procedure form.
    b.method("SETTEXUNITS", &B::SetTexUnits, "procedure SetTexUnits(N: Integer);")
        .method("EXPANDTEXUNITS", &B::ExpandTexUnits, "procedure ExpandTexUnits;")
        .virtualMethod("COPYTEXCOORDS", &B::CopyTexCoords,
                       "procedure CopyTexCoords(FromSet, ToSet: Integer);")
        .virtualMethod("SWAPTEXCOORDS", &B::SwapTexCoords, "procedure SwapTexCoords(A, B: Integer);")
        .method("PUSHSHADERS", &B::PushShaders, "procedure PushShaders;")
        .method("POPSHADERS", &B::PopShaders, "procedure PopShaders;")
        .method("ISSAMEAS", &B::IsSameAs, "function IsSameAs(Other: TBody; IgnoreShaders: Boolean): Boolean;")
        .method(
            "WRITEBODY", [](TBody* self, const std::string& name) { self->WriteBody(name); },
            "procedure WriteBody(FileName: string);");
}

// ---- the primitive solids -----------------------------------------------------------------------

void registerSphere(script::Registry& reg) {
    // The solids below follow one pattern: a parameterless Standard constructor, a Create that
    // takes the dimensions, SetDimensions with the same parameters as Create, a Make call, and one
    // property per dimension. Adding a dimension therefore means touching the constructor's type
    // list, two declaration texts and the property list.
    auto b = reg.cls<TSphere, TBody>("TSPHERE");
    // The type list of the second constructor is written by hand and has to follow the text: seven
    // Single values as float, two Integer values as std::int32_t and three Boolean values as bool,
    // twelve in all. Within a run of equal types only the order tells the values apart, so
    // swapping LatitudeStart and LatitudeEnd in the text would still compile and silently exchange
    // them.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, float, float, float, float, float, std::int32_t, std::int32_t, bool, bool,
                     bool>(
            "CREATE",
            "constructor Create(Rad, LongitudeStart, LongitudeSweep, LatitudeStart, LatitudeEnd, Exponent1, "
            "Exponent2: Single; Slices, Stacks: Integer; Close, Top, Bottom: Boolean);")
        .method("SETDIMENSIONS", &TSphere::SetDimensions,
                "procedure SetDimensions(Rad, LongitudeStart, LongitudeSweep, LatitudeStart, LatitudeEnd, "
                "Exponent1, "
                "Exponent2: Single; Slices, Stacks: Integer; Close, Top, Bottom: Boolean);")
        .method("MAKESPHEREBODY", &TSphere::MakeSphereBody, "procedure MakeSphereBody;");
    // fieldProperty is a free function that takes the builder as an argument, so the method chain
    // has to end before it. The data member is a template argument, which fixes it at compile
    // time. MakeSphereBody is a separate script call, and nothing in this registration links a
    // property write to it.
    fieldProperty<&TSphere::Rad>(b, "RAD", "property Rad: Single read write;");
    // Longitude is described by a start and a sweep but latitude by a start and an end, so the
    // second value of the two pairs does not mean the same thing. Code that fills them generically
    // would get one of them wrong.
    fieldProperty<&TSphere::LongitudeStart>(b, "LONGITUDESTART",
                                            "property LongitudeStart: Single read write;");
    fieldProperty<&TSphere::LongitudeSweep>(b, "LONGITUDESWEEP",
                                            "property LongitudeSweep: Single read write;");
    fieldProperty<&TSphere::LatitudeStart>(b, "LATITUDESTART", "property LatitudeStart: Single read write;");
    fieldProperty<&TSphere::LatitudeEnd>(b, "LATITUDEEND", "property LatitudeEnd: Single read write;");
    fieldProperty<&TSphere::Exponent1>(b, "EXPONENT1", "property Exponent1: Single read write;");
    fieldProperty<&TSphere::Exponent2>(b, "EXPONENT2", "property Exponent2: Single read write;");
    // The counts are Integer while the dimensions above are Single. The type word in the text is
    // what the script goes by, so it has to change along with the field's type.
    fieldProperty<&TSphere::Slices>(b, "SLICES", "property Slices: Integer read write;");
    fieldProperty<&TSphere::Stacks>(b, "STACKS", "property Stacks: Integer read write;");
    // Close, Top and Bottom keep the order they have in Create, which makes it easy to check the
    // property list against the constructor.
    fieldProperty<&TSphere::Close>(b, "CLOSE", "property Close: Boolean read write;");
    fieldProperty<&TSphere::Top>(b, "TOP", "property Top: Boolean read write;");
    fieldProperty<&TSphere::Bottom>(b, "BOTTOM", "property Bottom: Boolean read write;");
}

// Smallest case of the pattern, with three equal types and no counts or flags, and so a convenient
// model for a new solid.
void registerBox(script::Registry& reg) {
    auto b = reg.cls<TBox, TBody>("TBOX");
    // All three values are Single, so the compiler cannot notice an exchange. Create(2, 3, 4)
    // means Length 2, Width 3 and Height 4 only because the text and the C++ constructor list them
    // in that order.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, float>("CREATE", "constructor Create(Length, Width, Height: Single);")
        .method("SETDIMENSIONS", &TBox::SetDimensions,
                "procedure SetDimensions(Length, Width, Height: Single);")
        .method("MAKEBOXBODY", &TBox::MakeBoxBody, "procedure MakeBoxBody;");
    fieldProperty<&TBox::Length>(b, "LENGTH", "property Length: Single read write;");
    fieldProperty<&TBox::Width>(b, "WIDTH", "property Width: Single read write;");
    fieldProperty<&TBox::Height>(b, "HEIGHT", "property Height: Single read write;");
}

// Takes two radii, one for the base and one for the apex, so the declaration also admits shapes
// whose apex is not a point.
void registerCone(script::Registry& reg) {
    auto b = reg.cls<TCone, TBody>("TCONE");
    // Eleven constructor arguments: six float values, two counts and three flags. SetDimensions
    // repeats the same list, so both texts need the same edit whenever a parameter is added or
    // moved.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, float, float, float, float, std::int32_t, std::int32_t, bool, bool, bool>(
            "CREATE",
            "constructor Create(BaseRad, ApexRad, Height, Startangle, SweepAngle, Exponent: Single; "
            "Slices, Stacks: Integer; Close, Top, Bottom: Boolean);")
        .method("SETDIMENSIONS", &TCone::SetDimensions,
                "procedure SetDimensions(BaseRad, ApexRad, Height, Startangle, SweepAngle, Exponent: Single; "
                "Slices, Stacks: Integer; Close, Top, Bottom: Boolean);")
        .method("MAKECONEBODY", &TCone::MakeConeBody, "procedure MakeConeBody;");
    fieldProperty<&TCone::BaseRad>(b, "BASERAD", "property BaseRad: Single read write;");
    fieldProperty<&TCone::ApexRad>(b, "APEXRAD", "property ApexRad: Single read write;");
    fieldProperty<&TCone::Height>(b, "HEIGHT", "property Height: Single read write;");
    // The C++ field is spelled Startangle with a small a, unlike StartAngle in the other solids.
    // Pascal ignores case in identifiers and the registered name is STARTANGLE in both, so scripts
    // see no difference, but the member pointer must keep the odd spelling to compile.
    fieldProperty<&TCone::Startangle>(b, "STARTANGLE", "property Startangle: Single read write;");
    fieldProperty<&TCone::SweepAngle>(b, "SWEEPANGLE", "property SweepAngle: Single read write;");
    fieldProperty<&TCone::Exponent>(b, "EXPONENT", "property Exponent: Single read write;");
    fieldProperty<&TCone::Slices>(b, "SLICES", "property Slices: Integer read write;");
    fieldProperty<&TCone::Stacks>(b, "STACKS", "property Stacks: Integer read write;");
    fieldProperty<&TCone::Close>(b, "CLOSE", "property Close: Boolean read write;");
    fieldProperty<&TCone::Top>(b, "TOP", "property Top: Boolean read write;");
    fieldProperty<&TCone::Bottom>(b, "BOTTOM", "property Bottom: Boolean read write;");
}

// Unlike the sphere or the box, this body gets its outline from the script point by point. RotPts
// gives a number of points up front and NextPoint supplies an R and Z pair per call.
void registerRotation(script::Registry& reg) {
    auto b = reg.cls<TRotation, TBody>("TROTATION");
    // The two Integer parameters are not adjacent: RotPts comes first and Slices follows the three
    // Single values. NextPoint takes no index, so the position of a point can follow only from the
    // order of the calls, which places them before MakeRotationBody.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<std::int32_t, float, float, float, std::int32_t, bool, bool, bool>(
            "CREATE",
            "constructor Create(RotPts: Integer; StartAngle, SweepAngle, Exponent: Single; Slices: Integer; "
            "Close, Top, Bottom: Boolean);")
        .method("SETDIMENSIONS", &TRotation::SetDimensions,
                "procedure SetDimensions(RotPts: Integer; StartAngle, SweepAngle, Exponent: Single; Slices: "
                "Integer; "
                "Close, Top, Bottom: Boolean);")
        .method("NEXTPOINT", &TRotation::NextPoint, "procedure NextPoint(R, Z: Single);")
        .method("MAKEROTATIONBODY", &TRotation::MakeRotationBody, "procedure MakeRotationBody;");
    // RotPts is writable as a property as well as through Create and SetDimensions, so a script
    // has three ways to state the number of points. It should agree with the number of NextPoint
    // calls that the script makes.
    fieldProperty<&TRotation::RotPts>(b, "ROTPTS", "property RotPts: Integer read write;");
    fieldProperty<&TRotation::StartAngle>(b, "STARTANGLE", "property StartAngle: Single read write;");
    fieldProperty<&TRotation::SweepAngle>(b, "SWEEPANGLE", "property SweepAngle: Single read write;");
    fieldProperty<&TRotation::Exponent>(b, "EXPONENT", "property Exponent: Single read write;");
    fieldProperty<&TRotation::Slices>(b, "SLICES", "property Slices: Integer read write;");
    fieldProperty<&TRotation::Close>(b, "CLOSE", "property Close: Boolean read write;");
    fieldProperty<&TRotation::Top>(b, "TOP", "property Top: Boolean read write;");
    fieldProperty<&TRotation::Bottom>(b, "BOTTOM", "property Bottom: Boolean read write;");
}

// Two parameters describe the whole shape, a Single size and an Integer number of edges.
void registerHedron(script::Registry& reg) {
    auto b = reg.cls<THedron, TBody>("THEDRON");
    // With different types in the list, an exchange of Size and Edges in the text no longer
    // matches the C++ constructor, even though C++ itself would convert between int and float
    // without an error.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, std::int32_t>("CREATE", "constructor Create(Size: Single; Edges: Integer);")
        .method("SETDIMENSIONS", &THedron::SetDimensions,
                "procedure SetDimensions(Size: Single; Edges: Integer);")
        .method("MAKEHEDRONBODY", &THedron::MakeHedronBody, "procedure MakeHedronBody;");
    fieldProperty<&THedron::Size>(b, "SIZE", "property Size: Single read write;");
    fieldProperty<&THedron::Edges>(b, "EDGES", "property Edges: Integer read write;");
}

// Has the two flags Top and Bottom but no Close, which sets it apart from the sphere, cone and
// rotation.
void registerToroid(script::Registry& reg) {
    auto b = reg.cls<TToroid, TBody>("TTOROID");
    // Ten arguments: six float values, two counts and two flags. The inner radius comes before the
    // outer one and both precede the angles; TGear takes its angles first, so argument lists
    // cannot be copied between the two.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, float, float, float, float, std::int32_t, std::int32_t, bool, bool>(
            "CREATE",
            "constructor Create(IRad, ORad, StartAngle, SweepAngle, Exponent1, Exponent2: Single; "
            "Slices, Stacks: Integer; Top, Bottom: Boolean);")
        .method("SETDIMENSIONS", &TToroid::SetDimensions,
                "procedure SetDimensions(IRad, ORad, StartAngle, SweepAngle, Exponent1, Exponent2: Single; "
                "Slices, Stacks: Integer; Top, Bottom: Boolean);")
        .method("MAKETOROIDBODY", &TToroid::MakeToroidBody, "procedure MakeToroidBody;");
    fieldProperty<&TToroid::IRad>(b, "IRAD", "property IRad: Single read write;");
    fieldProperty<&TToroid::ORad>(b, "ORAD", "property ORad: Single read write;");
    fieldProperty<&TToroid::StartAngle>(b, "STARTANGLE", "property StartAngle: Single read write;");
    fieldProperty<&TToroid::SweepAngle>(b, "SWEEPANGLE", "property SweepAngle: Single read write;");
    fieldProperty<&TToroid::Exponent1>(b, "EXPONENT1", "property Exponent1: Single read write;");
    fieldProperty<&TToroid::Exponent2>(b, "EXPONENT2", "property Exponent2: Single read write;");
    fieldProperty<&TToroid::Slices>(b, "SLICES", "property Slices: Integer read write;");
    fieldProperty<&TToroid::Stacks>(b, "STACKS", "property Stacks: Integer read write;");
    fieldProperty<&TToroid::Top>(b, "TOP", "property Top: Boolean read write;");
    fieldProperty<&TToroid::Bottom>(b, "BOTTOM", "property Bottom: Boolean read write;");
}

// Longest parameter list here, since the base and the top each have an inner and an outer radius.
void registerPipe(script::Registry& reg) {
    auto b = reg.cls<TPipe, TBody>("TPIPE");
    // Fifteen arguments: nine float values, two counts and four flags. The flags run Top, Bottom,
    // Close1, Close2, so the closing flags come last, whereas the sphere, cone and rotation put
    // Close first. All four are Boolean, so a call written in the other order is accepted with the
    // flags exchanged.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, float, float, float, float, float, float, float, std::int32_t,
                     std::int32_t, bool, bool, bool, bool>(
            "CREATE",
            "constructor Create(BaseIRad, BaseORad, TopIRad, TopORad, Height, StartAngle, SweepAngle, "
            "Exponent1, "
            "Exponent2: Single; Slices, Stacks: Integer; Top, Bottom, Close1, Close2: Boolean);")
        .method(
            "SETDIMENSIONS", &TPipe::SetDimensions,
            "procedure SetDimensions(BaseIRad, BaseORad, TopIRad, TopORad, Height, StartAngle, SweepAngle, "
            "Exponent1, Exponent2: Single; Slices, Stacks: Integer; Top, Bottom, Close1, Close2: Boolean);")
        .method("MAKEPIPEBODY", &TPipe::MakePipeBody, "procedure MakePipeBody;");
    fieldProperty<&TPipe::BaseIRad>(b, "BASEIRAD", "property BaseIRad: Single read write;");
    fieldProperty<&TPipe::BaseORad>(b, "BASEORAD", "property BaseORad: Single read write;");
    fieldProperty<&TPipe::TopIRad>(b, "TOPIRAD", "property TopIRad: Single read write;");
    fieldProperty<&TPipe::TopORad>(b, "TOPORAD", "property TopORad: Single read write;");
    fieldProperty<&TPipe::Height>(b, "HEIGHT", "property Height: Single read write;");
    fieldProperty<&TPipe::StartAngle>(b, "STARTANGLE", "property StartAngle: Single read write;");
    fieldProperty<&TPipe::SweepAngle>(b, "SWEEPANGLE", "property SweepAngle: Single read write;");
    fieldProperty<&TPipe::Exponent1>(b, "EXPONENT1", "property Exponent1: Single read write;");
    fieldProperty<&TPipe::Exponent2>(b, "EXPONENT2", "property Exponent2: Single read write;");
    fieldProperty<&TPipe::Slices>(b, "SLICES", "property Slices: Integer read write;");
    fieldProperty<&TPipe::Stacks>(b, "STACKS", "property Stacks: Integer read write;");
    // Top and Bottom are flags, not sizes; the radii at the upper end are TopIRad and TopORad
    // above.
    fieldProperty<&TPipe::Top>(b, "TOP", "property Top: Boolean read write;");
    fieldProperty<&TPipe::Bottom>(b, "BOTTOM", "property Bottom: Boolean read write;");
    fieldProperty<&TPipe::Close1>(b, "CLOSE1", "property Close1: Boolean read write;");
    fieldProperty<&TPipe::Close2>(b, "CLOSE2", "property Close2: Boolean read write;");
}

// Combines two Single sizes with two vectors, the one solid of this group whose constructor takes
// anything but numbers and flags.
void registerPlane(script::Registry& reg) {
    auto b = reg.cls<TPlane, TBody>("TPLANE");
    // The vectors appear as plain TVec3f in the type list, while the text declares them const. A
    // Pascal const parameter cannot be assigned to by the callee, so the script's own variables
    // stay as they were.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, TVec3f, TVec3f>(
            "CREATE", "constructor Create(Length, Width: Single; const A, B: TVec3f);")
        .method("SETDIMENSIONS", &TPlane::SetDimensions,
                "procedure SetDimensions(Length, Width: Single; const A, B: TVec3f);")
        .method("MAKEPLANEBODY", &TPlane::MakePlaneBody, "procedure MakePlaneBody;");
    fieldProperty<&TPlane::Length>(b, "LENGTH", "property Length: Single read write;");
    fieldProperty<&TPlane::Width>(b, "WIDTH", "property Width: Single read write;");
    // The field is lower case in C++ and the registered name is upper case, while the declaration
    // keeps the C++ spelling. The parameter A of Create and the property a are one identifier to a
    // Pascal script, though they live in different scopes.
    fieldProperty<&TPlane::a>(b, "A", "property a: TVec3f read write;");
    // Two things called b meet in this line: &TPlane::b is the data member and the argument b is
    // the class builder. Renaming the builder must not touch the member pointer.
    fieldProperty<&TPlane::b>(b, "B", "property b: TVec3f read write;");
}

// Describes the shape by two angles, two radii, a width, a tooth depth and a number of teeth, with
// no flags.
void registerGear(script::Registry& reg) {
    auto b = reg.cls<TGear, TBody>("TGEAR");
    // The angles come before the radii, in contrast to TToroid and TPipe. All six leading values
    // are Single, so Create(0, 360, 1, 2, ...) sets StartAngle 0, SweepAngle 360, IRad 1 and ORad
    // 2 purely by position.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, float, float, float, float, std::int32_t>(
            "CREATE",
            "constructor Create(StartAngle, SweepAngle, IRad, ORad, Width, ToothDepth: Single; Teeth: "
            "Integer);")
        .method("SETDIMENSIONS", &TGear::SetDimensions,
                "procedure SetDimensions(StartAngle, SweepAngle, IRad, ORad, Width, ToothDepth: Single; "
                "Teeth: Integer);")
        .method("MAKEGEARBODY", &TGear::MakeGearBody, "procedure MakeGearBody;");
    fieldProperty<&TGear::StartAngle>(b, "STARTANGLE", "property StartAngle: Single read write;");
    fieldProperty<&TGear::SweepAngle>(b, "SWEEPANGLE", "property SweepAngle: Single read write;");
    fieldProperty<&TGear::IRad>(b, "IRAD", "property IRad: Single read write;");
    fieldProperty<&TGear::ORad>(b, "ORAD", "property ORad: Single read write;");
    fieldProperty<&TGear::Width>(b, "WIDTH", "property Width: Single read write;");
    fieldProperty<&TGear::ToothDepth>(b, "TOOTHDEPTH", "property ToothDepth: Single read write;");
    fieldProperty<&TGear::Teeth>(b, "TEETH", "property Teeth: Integer read write;");
}

// ---- parametric and data bodies -----------------------------------------------------------------

// One of the 26 texts of a parametric body; an index outside 0 to 25 reads '' and writes nothing.
template <std::array<std::string, kParameterTexts> TParameter::*Texts>
void textProperty(script::ClassBuilder<TParameter>& b, std::string_view name, std::string_view declaration) {
    // The array is chosen by a template argument, so neither lambda has to capture anything. That
    // is what allows the unary plus, which turns a captureless lambda into an ordinary function
    // pointer. A captured variable would make both lines fail to compile.
    b.property(
        name,
        +[](TParameter* self, std::int32_t i) {
            // The range test runs on the signed index before the cast. For i = -1 the first
            // condition already fails, whereas a cast of -1 to std::size_t would give a huge
            // index. For i = 25 both conditions hold and the last text is returned; i = 26 fails
            // the second. A caller cannot tell an empty text from an index out of range.
            return i >= 0 && i < static_cast<std::int32_t>(kParameterTexts)
                       ? (self->*Texts)[static_cast<std::size_t>(i)]
                       : std::string();
        },
        +[](TParameter* self, std::int32_t i, const std::string& text) {
            // Uses the same bounds as the getter, so an index that can be read can also be
            // written. The assignment copies the script's string into the array, which leaves the
            // script free to change its own afterwards.
            if (i >= 0 && i < static_cast<std::int32_t>(kParameterTexts))
                (self->*Texts)[static_cast<std::size_t>(i)] = text;
        },
        declaration);
}

// The class that describes its surface by texts and two stepped ranges rather than by fixed
// dimensions. It has a single parameterless Create and no Standard, so a script fills it through
// SetV1, SetV2 and the properties before calling MakeParameterBody.
void registerParameter(script::Registry& reg) {
    auto b = reg.cls<TParameter, TBody>("TPARAMETER");
    // The last parameter is called Finish although the fields are End1 and End2; End is a reserved
    // word in Pascal and could not serve as a parameter name in the declaration.
    b.constructor<>("CREATE", "constructor Create;")
        .method("SETV1", &TParameter::SetV1,
                "procedure SetV1(Letter: Char; Steps: Integer; Start, Finish: Double);")
        .method("SETV2", &TParameter::SetV2,
                "procedure SetV2(Letter: Char; Steps: Integer; Start, Finish: Double);")
        .method("MAKEPARAMETERBODY", &TParameter::MakeParameterBody, "procedure MakeParameterBody;");
    // The range limits are Double, where the solids use Single for their dimensions, so the text
    // has to say Double here as well.
    fieldProperty<&TParameter::Start1>(b, "START1", "property Start1: Double read write;");
    fieldProperty<&TParameter::End1>(b, "END1", "property End1: Double read write;");
    fieldProperty<&TParameter::Start2>(b, "START2", "property Start2: Double read write;");
    fieldProperty<&TParameter::End2>(b, "END2", "property End2: Double read write;");
    fieldProperty<&TParameter::Steps1>(b, "STEPS1", "property Steps1: Integer read write;");
    fieldProperty<&TParameter::Steps2>(b, "STEPS2", "property Steps2: Integer read write;");
    fieldProperty<&TParameter::v1>(b, "V1", "property v1: Char read write;");
    fieldProperty<&TParameter::v2>(b, "V2", "property v2: Char read write;");
    // Variable and Component are whole arrays in C++, but a script reaches one element at a time
    // through an index, so they go through textProperty rather than fieldProperty. Both share its
    // bounds because the template accepts only arrays of kParameterTexts strings.
    textProperty<&TParameter::Variable>(b, "VARIABLE", "property Variable[I: Integer]: string read write;");
    textProperty<&TParameter::Component>(b, "COMPONENT",
                                         "property Component[I: Integer]: string read write;");
}

// Registers two classes, TPlanar and the TNGon derived from it. They share a function because the
// order matters between them: TNGon names TPlanar as its base.
void registerPlanar(script::Registry& reg) {
    auto planar = reg.cls<TPlanar, TBody>("TPLANAR");
    // NextPoint takes two coordinates and no index, so the outline follows the order of the calls.
    // The single Integer given to Create or SetDimensions is the number of points.
    planar.constructor<>("STANDARD", "constructor Standard;")
        .constructor<std::int32_t>("CREATE", "constructor Create(Points: Integer);")
        .method("SETDIMENSIONS", &TPlanar::SetDimensions, "procedure SetDimensions(Points: Integer);")
        .method("NEXTPOINT", &TPlanar::NextPoint, "procedure NextPoint(X, Y: Single);")
        .method("MAKEPLANARBODY", &TPlanar::MakePlanarBody, "procedure MakePlanarBody;");
    // The one dimension TPlanar has; the points themselves are not exposed as a property, so a
    // script enters them through NextPoint.
    fieldProperty<&TPlanar::Points>(planar, "POINTS", "property Points: Integer read write;");

    // A second builder with its own name keeps the two classes apart. Using planar by mistake for
    // an entry below would put it on the base class.
    auto ngon = reg.cls<TNGon, TPlanar>("TNGON");
    // CREATE and SETDIMENSIONS are registered on TPlanar too, but with one Integer there and with
    // six values here. The same script names thus carry different parameter lists, depending on
    // the class through which they are declared.
    ngon.constructor<>("STANDARD", "constructor Standard;")
        .constructor<std::int32_t, float, float, float, float, bool>(
            "CREATE",
            "constructor Create(Edges: Integer; StartAngle, SweepAngle, XRad, YRad: Single; ConnectCenter: "
            "Boolean);")
        .method("SETDIMENSIONS", &TNGon::SetDimensions,
                "procedure SetDimensions(Edges: Integer; StartAngle, SweepAngle, XRad, YRad: Single; "
                "ConnectCenter: Boolean);")
        .method("MAKENGONBODY", &TNGon::MakeNGonBody, "procedure MakeNGonBody;");
    // Edges is a property of TNGon alone, while Points comes from TPlanar. The registration treats
    // them as two separate fields.
    fieldProperty<&TNGon::Edges>(ngon, "EDGES", "property Edges: Integer read write;");
    fieldProperty<&TNGon::StartAngle>(ngon, "STARTANGLE", "property StartAngle: Single read write;");
    fieldProperty<&TNGon::SweepAngle>(ngon, "SWEEPANGLE", "property SweepAngle: Single read write;");
    fieldProperty<&TNGon::XRad>(ngon, "XRAD", "property XRad: Single read write;");
    fieldProperty<&TNGon::YRad>(ngon, "YRAD", "property YRad: Single read write;");
    fieldProperty<&TNGon::ConnectCenter>(ngon, "CONNECTCENTER",
                                         "property ConnectCenter: Boolean read write;");
}

// Built from two point lists entered separately, as the numbered counts and NextPoint calls show.
void registerExtrusion(script::Registry& reg) {
    auto b = reg.cls<TExtrusion, TBody>("TEXTRUSION");
    // The two lists differ in dimension: NextPoint1 takes X and Y, NextPoint2 takes X, Y and Z.
    // Points1 counts the first list and Points2 the second, and both are Integer, so exchanging
    // them in Create is accepted by the compiler and the script alike. Neither call takes an
    // index, so each list follows its own call order.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<std::int32_t, std::int32_t, bool, bool, bool>(
            "CREATE", "constructor Create(Points1, Points2: Integer; Close, Top, Bottom: Boolean);")
        .method("SETDIMENSIONS", &TExtrusion::SetDimensions,
                "procedure SetDimensions(Points1, Points2: Integer; Close, Top, Bottom: Boolean);")
        .method("NEXTPOINT1", &TExtrusion::NextPoint1, "procedure NextPoint1(X, Y: Single);")
        .method("NEXTPOINT2", &TExtrusion::NextPoint2, "procedure NextPoint2(X, Y, Z: Single);")
        .method("MAKEEXTRUSIONBODY", &TExtrusion::MakeExtrusionBody, "procedure MakeExtrusionBody;");
    // Both counts can be written on their own, separately from SetDimensions. A change to one
    // leaves the other as it is, so a script that alters an outline has to see to the matching
    // count itself.
    fieldProperty<&TExtrusion::Points1>(b, "POINTS1", "property Points1: Integer read write;");
    fieldProperty<&TExtrusion::Points2>(b, "POINTS2", "property Points2: Integer read write;");
    fieldProperty<&TExtrusion::Close>(b, "CLOSE", "property Close: Boolean read write;");
    fieldProperty<&TExtrusion::Top>(b, "TOP", "property Top: Boolean read write;");
    fieldProperty<&TExtrusion::Bottom>(b, "BOTTOM", "property Bottom: Boolean read write;");
}

// The one class function that needs more than the registry. The asset reader is required because
// LoadImage opens a file by name, and the script has no reader to pass.
void registerHeightField(script::Registry& reg, const core::AssetReader& assets) {
    auto b = reg.cls<THeightField, TBody>("THEIGHTFIELD");
    // The LoadImage lambda captures assets by value. The parameter is only a reference to the
    // caller's object, while the registered callable stays in use after this function has
    // returned, so a capture by reference would tie it to the caller's lifetime. Scripts give just
    // the file name; the reader is added here.
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<float, float, float, float, std::int32_t, std::int32_t>(
            "CREATE", "constructor Create(XStart, XEnd, YStart, YEnd: Single; XSteps, YSteps: Integer);")
        .method("SETDIMENSIONS", &THeightField::SetDimensions,
                "procedure SetDimensions(XStart, XEnd, YStart, YEnd: Single; XSteps, YSteps: Integer);")
        .method("SETFUNCTIONS", &THeightField::SetFunctions,
                "procedure SetFunctions(Z, R, G, B, S, T: string);")
        .method(
            "LOADIMAGE",
            [assets](THeightField* self, const std::string& name) { self->LoadImage(name, assets); },
            "procedure LoadImage(FileName: string);")
        .method("MAKEHEIGHTFIELDBODY", &THeightField::MakeHeightFieldBody, "procedure MakeHeightFieldBody;");
    // Both axes are given by a start and an end, not by a start and a sweep as the angles of the
    // solids are. The step counts below are separate Integer fields.
    fieldProperty<&THeightField::XStart>(b, "XSTART", "property XStart: Single read write;");
    fieldProperty<&THeightField::XEnd>(b, "XEND", "property XEnd: Single read write;");
    fieldProperty<&THeightField::YStart>(b, "YSTART", "property YStart: Single read write;");
    fieldProperty<&THeightField::YEnd>(b, "YEND", "property YEnd: Single read write;");
    fieldProperty<&THeightField::XSteps>(b, "XSTEPS", "property XSteps: Integer read write;");
    fieldProperty<&THeightField::YSteps>(b, "YSTEPS", "property YSteps: Integer read write;");
    // The function texts are plain strings that can be set one by one here or all six together
    // through SetFunctions, whose parameters follow the same order, Z, R, G, B, S, T.
    fieldProperty<&THeightField::ZFunc>(b, "ZFUNC", "property ZFunc: string read write;");
    fieldProperty<&THeightField::RFunc>(b, "RFUNC", "property RFunc: string read write;");
    fieldProperty<&THeightField::GFunc>(b, "GFUNC", "property GFunc: string read write;");
    fieldProperty<&THeightField::BFunc>(b, "BFUNC", "property BFunc: string read write;");
    fieldProperty<&THeightField::SFunc>(b, "SFUNC", "property SFunc: string read write;");
    fieldProperty<&THeightField::TFunc>(b, "TFUNC", "property TFunc: string read write;");
}

}  // namespace

// Called once with the registry to fill, the reader for image files and a source of random
// numbers. The registry and reader are taken by reference, but the random source is taken by
// value, so that it can be moved into its final place.
void registerBodies(script::Registry& reg, const core::AssetReader& assets, std::function<double()> random) {
    // The generator goes into the shared expression state and not into the registry, so it is not
    // tied to any one class. A second call replaces the earlier generator. An empty std::function
    // would be stored just the same and would throw std::bad_function_call when first called.
    expressionState().random = std::move(random);
    // TPolyLists comes first because TBaseBody's CreatePolyLists and GenerateFromPolyLists name it
    // in their declarations.
    registerPolyLists(reg);
    // TBaseBody and then TBody must come ahead of the calls below, as every class registered after
    // them has TBody as its direct or indirect base.
    registerBaseBody(reg);
    registerBody(reg);
    // From here to the end the functions do not depend on one another, since each names TBody or a
    // class it registers itself as base. A new body can be added at any point after registerBody.
    registerSphere(reg);
    registerBox(reg);
    registerCone(reg);
    registerRotation(reg);
    registerHedron(reg);
    registerToroid(reg);
    registerPipe(reg);
    registerPlane(reg);
    registerGear(reg);
    registerParameter(reg);
    registerPlanar(reg);
    registerExtrusion(reg);
    // The reader is handed on by reference and copied only where the LoadImage callable is made.
    registerHeightField(reg, assets);
}

}  // namespace kx::scene
