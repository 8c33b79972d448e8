/*
 * Publishes the math library to scripts: one call hands the registry the record and array types,
 * then the functions, each paired with a Pascal-style declaration. The declaration and the C++
 * signature describe the same call but are written separately, so a change to one has to be
 * carried into the other. The triangle and random entries reach process-wide state, which scripts
 * therefore share with engine code that uses the same functions.
 */
#include "math/register_math.h"

#include "math/compare.h"
#include "math/construct.h"
#include "math/matrix.h"
#include "math/planar_matrix.h"
#include "math/plane.h"
#include "math/quaternion.h"
#include "math/random.h"
#include "math/rotation.h"
#include "math/scalar.h"
#include "math/types.h"
#include "math/vector.h"
#include "script/bridge/registry.h"

namespace kx::math {

// Types come ahead of the functions because the declarations further down name them.
void registerMath(script::Registry& reg) {
    // ---- types --------------------------------------------------------------------------
    reg.record<TVec2f>("TVEC2F", "record X, Y: Single; end;");
    reg.record<TVec3f>("TVEC3F", "record X, Y, Z: Single; end;");
    reg.record<TVec4f>("TVEC4F", "record X, Y, Z, W: Single; end;");
    // Same four fields as TVEC4F but a type of its own. W is the scalar part, so the quaternion
    // for no rotation is (0, 0, 0, 1).
    reg.record<TQuat4f>("TQUAT4F", "record X, Y, Z, W: Single; end;");
    reg.record<TColor3f>("TCOLOR3F", "record R, G, B: Single; end;");
    reg.record<TColor4f>("TCOLOR4F", "record R, G, B, A: Single; end;");
    reg.record<TTexCoord2f>("TTEXCOORD2F", "record S, T: Single; end;");
    reg.record<TTexCoord3f>("TTEXCOORD3F", "record S, T, R: Single; end;");
    reg.record<TTexCoord4f>("TTEXCOORD4F", "record S, T, R, Q: Single; end;");
    // Flat storage with the translation in elements 12 to 14: MatrixTranslation(5, 6, 7) leaves 5
    // in element 12.
    reg.type("TMAT4F", "array[0..15] of Single;");
    // Three zero-based positions in a vertex array, as PlanePrepareTri reads them.
    reg.type("TTRIINDICES", "array[0..2] of Integer;");

    // ---- scalars and conversion ---------------------------------------------------------
    reg.function("NEARZERO", NearZero, "function NearZero(X: Single): Boolean;");
    // The three inverse trigonometric functions are the only entries declared with Extended; the
    // other real parameters and results here are Single.
    reg.function("ARCCOS", ArcCos, "function ArcCos(X: Extended): Extended;");
    reg.function("ARCSIN", ArcSin, "function ArcSin(X: Extended): Extended;");
    // Y comes before X. Both have the same type, so a swapped call still matches the declaration.
    reg.function("ARCTAN2", ArcTan2, "function ArcTan2(Y, X: Extended): Extended;");
    reg.function("BINCOMB", BinComb, "function BinComb(N, K: Integer): Integer;");
    reg.function("KXPOWER", kxPower, "function kxPower(Base, Exponent: Single): Single;");
    reg.function("F2S", f2s, "function f2s(X: Single): string;");

    // ---- constructors -------------------------------------------------------------------
    reg.function("VECTOR", Vector, "function Vector(X, Y, Z: Single): TVec3f;");
    reg.function("VEC3F", Vec3f, "function Vec3f(X, Y, Z: Single): TVec3f;");
    reg.function("VEC2F", Vec2f, "function Vec2f(X, Y: Single): TVec2f;");
    reg.function("VEC4F", Vec4f, "function Vec4f(X, Y, Z, W: Single): TVec4f;");
    reg.function("QUATERNION", Quaternion, "function Quaternion(X, Y, Z, W: Single): TQuat4f;");
    reg.function("TEXCOORD2F", TexCoord2f, "function TexCoord2f(S, T: Single): TTexCoord2f;");
    reg.function("TEXCOORD3F", TexCoord3f, "function TexCoord3f(S, T, R: Single): TTexCoord3f;");
    reg.function("TEXCOORD4F", TexCoord4f, "function TexCoord4f(S, T, R, Q: Single): TTexCoord4f;");
    reg.function("COLOR3F", Color3f, "function Color3f(R, G, B: Single): TColor3f;");
    reg.function("COLOR4F", Color4f, "function Color4f(R, G, B, A: Single): TColor4f;");
    reg.function("VECTORSET", VectorSet, "procedure VectorSet(var V: TVec3f; X, Y, Z: Single);");
    reg.function("RGBA", RGBA, "function RGBA(R, G, B, A: Byte): Cardinal;");
    reg.function(
        "MATRIX", Matrix,
        "function Matrix(M0, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12, M13, M14, M15: Single): "
        "TMat4f;");
    // A function without parameters is declared without parentheses, as RandomFloat is below.
    reg.function("MATRIXIDENTITY", MatrixIdentity, "function MatrixIdentity: TMat4f;");

    // ---- vectors ------------------------------------------------------------------------
    reg.function("VECTORADD", VectorAdd, "function VectorAdd(const A, B: TVec3f): TVec3f;");
    reg.function("VECTORSUB", VectorSub, "function VectorSub(const A, B: TVec3f): TVec3f;");
    reg.function("VECTORNEG", VectorNeg, "procedure VectorNeg(var V: TVec3f);");
    reg.function("VECTORSCALE", VectorScale, "function VectorScale(const V: TVec3f; S: Single): TVec3f;");
    reg.function("VECTORCOMBINE", VectorCombine,
                 "function VectorCombine(const A, B: TVec3f; F1, F2: Single): TVec3f;");
    reg.function("VECTORCROSS", VectorCross, "function VectorCross(const A, B: TVec3f): TVec3f;");
    reg.function("VECTORDOT", VectorDot, "function VectorDot(const A, B: TVec3f): Single;");
    reg.function("VECTORLENGTH", VectorLength, "function VectorLength(const V: TVec3f): Single;");
    // Takes its vector as var and also returns a Single, while VectorNormalizeVec takes a const
    // vector and returns a new one. The two declarations are not interchangeable.
    reg.function("VECTORNORMALIZE", VectorNormalize, "function VectorNormalize(var V: TVec3f): Single;");
    reg.function("VECTORNORMALIZEVEC", VectorNormalizeVec,
                 "function VectorNormalizeVec(const V: TVec3f): TVec3f;");
    reg.function("VECTORDIST", VectorDist, "function VectorDist(const A, B: TVec3f): Single;");
    reg.function("VECTORCOS", VectorCos, "function VectorCos(const A, B: TVec3f): Single;");
    reg.function("VECTORSIN", VectorSin, "function VectorSin(const A, B: TVec3f): Single;");
    reg.function("VECTORANGLE", VectorAngle, "function VectorAngle(const A, B: TVec3f): Single;");
    reg.function("TRINORMAL", TriNormal, "function TriNormal(const P1, P2, P3: TVec3f): TVec3f;");
    reg.function("VECTORTRANSFORM", VectorTransform,
                 "procedure VectorTransform(var V: TVec3f; const M: TMat4f);");
    reg.function("VECTORTRANSFORMATION", VectorTransformation,
                 "function VectorTransformation(const V: TVec3f; const M: TMat4f): TVec3f;");
    reg.function("VECTORTRANSFORMTO", VectorTransformTo,
                 "procedure VectorTransformTo(const V: TVec3f; var Dst: TVec3f; const M: TMat4f);");
    reg.function("VECTORTRANSFORMTO3", VectorTransformTo3,
                 "procedure VectorTransformTo3(const V: TVec3f; var Dst: TVec3f; const M: TMat4f);");
    reg.function("VECTOR4FTRANSFORM", Vector4fTransform,
                 "procedure Vector4fTransform(var V: TVec4f; const M: TMat4f);");
    reg.function("VECTORINVERSETRANSLATE", VectorInverseTranslate,
                 "function VectorInverseTranslate(const V: TVec3f; const M: TMat4f): TVec3f;");
    reg.function("VECTORINVERSEROTATE", VectorInverseRotate,
                 "function VectorInverseRotate(const V: TVec3f; const M: TMat4f): TVec3f;");

    // ---- tolerant comparisons -----------------------------------------------------------
    reg.function("FEQ", feq, "function feq(A, B: Single): Boolean;");
    reg.function("V2FEQ", v2feq, "function v2feq(const A, B: TVec2f): Boolean;");
    reg.function("V3FEQ", v3feq, "function v3feq(const A, B: TVec3f): Boolean;");
    reg.function("VEQ", veq, "function veq(const A, B: TVec3f): Boolean;");
    reg.function("V4FEQ", v4feq, "function v4feq(const A, B: TVec4f): Boolean;");
    reg.function("QEQ", qeq, "function qeq(const A, B: TQuat4f): Boolean;");
    reg.function("T2FEQ", t2feq, "function t2feq(const A, B: TTexCoord2f): Boolean;");
    reg.function("T3FEQ", t3feq, "function t3feq(const A, B: TTexCoord3f): Boolean;");
    reg.function("T4FEQ", t4feq, "function t4feq(const A, B: TTexCoord4f): Boolean;");
    reg.function("C3FEQ", c3feq, "function c3feq(const A, B: TColor3f): Boolean;");
    reg.function("C4FEQ", c4feq, "function c4feq(const A, B: TColor4f): Boolean;");

    // ---- matrices -----------------------------------------------------------------------
    reg.function("MATRIXDET3X3", MatrixDet3x3,
                 "function MatrixDet3x3(A1, A2, A3, B1, B2, B3, C1, C2, C3: Single): Single;");
    // Reads the whole matrix, the projective elements included, unlike MatrixPostMultiply, which
    // ignores them.
    reg.function("MATRIXDETERMINANT", MatrixDeterminant,
                 "function MatrixDeterminant(const M: TMat4f): Single;");
    reg.function("MATRIXADJOINT", MatrixAdjoint, "procedure MatrixAdjoint(var M: TMat4f);");
    // Reports no failure: a matrix scaled by (0, 1, 1) has determinant 0 and comes back as the
    // identity. A script that must tell this apart has to check MatrixDeterminant first, because M
    // is overwritten.
    reg.function("MATRIXINVERT", MatrixInvert, "procedure MatrixInvert(var M: TMat4f);");
    reg.function("MATRIXISIDENTITY", MatrixIsIdentity,
                 "function MatrixIsIdentity(const M: TMat4f): Boolean;");
    // Argument order decides the result. With A a translation by (1, 0, 0) and B a scale by 2,
    // this product takes the origin to (2, 0, 0), while MatrixPostMultiply(A, B) takes it to (1,
    // 0, 0).
    reg.function("MATRIXMULTIPLY", MatrixMultiply, "function MatrixMultiply(const A, B: TMat4f): TMat4f;");
    // Discards the fourth element of each group, so a product involving a perspective or
    // point-light shadow matrix needs MatrixMultiply instead.
    reg.function("MATRIXPOSTMULTIPLY", MatrixPostMultiply,
                 "function MatrixPostMultiply(const A, B: TMat4f): TMat4f;");
    reg.function("MATRIXROTATIONX", MatrixRotationX, "function MatrixRotationX(Angle: Single): TMat4f;");
    reg.function("MATRIXROTATIONY", MatrixRotationY, "function MatrixRotationY(Angle: Single): TMat4f;");
    reg.function("MATRIXROTATIONZ", MatrixRotationZ, "function MatrixRotationZ(Angle: Single): TMat4f;");
    reg.function("MATRIXTRANSLATION", MatrixTranslation,
                 "function MatrixTranslation(X, Y, Z: Single): TMat4f;");
    // Replaces elements 12 to 14 rather than adding to them, so a second call overrides the first.
    reg.function("MATRIXSETTRANSLATION", MatrixSetTranslation,
                 "procedure MatrixSetTranslation(var M: TMat4f; X, Y, Z: Single);");
    reg.function("MATRIXSETINVERSETRANSLATION", MatrixSetInverseTranslation,
                 "procedure MatrixSetInverseTranslation(var M: TMat4f; X, Y, Z: Single);");
    // Multiplies what is already there, so calls accumulate: scaling by 2 twice gives 4.
    reg.function("MATRIXSCALE", MatrixScale, "procedure MatrixScale(var M: TMat4f; SX, SY, SZ: Single);");
    reg.function("MATRIXSETROTATION", MatrixSetRotation,
                 "procedure MatrixSetRotation(var M: TMat4f; RX, RY, RZ: Single);");
    reg.function("MATRIXSETINVERSEROTATION", MatrixSetInverseRotation,
                 "procedure MatrixSetInverseRotation(var M: TMat4f; RX, RY, RZ: Single);");
    reg.function("MATRIXEXTRACTROTATION", MatrixExtractRotation,
                 "procedure MatrixExtractRotation(const M: TMat4f; var RX, RY, RZ: Single);");
    reg.function("MATRIXEXTRACTTRANSLATION", MatrixExtractTranslation,
                 "procedure MatrixExtractTranslation(const M: TMat4f; var X, Y, Z: Single);");
    reg.function("MATRIXORTHO", MatrixOrtho, "procedure MatrixOrtho(var M: TMat4f);");
    reg.function("MATRIXFROMQUATERNION", MatrixFromQuaternion,
                 "function MatrixFromQuaternion(const Q: TQuat4f): TMat4f;");
    // Leaves the other seven elements of M alone, where MatrixFromQuaternion starts from the
    // identity. Neither normalises Q, and a rotation needs unit length: (2, 0, 0, 0) would put 1 -
    // 2 * 4 = -7 into element 5.
    reg.function("MATRIXSETROTATIONQUATERNION", MatrixSetRotationQuaternion,
                 "procedure MatrixSetRotationQuaternion(var M: TMat4f; const Q: TQuat4f);");
    // P comes first here, but PlanePrepareNormal takes N first. Both are TVec3f, so the types do
    // not reveal a swap.
    reg.function("MATRIXMIRRORPLANE", MatrixMirrorPlane,
                 "function MatrixMirrorPlane(const P, N: TVec3f): TMat4f;");
    // The result needs the divide by w. With plane (0, 1, 0, 0) and light (0, 10, 0, 1), the point
    // (1, 5, 0) becomes (10, 0, 0, 5), which is (2, 0, 0) on the plane.
    reg.function("MATRIXSHADOWPLANE", MatrixShadowPlane,
                 "function MatrixShadowPlane(const Plane, Light: TVec4f): TMat4f;");
    reg.function("AXISROTATIONTOMATRIX", AxisRotationToMatrix,
                 "function AxisRotationToMatrix(const Axis: TVec3f; Angle: Single): TMat4f;");
    reg.function("AXISROTATION", AxisRotation,
                 "function AxisRotation(var Axis: TVec3f; RX, RY, RZ: Single): Single;");

    // ---- quaternions --------------------------------------------------------------------
    reg.function("QUATERNIONADD", QuaternionAdd, "function QuaternionAdd(const A, B: TQuat4f): TQuat4f;");
    reg.function("QUATERNIONCONJUGATE", QuaternionConjugate,
                 "procedure QuaternionConjugate(var Q: TQuat4f);");
    reg.function("QUATERNIONNORMALIZE", QuaternionNormalize,
                 "procedure QuaternionNormalize(var Q: TQuat4f);");
    reg.function("QUATERNIONSCALE", QuaternionScale, "procedure QuaternionScale(var Q: TQuat4f; S: Single);");
    // Order matters: (1, 0, 0, 0) times (0, 1, 0, 0) has Z = 1, and the reverse has Z = -1.
    reg.function("QUATERNIONMULTIPLY", QuaternionMultiply,
                 "function QuaternionMultiply(const A, B: TQuat4f): TQuat4f;");
    // May return the negated quaternion, which stands for the same rotation, so comparing
    // components with the original can fail after a round trip.
    reg.function("QUATERNIONFROMMATRIX", QuaternionFromMatrix,
                 "function QuaternionFromMatrix(const M: TMat4f): TQuat4f;");
    // T is not clamped. At T = 1 the result is B or its negation. In the linear branch, unit
    // inputs with a dot product of 0.95 give a length of about 0.987 at T = 0.5, so normalise
    // where unit length matters.
    reg.function("QUATERNIONSLERP", QuaternionSlerp,
                 "function QuaternionSlerp(const A, B: TQuat4f; T: Single): TQuat4f;");

    // ---- current triangle and planes ----------------------------------------------------
    reg.function("PLANEPREPARE", PlanePrepare, "procedure PlanePrepare(const P1, P2, P3: TVec3f);");
    // The open array arrives as a span. All three indices are checked before anything is stored,
    // so a bad one raises an exception without disturbing the prepared triangle.
    reg.function("PLANEPREPARETRI", PlanePrepareTri,
                 "procedure PlanePrepareTri(const Vertices: array of TVec3f; const Tri: TTriIndices);");
    // Replaces only the plane. Later inside tests still measure against the corners of the last
    // prepared triangle.
    reg.function("PLANEPREPARENORMAL", PlanePrepareNormal,
                 "procedure PlanePrepareNormal(const N, P: TVec3f);");
    // Hit is written only when the result is True. An end point lying exactly on the plane makes
    // the product of the distances 0, which counts as no crossing.
    reg.function("PLANEINTERSECTLINE", PlaneIntersectLine,
                 "function PlaneIntersectLine(const A, B: TVec3f; var Hit: TVec3f): Boolean;");
    // The incoming X is ignored, and it is overwritten only on True. The call also returns False
    // when the plane is nearly parallel to the solved axis, since it would then divide by almost
    // nothing. PlaneY and PlaneZ work the same way.
    reg.function("PLANEX", PlaneX, "function PlaneX(var X: Single; Y, Z: Single): Boolean;");
    reg.function("PLANEY", PlaneY, "function PlaneY(var Y: Single; X, Z: Single): Boolean;");
    reg.function("PLANEZ", PlaneZ, "function PlaneZ(var Z: Single; X, Y: Single): Boolean;");
    // Works from its arguments alone and needs no prepared triangle. With a unit normal and radius
    // 2, signed distances of 3, 1 and -3 give 2, 1 and 0.
    reg.function("CLASSIFYSPHERE", ClassifySphere,
                 "function ClassifySphere(const Center, N, P: TVec3f; Radius: Single): Integer;");
    // Uses the prepared triangle. A sphere whose distance from the plane equals its radius does
    // not count as meeting it.
    reg.function("PLANEINTERSECTSPHERE", PlaneIntersectSphere,
                 "function PlaneIntersectSphere(const Center: TVec3f; Radius: Single): Boolean;");

    // ---- random numbers -----------------------------------------------------------------
    reg.function("RANDOMINITIALIZE", RandomInitialize, "procedure RandomInitialize(Seed: Integer);");
    // Draws from the same generator as RandomFloat, so each call shifts the sequence for other
    // users. The number of draws varies because out-of-range values are rejected, and N below 1
    // draws nothing.
    reg.function("RANDOMINT", RandomInt, "function RandomInt(N: Integer): Integer;");
    reg.function("RANDOMFLOAT", RandomFloat, "function RandomFloat: Single;");
}

}  // namespace kx::math
