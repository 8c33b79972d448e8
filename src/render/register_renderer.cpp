/*
 * Makes the scene renderer's C++ functions callable from scripts. registerRenderer() hands one
 * registry to four local helpers, one per subject, and each helper adds its entries in a single
 * chain of function() calls. An entry joins a script name, the C++ function behind it and a
 * Pascal-style declaration. The declaration is plain text, so a changed C++ parameter list needs
 * the same change made by hand in the string beside it.
 */
#include "render/register_renderer.h"

#include "render/fog.h"
#include "render/frame_passes.h"
#include "render/lens_flares.h"
#include "render/lights.h"
#include "render/renderer.h"
#include "render/renderer_view.h"
#include "scene/frustum.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"
#include "scene/shader.h"
#include "scene/view.h"
#include "script/bridge/registry.h"

namespace kx::render {
namespace {

// Adds the frame-level entries: clearing, drawing, the viewport, shadow settings and the binding
// of lights and the view to objects. The two matrix getters take a var parameter, Pascal's way to
// pass by reference, so the matrix comes back through M and not as a result.
void registerFrame(script::Registry& reg) {
    // function() yields something that accepts the next function() call, so the whole list is one
    // statement; a new entry goes before the closing semicolon.
    reg.function("kxSetBackColor", kxSetBackColor, "procedure kxSetBackColor(R, G, B, A: Single);")
        .function("kxClearScreen", kxClearScreen, "procedure kxClearScreen;")
        .function("kxDrawBackground", kxDrawBackground, "procedure kxDrawBackground;")
        .function("kxDrawObjects", kxDrawObjects, "procedure kxDrawObjects;")
        .function("kxDrawScene", kxDrawScene, "procedure kxDrawScene;")
        .function("kxFastHint", kxFastHint, "procedure kxFastHint;")
        .function("kxNiceHint", kxNiceHint, "procedure kxNiceHint;")
        .function("kxResizeViewport", kxResizeViewport, "procedure kxResizeViewport(Width, Height: Integer);")
        .function("kxTransform", kxTransform, "procedure kxTransform;")
        .function("kxGetViewMatrix", kxGetViewMatrix, "procedure kxGetViewMatrix(var M: TMat4f);")
        .function("kxGetInvertedViewMatrix", kxGetInvertedViewMatrix,
                  "procedure kxGetInvertedViewMatrix(var M: TMat4f);")
        .function("kxSetClearBits", kxSetClearBits, "procedure kxSetClearBits(Bits: Integer);")
        .function("kxSetShadowLength", kxSetShadowLength, "procedure kxSetShadowLength(Length: Single);")
        .function("kxSetShadowStencilStart", kxSetShadowStencilStart,
                  "procedure kxSetShadowStencilStart(Value: Integer);")
        .function("kxSetShadowViewDist", kxSetShadowViewDist, "procedure kxSetShadowViewDist(Distance: Single);")
        .function("BindLight", BindLight, "procedure BindLight(Index: Integer; Obj: TObj);")
        .function("BindSpotLight", BindSpotLight, "procedure BindSpotLight(Index: Integer; Obj: TObj);")
        .function("BindView", BindView, "procedure BindView(Obj: TObj);");
}

// Adds the view, projection and frustum entries. Functions qualified with scene:: come from
// kx::scene, but the script sees them without a qualifier. Number types differ here:
// ViewPerspective takes Double where its neighbours take Single, and FrustumNormalizePlane takes a
// Byte index, so check the types when copying an entry as a pattern.
void registerView(script::Registry& reg) {
    reg.function("ViewComputeInvertedTextureMatrixList", scene::ViewComputeInvertedTextureMatrixList,
                 "procedure ViewComputeInvertedTextureMatrixList;")
        .function("ViewDirectionX", ViewDirectionX, "function ViewDirectionX(S: Single): TVec3f;")
        .function("ViewDirectionY", ViewDirectionY, "function ViewDirectionY(S: Single): TVec3f;")
        .function("ViewDirectionZ", ViewDirectionZ, "function ViewDirectionZ(S: Single): TVec3f;")
        .function("ViewMove", ViewMove, "procedure ViewMove(X, Y, Z: Single);")
        .function("ViewRotate", ViewRotate, "procedure ViewRotate(AX, AY, AZ: Single);")
        .function("ViewSet", ViewSet, "procedure ViewSet(X, Y, Z, AX, AY, AZ: Single);")
        .function("ViewPerspective", ViewPerspective,
                  "procedure ViewPerspective(FovY, Aspect, ZNear, ZFar: Double);")
        .function("FrustumCalculate", scene::FrustumCalculate, "procedure FrustumCalculate;")
        .function("FrustumNormalizePlane", scene::FrustumNormalizePlane,
                  "procedure FrustumNormalizePlane(Index: Byte);")
        .function("PointInFrustum", scene::PointInFrustum, "function PointInFrustum(X, Y, Z: Single): Boolean;")
        .function("SphereInFrustum", scene::SphereInFrustum,
                  "function SphereInFrustum(X, Y, Z, Radius: Single): Boolean;")
        .function("AABBInFrustum", scene::AABBInFrustum, "function AABBInFrustum(const Min, Max: TVec3f): Boolean;");
}

// Adds the light and lens flare entries. Apart from LightDrawFlares, which has no parameters, each
// takes Index first. Width and Height are Single in LightAddFlare but Integer in
// LightFlareOcclusion. The long LightAddFlare declaration is two adjacent literals that C++ joins
// into one, giving "A: Single" at the seam.
void registerLights(script::Registry& reg) {
    reg.function("LightAmbient", LightAmbient, "procedure LightAmbient(Index: Integer; R, G, B, A: Single);")
        .function("LightDiffuse", LightDiffuse, "procedure LightDiffuse(Index: Integer; R, G, B, A: Single);")
        .function("LightSpecular", LightSpecular, "procedure LightSpecular(Index: Integer; R, G, B, A: Single);")
        .function("LightShadow", LightShadow, "procedure LightShadow(Index: Integer; R, G, B, A: Single);")
        .function("LightPosition", LightPosition, "procedure LightPosition(Index: Integer; X, Y, Z: Single);")
        .function("LightDirection", LightDirection, "procedure LightDirection(Index: Integer; X, Y, Z: Single);")
        .function("LightSpotExponent", LightSpotExponent, "procedure LightSpotExponent(Index: Integer; E: Single);")
        .function("LightSpotCutOff", LightSpotCutOff, "procedure LightSpotCutOff(Index: Integer; C: Single);")
        .function("LightSpotDirection", LightSpotDirection,
                  "procedure LightSpotDirection(Index: Integer; X, Y, Z: Single);")
        .function("LightConstantAttenuation", LightConstantAttenuation,
                  "procedure LightConstantAttenuation(Index: Integer; V: Single);")
        .function("LightLinearAttenuation", LightLinearAttenuation,
                  "procedure LightLinearAttenuation(Index: Integer; V: Single);")
        .function("LightQuadraticAttenuation", LightQuadraticAttenuation,
                  "procedure LightQuadraticAttenuation(Index: Integer; V: Single);")
        .function("LightEnable", LightEnable, "procedure LightEnable(Index: Integer);")
        .function("LightDisable", LightDisable, "procedure LightDisable(Index: Integer);")
        .function("LightAddFlare", LightAddFlare,
                  "function LightAddFlare(Index: Integer; Shader: TShader; Position, Width, Height, R, G, B, A: "
                  "Single): Integer;")
        .function("LightFlareOcclusion", LightFlareOcclusion,
                  "procedure LightFlareOcclusion(Index, Width, Height: Integer);")
        .function("LightRemoveFlare", LightRemoveFlare, "procedure LightRemoveFlare(Index, Slot: Integer);")
        .function("LightRemoveFlares", LightRemoveFlares, "procedure LightRemoveFlares(Index: Integer);")
        .function("LightDrawFlares", LightDrawFlares, "procedure LightDrawFlares;");
}

// Adds the fog entries. The mode is picked by calling one of three procedures without arguments,
// not by passing a constant. In OpenGL's fixed-function fog the linear equation uses start and
// end, while the two exponential ones use density.
void registerFog(script::Registry& reg) {
    reg.function("FogColor", FogColor, "procedure FogColor(R, G, B, A: Single);")
        .function("FogDensity", FogDensity, "procedure FogDensity(V: Single);")
        .function("FogStart", FogStart, "procedure FogStart(V: Single);")
        .function("FogEnd", FogEnd, "procedure FogEnd(V: Single);")
        .function("FogLinear", FogLinear, "procedure FogLinear;")
        .function("FogExp", FogExp, "procedure FogExp;")
        .function("FogExp2", FogExp2, "procedure FogExp2;")
        .function("FogEnable", FogEnable, "procedure FogEnable;")
        .function("FogDisable", FogDisable, "procedure FogDisable;");
}

}  // namespace

// Runs the four helpers on the same registry, which is borrowed for the call and not stored here.
// The declarations use the script types TObj, TShader, TVec3f and TMat4f; none of the helpers
// defines them, so they have to come from elsewhere.
void registerRenderer(script::Registry& reg) {
    registerFrame(reg);
    registerView(reg);
    registerLights(reg);
    registerFog(reg);
}

}  // namespace kx::render
