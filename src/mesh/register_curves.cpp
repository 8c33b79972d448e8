/*
 * Makes the curve, billboard and sphere classes known to the script engine. One helper per group
 * names each class with its base, then lists constructors and methods as an upper-case name, a C++
 * member and the declaration that scripts see. The single entry point runs the helpers in an order
 * that puts a class before those that mention it. No state is kept here; everything goes into the
 * registry passed in.
 */
#include "mesh/register_curves.h"

#include "mesh/billboard.h"
#include "mesh/ev1d_animator.h"
#include "mesh/evaluator_1d.h"
#include "mesh/evaluator_sphere.h"
#include "mesh/geo_sphere.h"
#include "script/bridge/registry.h"

namespace kx::mesh {

namespace {

// The C++ member and the script declaration are given separately, so a changed parameter has to be
// changed in both. The shader methods mention TShader, which is not registered here.
void registerBillBoard(script::Registry& reg) {
    reg.cls<TBillBoard, scene::TObj>("TBILLBOARD")
        .constructor<>("CREATE", "constructor Create;")
        .method("SETDIMENSIONS", &TBillBoard::SetDimensions,
                "procedure SetDimensions(Width, Height: Single);")
        .method("GETWIDTH", &TBillBoard::GetWidth, "function GetWidth: Single;")
        .method("GETHEIGHT", &TBillBoard::GetHeight, "function GetHeight: Single;")
        .method("GETSHADERNUM", &TBillBoard::GetShaderNum, "function GetShaderNum: Integer;")
        .method("GETSHADER", &TBillBoard::GetShader, "function GetShader(Index: Integer): TShader;")
        .method("SETSHADER", &TBillBoard::SetShader, "procedure SetShader(Index: Integer; Shader: TShader);")
        .method("NEXTSHADER", &TBillBoard::NextShader, "procedure NextShader(Shader: TShader);")
        .method("GETTEXCOORD", &TBillBoard::GetTexCoord,
                "procedure GetTexCoord(Corner: Byte; var V: TVec4f);")
        .method("SETTEXCOORD", &TBillBoard::SetTexCoord,
                "procedure SetTexCoord(Corner: Byte; const V: TVec4f);")
        .method("DISABLEOTHERTEXUNITS", &TBillBoard::DisableOtherTexUnits,
                "procedure DisableOtherTexUnits(Flag: Boolean);");
}

void registerEvaluator1D(script::Registry& reg) {
    reg.cls<TEvaluator1D, scene::TObj>("TEVALUATOR1D")
        .constructor<>("CREATE", "constructor Create;")
        .method("ADDPOINT", &TEvaluator1D::AddPoint, "procedure AddPoint(X, Y, Z: Single);")
        .method("CLOSE", &TEvaluator1D::Close, "procedure Close;")
        .method("RECOMPUTESEGMENTS", &TEvaluator1D::RecomputeSegments, "procedure RecomputeSegments;")
        .method("EVALUATE", &TEvaluator1D::Evaluate, "procedure Evaluate(T: Single; var P: TVec3f);")
        .method("EVALUATEDIRECTION", &TEvaluator1D::EvaluateDirection,
                "procedure EvaluateDirection(T: Single; var P, Q: TVec3f);");
}

// Derives from the plain TObject, not from the scene's TObj as the curve itself does. The
// constructor's template arguments follow the order of the declared parameters: the evaluator,
// then the cycle time.
void registerEv1DAnimator(script::Registry& reg) {
    reg.cls<TEv1DAnimator, core::TObject>("TEV1DANIMATOR")
        .constructor<TEvaluator1D*, std::int32_t>(
            "CREATE", "constructor Create(Evaluator: TEvaluator1D; CycleTime: Integer);")
        .method("START", &TEv1DAnimator::Start, "procedure Start(T: Single);")
        .method("RUN", &TEv1DAnimator::Run, "procedure Run(Delta: Integer; var M: TMat4f);")
        .method("STOP", &TEv1DAnimator::Stop, "procedure Stop;")
        .method("ADVANCE", &TEv1DAnimator::Advance, "procedure Advance(T: Single);")
        .method("SETCYCLETIME", &TEv1DAnimator::SetCycleTime, "procedure SetCycleTime(N: Integer);");
}

void registerGeoSpheres(script::Registry& reg) {
    reg.cls<TGeoSphere, core::TObject>("TGEOSPHERE")
        .constructor<std::int32_t>("CREATE", "constructor Create(Depth: Integer);");
    // Builds on TTriMesh, so this list holds just what the sphere adds to it. BuildEvaluatorSphere
    // is the one method in these helpers registered with virtualMethod; keep that when editing the
    // list.
    reg.cls<TEvaluatorSphere, TTriMesh>("TEVALUATORSPHERE")
        .constructor<std::int32_t, bool>("CREATE",
                                         "constructor Create(GroupCount: Integer; UseLists: Boolean);")
        .method("BUILDGEOSPHERE", &TEvaluatorSphere::BuildGeoSphere,
                "procedure BuildGeoSphere(Depth: Integer; WithNormals: Boolean);")
        .method("COMPILE", &TEvaluatorSphere::Compile, "procedure Compile;")
        .method("RESETMOVES", &TEvaluatorSphere::ResetMoves, "procedure ResetMoves;")
        .virtualMethod("BUILDEVALUATORSPHERE", &TEvaluatorSphere::BuildEvaluatorSphere,
                       "procedure BuildEvaluatorSphere;")
        .method("EVALUATE", &TEvaluatorSphere::Evaluate,
                "procedure Evaluate(const P: TVec3f; var Out: TVec3f);");
}

}  // namespace

// The evaluator goes before its animator, whose constructor declaration names TEvaluator1D as a
// parameter type.
void registerCurves(script::Registry& reg) {
    registerBillBoard(reg);
    registerEvaluator1D(reg);
    registerEv1DAnimator(reg);
    registerGeoSpheres(reg);
}

}  // namespace kx::mesh
