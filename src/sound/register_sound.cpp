/*
 * Exposes the sound manager's operations to scripts, pairing a member function with an upper-case
 * lookup name and a Pascal declaration. registerSound first makes sure the vector record exists,
 * then hands one row per operation to add, which binds it to the manager or, when the pointer is
 * null, to a function that throws. Declarations are therefore the same in both kinds of registry.
 * Nothing here takes ownership of the manager.
 */
#include "sound/register_sound.h"

#include "script/bridge/registry.h"
#include "sound/sound_manager.h"

#include <stdexcept>

namespace kx::sound {
namespace {

// The stand-in for an operation when there is no manager to call.
template <typename R, typename... A>
constexpr auto unavailable(R (TSoundManager::*)(A...)) {
    // The unary plus turns the captureless lambda into a plain function pointer with the
    // operation's own parameter and result types, so the registry sees the same signature either
    // way.
    return +[](A...) -> R { throw std::runtime_error("the sound manager is not available"); };
}

// Member is a template argument, so its exact type is deduced from the operation named in the row,
// and unavailable can take the parameter list from it.
template <auto Member>
void add(script::Registry& reg, TSoundManager* manager, std::string_view name, std::string_view declaration) {
    if (manager)
        reg.method(name, Member, manager, declaration);
    else
        reg.function(name, unavailable(Member), declaration);
}

}  // namespace

void registerSound(script::Registry& reg, TSoundManager* manager) {
    using M = TSoundManager;
    // Two declarations below take a TVec3f, so the record has to exist before they are registered.
    // The lookup avoids a second registration when the registry already holds it.
    if (reg.findRecord("TVEC3F") == nullptr)
        reg.record<math::TVec3f>("TVEC3F", "record X, Y, Z: Single; end;");
    add<&M::SOUNDRESET>(reg, manager, "SOUNDRESET", "procedure SoundReset;");
    // The declaration is text, so its parameter order and types have to be kept in step with the
    // member function by hand.
    add<&M::SOUNDSET3DPARAMETERSGLOBAL>(
        reg, manager, "SOUNDSET3DPARAMETERSGLOBAL",
        "procedure SoundSet3DParametersGlobal(MinDistance, MaxDistance: Single);");
    // The integer is in hundredths of a decibel, as the manager's parameter name says.
    add<&M::SOUNDSETVOLUME>(reg, manager, "SOUNDSETVOLUME", "procedure SoundSetVolume(Volume: Integer);");
    add<&M::SOUNDSETSTEREOCOMPATIBILITY>(reg, manager, "SOUNDSETSTEREOCOMPATIBILITY",
                                         "procedure SoundSetStereoCompatibility(Value: Boolean);");
    add<&M::SOUNDLOADPRIMARY>(reg, manager, "SOUNDLOADPRIMARY",
                              "procedure SoundLoadPrimary(FileName: string);");
    add<&M::SOUNDPLAYPRIMARY>(reg, manager, "SOUNDPLAYPRIMARY", "procedure SoundPlayPrimary;");
    add<&M::SOUNDSTOPPRIMARY>(reg, manager, "SOUNDSTOPPRIMARY", "procedure SoundStopPrimary;");
    add<&M::SOUNDSET3DPARAMETERSPRIMARY>(
        reg, manager, "SOUNDSET3DPARAMETERSPRIMARY",
        "procedure SoundSet3DParametersPrimary(MinDistance, MaxDistance: Single);");
    add<&M::SOUNDSETPOSPRIMARY>(reg, manager, "SOUNDSETPOSPRIMARY",
                                "procedure SoundSetPosPrimary(const Position: TVec3f);");
    add<&M::SOUNDISPLAYINGPRIMARY>(reg, manager, "SOUNDISPLAYINGPRIMARY",
                                   "function SoundIsPlayingPrimary: Boolean;");
    add<&M::SOUNDFREEPRIMARY>(reg, manager, "SOUNDFREEPRIMARY", "procedure SoundFreePrimary;");
    // A failed load answers -1 (kNoHandle), which the other handle operations ignore.
    add<&M::SOUNDGETHANDLE>(reg, manager, "SOUNDGETHANDLE",
                            "function SoundGetHandle(FileName: string): Integer;");
    add<&M::SOUNDPLAY>(reg, manager, "SOUNDPLAY", "procedure SoundPlay(Handle: Integer);");
    add<&M::SOUNDSTOP>(reg, manager, "SOUNDSTOP", "procedure SoundStop(Handle: Integer);");
    add<&M::SOUNDSET3DPARAMETERS>(
        reg, manager, "SOUNDSET3DPARAMETERS",
        "procedure SoundSet3DParameters(Handle: Integer; MinDistance, MaxDistance: Single);");
    add<&M::SOUNDSETPOS>(reg, manager, "SOUNDSETPOS",
                         "procedure SoundSetPos(Handle: Integer; const Position: TVec3f);");
    add<&M::SOUNDISPLAYING>(reg, manager, "SOUNDISPLAYING",
                            "function SoundIsPlaying(Handle: Integer): Boolean;");
    add<&M::SOUNDFREE>(reg, manager, "SOUNDFREE", "procedure SoundFree(Handle: Integer);");
    add<&M::SOUNDLOADMEDIA>(reg, manager, "SOUNDLOADMEDIA", "procedure SoundLoadMedia(FileName: string);");
    add<&M::SOUNDSETMEDIABALANCE>(reg, manager, "SOUNDSETMEDIABALANCE",
                                  "procedure SoundSetMediaBalance(Balance: Integer);");
    add<&M::SOUNDSETMEDIAVOLUME>(reg, manager, "SOUNDSETMEDIAVOLUME",
                                 "procedure SoundSetMediaVolume(Volume: Integer);");
    // Play, stop and pause of the media track answer a Boolean, while their counterparts for the
    // primary sound are procedures.
    add<&M::SOUNDPLAYMEDIA>(reg, manager, "SOUNDPLAYMEDIA", "function SoundPlayMedia: Boolean;");
    add<&M::SOUNDSTOPMEDIA>(reg, manager, "SOUNDSTOPMEDIA", "function SoundStopMedia: Boolean;");
    add<&M::SOUNDPAUSEMEDIA>(reg, manager, "SOUNDPAUSEMEDIA", "function SoundPauseMedia: Boolean;");
    add<&M::SOUNDISPLAYINGMEDIA>(reg, manager, "SOUNDISPLAYINGMEDIA",
                                 "function SoundIsPlayingMedia: Boolean;");
}

}  // namespace kx::sound
