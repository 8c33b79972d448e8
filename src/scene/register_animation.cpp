/*
 * Exposes joint animation to scripts by binding script declarations to C++ callables. Most joint
 * data functions work on a skeleton, whereas scripts hold a TObj, so small adapters fetch the
 * skeleton from the object and forward the arguments. registerJointMembers adds the members to the
 * TObj class builder, and registerAnimationFunctions adds the global functions. Script procedures
 * used as cycle callbacks are wrapped into C++ callbacks on the way, and the stream methods pass
 * through byte buffers.
 */
#include "scene/register_animation.h"

#include <string>

#include "scene/ik.h"
#include "scene/obj.h"
#include "scene/register_scene.h"
#include "scene/running_animations.h"
#include "script/bridge/registry.h"
#include "script/builtins/streams.h"

namespace kx::scene {

namespace {

using script::builtins::TStream;
using CycleProcedure = script::Callback<void(TObj*, std::int32_t, std::int32_t)>;

// An unset procedure becomes an empty callback instead of a wrapper around nothing, so a script
// can pass nil without leaving a callable that has no target. The lambda holds its own copy of the
// procedure, because it outlives this call.
CycleCallback cycleCallback(CycleProcedure procedure) {
    if (!procedure) return {};
    return [procedure](TObj* obj, std::int32_t anim, std::int32_t cycle) { procedure(obj, anim, cycle); };
}

// This adapter and those below take the object as their first parameter, which stands for the
// script's Self. Indices and counts are forwarded as they come; no range is checked at this level.
void createJoints(TObj* self, std::int32_t count) {
    CreateJoints(self->skeleton(), count);
}

// The parameters after self must keep the order of the script declaration: three integers, the
// name, then parent and user value.
void createJointData(TObj* self, std::int32_t index, std::int32_t transKeys, std::int32_t rotKeys,
                     const std::string& name, std::int32_t parent, std::int32_t userValue) {
    CreateJointData(self->skeleton(), index, transKeys, rotKeys, name, parent, userValue);
}

// Scripts pass six scalars; the first three and the last three are packed into the two vectors
// that the skeleton function takes.
void setJointOrigin(TObj* self, std::int32_t index, float x, float y, float z, float ax, float ay, float az) {
    SetJointOrigin(self->skeleton(), index, {x, y, z}, {ax, ay, az});
}

void setJointIK(TObj* self, std::int32_t index, std::int32_t endJoint, const TVec3f& axis, float min, float range,
                float weight) {
    SetJointIK(self->skeleton(), index, endJoint, axis, min, range, weight);
}

void setJointTranslationKey(TObj* self, std::int32_t joint, std::int32_t key, float x, float y, float z) {
    SetJointTranslationKey(self->skeleton(), joint, key, {x, y, z});
}

void setJointRotationKey(TObj* self, std::int32_t joint, std::int32_t key, float ax, float ay, float az) {
    SetJointRotationKey(self->skeleton(), joint, key, {ax, ay, az});
}

void createAnimationData(TObj* self, std::int32_t index, std::int32_t cycles, const std::string& name,
                         std::int32_t userValue) {
    CreateAnimationData(self->skeleton(), index, cycles, name, userValue);
}

void createCycleData(TObj* self, std::int32_t anim, std::int32_t cycle, std::int32_t joint,
                     std::int32_t transFrames, std::int32_t rotFrames, bool loop) {
    CreateCycleData(self->skeleton(), anim, cycle, joint, transFrames, rotFrames, loop);
}

// All five numbers have the same type, so the compiler cannot notice a swapped pair. A script call
// with (0, 1, 2, 5, 40) must arrive as anim 0, cycle 1, frame 2, key 5 and time 40.
void setCycleTranslationFrame(TObj* self, std::int32_t anim, std::int32_t cycle, std::int32_t frame,
                              std::int32_t key, std::int32_t time) {
    SetCycleTranslationFrame(self->skeleton(), anim, cycle, frame, key, time);
}

void setCycleRotationFrame(TObj* self, std::int32_t anim, std::int32_t cycle, std::int32_t frame, std::int32_t key,
                           std::int32_t time) {
    SetCycleRotationFrame(self->skeleton(), anim, cycle, frame, key, time);
}

// The callback is filed under an animation and a joint, while the procedure itself is declared
// with Anim and Cycle; the two integer pairs are not the same.
void setRunCycleCallback(TObj* self, std::int32_t anim, std::int32_t joint, CycleProcedure procedure) {
    SetRunCycleCallback(self->skeleton(), anim, joint, cycleCallback(procedure));
}

void setEndCycleCallback(TObj* self, std::int32_t anim, std::int32_t joint, CycleProcedure procedure) {
    SetEndCycleCallback(self->skeleton(), anim, joint, cycleCallback(procedure));
}

// The data is serialised completely into memory first and then handed to the stream as one record,
// so nothing reaches the stream if serialising throws.
void writeJointAnimStream(TObj* self, TStream* stream) {
    core::ByteWriter out;
    self->WriteJointAnimStream(out);
    writeRecord(stream, out);
}

// Counterpart of writeJointAnimStream. The object parses from the ByteReader it is handed and
// never deals with the script stream itself.
void readJointAnimStream(TObj* self, TStream* stream) {
    readStreamRecord(stream, "joint-animation stream", [self](core::ByteReader& in) { self->ReadJointAnimStream(in); });
}

}  // namespace

// Each entry pairs an upper-case name with a callable and its script declaration. The declaration
// is only text to the C++ compiler, so a change to a callable's parameters must be repeated there
// by hand. Entries made with method take a free function or lambda whose first parameter is the
// object; those made with virtualMethod take a member pointer of TObj. The whole list is one
// chained expression on the builder, so a new entry belongs before the closing semicolon.
void registerJointMembers(script::Registry& reg, script::ClassBuilder<TObj>& obj, const core::AssetReader& assets,
                          const core::Log& log) {
    // Registered ahead of the members because the declarations of SetRunCycleCallback and
    // SetEndCycleCallback refer to this type by name.
    reg.type("TCYCLECALLBACK", "procedure(Obj: TObj; Anim, Cycle: Integer);");
    obj.method("CREATEJOINTS", createJoints, "procedure CreateJoints(Count: Integer);")
        .method("CREATEJOINTDATA", createJointData,
                "procedure CreateJointData(Index, TransKeys, RotKeys: Integer; Name: string; "
                "Parent, UserValue: Integer);")
        .method("GETJOINTNUM", [](TObj* self) { return self->skeleton().jointCount(); },
                "function GetJointNum: Integer;")
        .method("SETJOINTORIGIN", setJointOrigin,
                "procedure SetJointOrigin(Index: Integer; X, Y, Z, AX, AY, AZ: Single);")
        .method("SETJOINTCONNECTION", [](TObj* self, std::int32_t joint, TObj* other) { self->SetJointConnection(joint, other); },
                "procedure SetJointConnection(Index: Integer; Obj: TObj);")
        .method("SETJOINTIK", setJointIK,
                "procedure SetJointIK(Index, EndJoint: Integer; const Axis: TVec3f; Min, Range, Weight: Single);")
        .method("SETJOINTTRANSLATIONKEY", setJointTranslationKey,
                "procedure SetJointTranslationKey(Joint, Key: Integer; X, Y, Z: Single);")
        .method("SETJOINTROTATIONKEY", setJointRotationKey,
                "procedure SetJointRotationKey(Joint, Key: Integer; AX, AY, AZ: Single);")
        .method("GETJOINTINDEX", [](TObj* self, const std::string& name) { return GetJointIndex(self->skeleton(), name); },
                "function GetJointIndex(Name: string): Integer;")
        .virtualMethod("CREATEANIMATIONS", &TObj::CreateAnimations, "procedure CreateAnimations(Count: Integer);")
        .method("CREATEANIMATIONDATA", createAnimationData,
                "procedure CreateAnimationData(Index, Cycles: Integer; Name: string; UserValue: Integer);")
        .method("GETANIMATIONNUM", [](TObj* self) { return self->skeleton().animationCount(); },
                "function GetAnimationNum: Integer;")
        .method("CREATECYCLEDATA", createCycleData,
                "procedure CreateCycleData(Anim, Cycle, Joint, TransFrames, RotFrames: Integer; Loop: Boolean);")
        .method("SETCYCLETRANSLATIONFRAME", setCycleTranslationFrame,
                "procedure SetCycleTranslationFrame(Anim, Cycle, Frame, Key, Time: Integer);")
        .method("SETCYCLEROTATIONFRAME", setCycleRotationFrame,
                "procedure SetCycleRotationFrame(Anim, Cycle, Frame, Key, Time: Integer);")
        .method("GETANIMATIONINDEX",
                [](TObj* self, const std::string& name) { return GetAnimationIndex(self->skeleton(), name); },
                "function GetAnimationIndex(Name: string): Integer;")
        .method("SETRUNCYCLECALLBACK", setRunCycleCallback,
                "procedure SetRunCycleCallback(Anim, Joint: Integer; Callback: TCycleCallback);")
        .method("SETENDCYCLECALLBACK", setEndCycleCallback,
                "procedure SetEndCycleCallback(Anim, Joint: Integer; Callback: TCycleCallback);")
        .virtualMethod("SETUPANIMATIONS", &TObj::SetupAnimations, "procedure SetupAnimations;")
        .virtualMethod("ANIMATE", &TObj::Animate, "procedure Animate(Anim, Delta: Integer);")
        .virtualMethod("ANIMATEIK", &TObj::AnimateIK, "procedure AnimateIK(Joint: Integer);")
        .virtualMethod("RESETANIMATION", &TObj::ResetAnimation, "procedure ResetAnimation(Anim: Integer);")
        .virtualMethod("SHOWANIMATION", &TObj::ShowAnimation, "procedure ShowAnimation(Anim: Integer);")
        .virtualMethod("HIDEANIMATION", &TObj::HideAnimation, "procedure HideAnimation(Anim: Integer);")
        .virtualMethod("REPLACEANIMATION", &TObj::ReplaceAnimation,
                       "procedure ReplaceAnimation(OldAnim, NewAnim, BlendLength: Integer);")
        .method("SETJOINTANIMBYFILE",
                [assets, log](TObj* self, const std::string& name) {
                    // A failed load does not reach the script as a result or an exception from
                    // here: the procedure returns normally and the reason goes to the log. The
                    // lambda captures the asset reader and the log by value, since it is kept for
                    // later script calls and references to the parameters could dangle by then.
                    std::string error;
                    if (!self->SetJointAnimByFile(name, assets, error)) log.tagged("Scene", error);
                },
                "procedure SetJointAnimByFile(FileName: string);")
        .method("WRITEJOINTANIMSTREAM", writeJointAnimStream, "procedure WriteJointAnimStream(Stream: TStream);")
        .method("READJOINTANIMSTREAM", readJointAnimStream, "procedure ReadJointAnimStream(Stream: TStream);")
        .virtualMethod("COMPACTANIMATIONS", &TObj::CompactAnimations, "procedure CompactAnimations;");
}

// These are plain functions rather than members, so they need no class builder. The three IK
// functions receive their object or target explicitly, and kxAnimate takes nothing but the delta.
// They are bound without adapters, so their C++ signatures must match the declarations directly.
void registerAnimationFunctions(script::Registry& reg) {
    reg.function("IKCHAIN", IKChain, "procedure IKChain(Obj: TObj; Joint: Integer);");
    reg.function("IKSETUP", IKSetup, "procedure IKSetup(Obj: TObj; Joint, Anim, Time: Integer);");
    reg.function("IKCOMPUTE", IKCompute, "procedure IKCompute(Obj: TObj; const Target: TVec3f);");
    reg.function("KXANIMATE", kxAnimate, "procedure kxAnimate(Delta: Integer);");
}

}  // namespace kx::scene
